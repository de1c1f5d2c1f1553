// Fitted heights: the middle at 0 and the span half the wider side; clips round poles only.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "programs/surface/height_fit.h"

namespace {

// The offset is the middle of the heights and the scale is half the wider side over their span:
// for -1..3 over sides 10 wide that is offset 1 and 5 / 4 = 1.25. Equal heights have no span to
// divide by, so the flat case expects scale 1.
TEST(HeightFit, MiddleAtZeroAndSpanHalfTheWiderSide)
{
    struct Case {
        float lowest, highest;
        Range x, y;
        float offset, scale;
    };
    const Case cases[] = {
        {-1.0f, 3.0f, {-5.0f, 5.0f}, {-5.0f, 5.0f}, 1.0f, 1.25f},          // 10 wide, 4 tall
        {10000.0f, 10002.0f, {0.0f, 8.0f}, {0.0f, 5.0f}, 10001.0f, 2.0f},  // x the wider
        {0.0f, 100.0f, {0.0f, 3.0f}, {-2.0f, 18.0f}, 50.0f, 0.1f},         // y the wider
        {7.0f, 7.0f, {0.0f, 1.0f}, {0.0f, 1.0f}, 7.0f, 1.0f},              // flat: scale 1
    };
    for (const Case& c : cases) {
        const HeightFit got = fit_heights(c.lowest, c.highest, c.x, c.y);
        // Offset and scale are compared exactly, with no tolerance, so the cases use numbers whose
        // results are exact or, like 10 / 100, the float nearest 0.1.
        EXPECT_EQ(got.offset, c.offset) << c.lowest << ".." << c.highest;
        EXPECT_EQ(got.scale, c.scale) << c.lowest << ".." << c.highest;
    }
}

// Heights over a 101 x 101 grid of -5..5.
std::vector<float> grid_heights(double (*f)(double, double))
{
    std::vector<float> z;
    // The extra 0.05 moves y to -4.95..5.05, so y never comes to 0 although x does, at i = 50. The
    // pole is met along x = 0 only.
    for (int i = 0; i <= 100; ++i)
        for (int j = 0; j <= 100; ++j) z.push_back(float(f(-5.0 + 0.1 * i, -5.0 + 0.1 * j + 0.05)));
    return z;
}

TEST(HeightFit, PolesAreClippedPeaksAndPlateausAreNot)
{
    struct Case {
        const char* what;
        double (*f)(double, double);
        bool clipped;
    };
    // The 1e-9 keeps the first function finite: at x = 0 it gives 1e9 and not infinity. The step
    // is high for i = 91 to 100, so 1010 of the 10201 heights, about a tenth, are 1e6, too many to
    // be cut as a pole.
    const Case cases[] = {
        {"1/(x y)", [](double x, double y) { return 1.0 / (x * y + 1e-9); }, true},
        {"a sharp peak", [](double x, double y) { return std::exp(-10.0 * (x * x + y * y)); },
         false},
        {"a plateau with a step", [](double x, double) { return x > 4.0 ? 1e6 : 0.0; }, false},
        {"a tall smooth bowl", [](double x, double y) { return 1e6 * (x * x + y * y); }, false},
    };
    for (const Case& c : cases) {
        const std::vector<float> z = grid_heights(c.f);
        float lowest = z[0], highest = z[0];
        for (const float h : z) {
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
        const std::optional<Range> clip = pole_clip(z, lowest, highest);
        EXPECT_EQ(clip.has_value(), c.clipped) << c.what;
        if (clip) {
            // The clip keeps the bulk: 90 % of the heights and the median.
            int inside = 0;
            for (const float h : z) inside += h >= clip->min && h <= clip->max ? 1 : 0;
            // Whole-number division rounds down: 10201 * 9 / 10 is 9180 heights.
            EXPECT_GE(inside, int(z.size() * 9 / 10)) << c.what;
            // Strictly less, since a clip as wide as the full range would cut nothing.
            EXPECT_LT(clip->max - clip->min, highest - lowest) << c.what;
        }
    }
}

}  // namespace
