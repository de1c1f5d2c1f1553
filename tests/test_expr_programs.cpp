// A program's height function typed as an expression: at every point the program visits,
// the same C++ written out bit for bit, and the program's own heights to far below a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/surface_points.h"
#include "expr/expr.h"
#include "programs/surface.h"

namespace {

// The program's expression, the same in C++, its settings, and its scale in pixels per unit.
#if defined(EGG_RIPPLE)
constexpr const char* typed = "8*sin(x*y*y - y*x*x)/(x*x + 1 + y*y)";
double written_out(double x, double y)
{
    return 8 * std::sin(x * y * y - y * x * x) / (x * x + 1 + y * y);
}
constexpr float sample_step = 0.001f, curve_count = 90.0f, scale = 65.0f;
#else
constexpr const char* typed = "3*sin(x)*sin(y)/(sin(x)*sin(y) + 2)";
double written_out(double x, double y)
{
    return 3 * std::sin(x) * std::sin(y) / (std::sin(x) * std::sin(y) + 2);
}
constexpr float sample_step = 0.01f, curve_count = 100.0f, scale = 60.0f;
#endif

// The program rounds some intermediate values to float and the expression does not; the
// heights still agree to a thousandth of a pixel.
constexpr double height_tolerance = 0.001 / scale;

TEST(ProgramExpression, GivesTheProgramsHeightsAtEveryPoint)
{
    const SurfacePoints points = surface_points(sample_step, curve_count);
    const int n = int(points.x.size());
    expr::Error error;
    const std::optional<expr::Program> p = expr::compile(typed, error);
    ASSERT_TRUE(p.has_value()) << expr::error_report(typed, error);
    std::vector<float> z(n);
    expr::evaluate(*p, n, points.x.data(), points.y.data(), z.data());

    int unequal = 0, far = 0;
    for (int i = 0; i < n; ++i) {
        const float x = points.x[i], y = points.y[i];
        const float same_cpp = float(written_out(double(x), double(y)));
        const float program = float(surface_z(x, y));
        if (z[i] != same_cpp && ++unequal <= 3)
            ADD_FAILURE() << "at (" << x << ", " << y << "): C++ " << same_cpp << ", got " << z[i];
        if (!(std::fabs(double(z[i]) - program) <= height_tolerance) && ++far <= 3)
            ADD_FAILURE() << "at (" << x << ", " << y << "): program " << program << ", got "
                          << z[i];
    }
    EXPECT_EQ(unequal, 0);
    EXPECT_EQ(far, 0);
}

}  // namespace
