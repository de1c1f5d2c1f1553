// surface's axes: from the rectangle's middle, as long as its farthest side from there,
// rounded up to whole units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

using Arguments = std::vector<std::string>;

// The axes alone, at a fixed scale and eye (the default eye follows the rectangle's size):
// the surface drawn black on black.
Picture axes_for(const std::string& x_range, const std::string& y_range, const std::string& name)
{
    const std::string out = scratch_dir() + "/" + name + ".png";
    const Arguments arguments = {"--axes",        "--scale=20", "--eye=10000", "--top=black",
                                 "--under=black", "-x",         x_range,       "-y",
                                 y_range,         "-o",         out,           "x*y/10"};
    const ChildResult run = run_program("surface", {}, arguments);
    EXPECT_EQ(run.status, 0) << x_range << " " << y_range << ": " << run.output;
    return read_png(out);
}

}  // namespace

// Two rectangles whose farthest sides from their middles round up to the same whole number
// draw the same axes;
// one whole unit shorter draws shorter axes.
TEST(SurfaceAxes, TheirLengthIsTheFarthestSideRoundedUp)
{
    struct Case {
        std::string x_range, y_range;  // the rectangle
        std::string other_x, other_y;  // another
        bool same;                     // the same axes: the same whole length
    };
    const Case cases[] = {
        {"-2.5:7.2", "-1:3", "-3:6.5", "-1:3", true},         // 4.85 and 4.75 from the middle: 5
        {"-2.5:7.2", "-1:3", "-2:6", "-1:3", false},          // 5, 4
        {"-9.01:3", "-1:3", "-10:3", "-1:3", true},           // 6.005 and 6.5: 7
        {"-9.01:3", "-1:3", "-9:3", "-1:3", false},           // 7, 6
        {"-1:1.5", "-3.5:6.2", "-1:1.5", "-4:5.5", true},     // 5: from the y range
        {"-1:1.5", "-3.5:6.2", "-1:1.5", "-3.5:4.5", false},  // 5, 4
        {"0.2:0.4", "0.1:0.3", "0:1", "0:1", true},           // at least 1
        {"-5:5", "-5:5", "-5:4.5", "-4:5", true},             // 5
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string number = std::to_string(++n);
        const Picture a = axes_for(c.x_range, c.y_range, number + "-a");
        const Picture b = axes_for(c.other_x, c.other_y, number + "-b");
        ASSERT_TRUE(a.ok && b.ok);
        const std::size_t differing = differing_pixels(a, b);
        if (c.same) {
            EXPECT_EQ(differing, 0u)
                << c.x_range << " " << c.y_range << " against " << c.other_x << " " << c.other_y;
        } else {
            EXPECT_GT(differing, 0u)
                << c.x_range << " " << c.y_range << " against " << c.other_x << " " << c.other_y;
        }
    }
}
