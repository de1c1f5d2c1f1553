// A live screen that writes every input it reads to the file argv[1], one line each, and shows
// how many it has read in its overlay; q, Esc or closing ends it with status 0.
#include <cstdio>
#include <string>

#include "gfx/graphics.h"
#include "gfx/input.h"

namespace {
constexpr int green = 2;
constexpr int white = 15;
constexpr int exit_no_screen = 2;
constexpr int exit_usage = 64;

std::string described(const InputEvent& e)
{
    switch (e.kind) {
    case InputEvent::Kind::key: return "key " + std::to_string(e.key) + (e.shift ? " shift" : "");
    case InputEvent::Kind::wheel: return "wheel " + std::to_string(e.steps);
    case InputEvent::Kind::drag: return "drag " + std::to_string(e.dx) + " " + std::to_string(e.dy);
    case InputEvent::Kind::closed: return "closed";
    case InputEvent::Kind::resized: return "resized";
    case InputEvent::Kind::none: break;
    }
    return "none";
}

// A line that moves with the count, drawn whole between hold and present.
void draw(int count)
{
    hold_presentation();
    for (int x = 100; x < 540; ++x) putpixel(x, 120 + (count - 1) % 200, 0);
    for (int x = 100; x < 540; ++x) putpixel(x, 120 + count % 200, green);
    present();
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return exit_usage;
    std::FILE* log = std::fopen(argv[1], "w");
    if (!log) return exit_usage;
    set_live_input(true);
    int driver = DETECT;
    int mode = 0;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) return exit_no_screen;
    for (int i = 0; i < 300; ++i) putpixel(170 + i, 150 + i, white);
    draw(0);
    set_overlay({"events 0"});
    int count = 0;
    for (;;) {
        InputEvent e;
        if (!read_input(e, -1)) continue;
        std::fprintf(log, "%s\n", described(e).c_str());
        std::fflush(log);
        ++count;
        draw(count);
        set_overlay({"events " + std::to_string(count)});
        if (e.kind == InputEvent::Kind::closed) break;
        if (e.kind == InputEvent::Kind::key && (e.key == 'q' || e.key == key_escape)) break;
    }
    closegraph();
    return 0;
}
