// Lines and text without an open screen end the program as putpixel does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "gfx/graphics.h"
#include "support.h"

namespace {

constexpr int status_not_initialised = 255;
const std::string message = "BGI Error: Graphics not initialized (use 'initgraph')\n";

void no_screen_yet()
{
    closegraph();  // as before any initgraph: this process may have opened one
}

void failed_initgraph()
{
    setenv("GFX_SCREEN", "no-such-screen", 1);
    int driver = DETECT;
    int mode = 0;
    initgraph(&driver, &mode, "");
}

TEST(DrawingFailure, WithoutAScreenEndsTheProgramWithTheLayersMessage)
{
    struct Case {
        const char* what;
        void (*prepare)();
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"line before initgraph", no_screen_yet, [] { line(1, 1, 5, 5); }},
        {"line after a failed initgraph", failed_initgraph, [] { line(1, 1, 5, 5); }},
        {"line off the screen", no_screen_yet, [] { line(-100, -100, -50, -50); }},
        {"outtextxy before initgraph", no_screen_yet, [] { outtextxy(0, 0, "x"); }},
        {"outtextxy after a failed initgraph", failed_initgraph, [] { outtextxy(0, 0, "x"); }},
        {"outtextxy of nothing off the screen", no_screen_yet, [] { outtextxy(-9, -9, ""); }},
    };
    for (const Case& c : cases) {
        // The drawing's own message comes last; a failed initgraph says why before it.
        const ChildResult r = run_in_child([&] {
            c.prepare();
            std::fputs("--\n", stderr);
            c.draw();
        });
        const std::size_t mark = r.output.find("--\n");
        const std::string after = mark == std::string::npos ? r.output : r.output.substr(mark + 3);
        EXPECT_EQ(r.status, status_not_initialised) << c.what;
        EXPECT_EQ(after, message) << c.what << "; all it wrote:\n" << r.output;
    }
}

}  // namespace
