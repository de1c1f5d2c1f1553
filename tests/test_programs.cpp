// Whole runs of both programs: the pictures they write, and how they end without a screen.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {

const char not_initialised[] = "BGI Error: Graphics not initialized (use 'initgraph')\n";

}  // namespace

TEST(WholeRun, PicturesMatchTheCommittedOnes)
{
    for (const std::string program : {"eggcrate", "ripple"}) {
        const std::string out = scratch_dir() + "/" + program + ".png";
        const ChildResult run = run_program(program, {"GFX_SCREEN=png:" + out});
        ASSERT_EQ(run.status, 0) << program << ": " << run.output;
        EXPECT_EQ(run.output, "") << program;

        const Picture got = read_png(out);
        const Picture want = read_png(docs_dir() + "/" + program + ".png");
        ASSERT_TRUE(got.ok) << out;
        ASSERT_TRUE(want.ok) << program << ": no committed picture";
        EXPECT_EQ(got.width, 640);
        EXPECT_EQ(got.height, 480);
        EXPECT_EQ(got.bit_depth, 4) << program << ": a 16-colour picture";
        EXPECT_EQ(got.colour_type, 3) << program << ": an indexed picture";
        EXPECT_EQ(differing_pixels(got, want), 0u)
            << program << ": pixels differ from " << docs_dir();
    }
}

TEST(WholeRun, ColoursAreThoseOfEachProgram)
{
    struct Case {
        const char* program;
        unsigned char underside[3];
    };
    const Case cases[] = {{"eggcrate", {255, 255, 255}}, {"ripple", {170, 85, 0}}};
    for (const Case& c : cases) {
        const std::string out = scratch_dir() + "/colours-" + c.program + ".png";
        ASSERT_EQ(run_program(c.program, {"GFX_SCREEN=png:" + out}).status, 0);
        const Picture p = read_png(out);
        ASSERT_TRUE(p.ok);
        int green = 0, underside = 0, other = 0;
        for (std::size_t i = 0; i < p.rgb.size(); i += 3) {
            const unsigned char* px = &p.rgb[i];
            if (px[0] == 0 && px[1] == 0 && px[2] == 0) continue;
            if (px[0] == 0 && px[1] == 170 && px[2] == 0) ++green;
            else if (px[0] == c.underside[0] && px[1] == c.underside[1] && px[2] == c.underside[2])
                ++underside;
            else ++other;
        }
        EXPECT_GT(green, 1000) << c.program;
        EXPECT_GT(underside, 1000) << c.program;
        EXPECT_EQ(other, 0) << c.program;
    }
}

TEST(WholeRun, WithoutAScreenTheFirstPixelEndsTheProgram)
{
    struct Case {
        const char* program;
        std::vector<std::string> settings;
        const char* reason;  // what the first line says
    };
    const Case cases[] = {
        {"ripple", {"-GFX_SCREEN", "-DISPLAY", "-WAYLAND_DISPLAY"}, "no display found"},
        {"eggcrate", {"GFX_SCREEN=png:/nonexistent-folder/x.png"}, "cannot write"},
        {"ripple", {"GFX_SCREEN=printer"}, "unknown GFX_SCREEN 'printer'"},
    };
    for (const Case& c : cases) {
        const ChildResult run = run_program(c.program, c.settings);
        EXPECT_EQ(run.status, 255) << c.program << " " << c.reason;
        const auto first_end = run.output.find('\n');
        ASSERT_NE(first_end, std::string::npos) << run.output;
        const std::string first = run.output.substr(0, first_end + 1);
        EXPECT_NE(first.find(c.reason), std::string::npos) << first;
        EXPECT_NE(first.find("GFX_SCREEN"), std::string::npos) << "names the choices: " << first;
        EXPECT_EQ(run.output.substr(first_end + 1), not_initialised) << c.reason;
    }
}
