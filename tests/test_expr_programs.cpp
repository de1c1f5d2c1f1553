// Each program's height function typed as an expression: at every point the program visits,
// the same C++ written out bit for bit, and the program's own heights to far below a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/surface_points.h"
#include "expr/expr.h"
#include "programs/settings.h"

namespace {

// A program, its height typed as an expression, and the same written out in C++.
struct Typed {
    const char* program;
    const PresetPicture& settings;
    const char* text;
    double (*written_out)(double x, double y);
};

const Typed programs[] = {
    {"eggcrate", eggcrate_settings, "3*sin(x)*sin(y)/(sin(x)*sin(y) + 2)",
     [](double x, double y) {
         return 3 * std::sin(x) * std::sin(y) / (std::sin(x) * std::sin(y) + 2);
     }},
    {"ripple", ripple_settings, "8*sin(x*y*y - y*x*x)/(x*x + 1 + y*y)",
     [](double x, double y) { return 8 * std::sin(x * y * y - y * x * x) / (x * x + 1 + y * y); }},
};

}  // namespace

TEST(ProgramExpression, GivesTheProgramsHeightsAtEveryPoint)
{
    for (const Typed& t : programs) {
        // The program rounds some intermediate values to float and the expression does not;
        // the heights still agree to a thousandth of a pixel.
        const double height_tolerance = 0.001 / t.settings.scale;
        const SurfacePoints points = surface_points(t.settings);
        const int n = int(points.x.size());
        expr::Error error;
        const std::optional<expr::Program> p = expr::compile(t.text, error);
        ASSERT_TRUE(p.has_value()) << t.program << ": " << expr::error_report(t.text, error);
        std::vector<float> z(n);
        expr::evaluate(*p, n, points.x.data(), points.y.data(), z.data());

        int unequal = 0, far = 0;
        for (int i = 0; i < n; ++i) {
            const float x = points.x[i], y = points.y[i];
            const float same_cpp = float(t.written_out(double(x), double(y)));
            const float program = float(t.settings.fz(x, y));
            if (z[i] != same_cpp && ++unequal <= 3)
                ADD_FAILURE() << t.program << " at (" << x << ", " << y << "): C++ " << same_cpp
                              << ", got " << z[i];
            if (!(std::fabs(double(z[i]) - program) <= height_tolerance) && ++far <= 3)
                ADD_FAILURE() << t.program << " at (" << x << ", " << y << "): program " << program
                              << ", got " << z[i];
        }
        EXPECT_EQ(unequal, 0) << t.program;
        EXPECT_EQ(far, 0) << t.program;
    }
}
