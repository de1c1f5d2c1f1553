// Views, eyes, planes, ranges and sizes: each accepted combination draws where a projection in
// double precision draws, and the others are refused before anything is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "expr/expr.h"
#include "gfx/graphics.h"
#include "programs/surface/check.h"
#include "programs/surface/options.h"
#include "programs/surface/picture.h"
#include "render/kept_surface.h"
#include "support.h"
#include "view/view.h"

namespace {

constexpr int samples_per_side = 61;  // points of the measured grid along each side
constexpr double sound_share = 0.99;  // of the points, at least, within a pixel
constexpr double least_filled = 0.5;  // of the picture's wider side the fitted points span

struct Judged {
    std::string refusal;  // what the checks said; empty: accepted and drawn
    double within = 0.0;  // share of the points within a pixel of the double projection
    double filled = 0.0;  // share of the picture's width or height they span, the larger
};

// The point's pixel position, unrounded, as a projection in double precision puts it, with
// the axes, scale and centre the program chose.
void double_position(const Options& o, double x, double y, double z, double& column, double& row)
{
    const ViewState& s = view_state;
    const double gx = o.view.x, gy = o.view.y, gz = o.view.z;
    const double length = std::sqrt(gx * gx + gy * gy + gz * gz);
    const double d[3] = {gx / length, gy / length, gz / length};
    const double eye = o.eye_distance, plane = o.plane_distance;
    const double p[3] = {x, y, z};
    double along = 0.0;  // (E - P) . d
    for (int i = 0; i < 3; ++i) along += (d[i] * eye - p[i]) * d[i];
    const double t = (eye - plane) / along;
    // The screen's axes as exact arithmetic makes them: in the plane, perpendicular to d.
    double u[3] = {s.axis_h.x, s.axis_h.y, s.axis_h.z};
    double w[3] = {s.axis_v.x, s.axis_v.y, s.axis_v.z};
    const double u_along = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
    const double w_along = w[0] * d[0] + w[1] * d[1] + w[2] * d[2];
    for (int i = 0; i < 3; ++i) {
        u[i] -= u_along * d[i];
        w[i] -= w_along * d[i];
    }
    double h = 0.0, v = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double q = d[i] * eye + t * (p[i] - d[i] * eye) - d[i] * plane;  // Q - S
        h += q * u[i];
        v += q * w[i];
    }
    column = h * s.scale + s.centre_x;
    row = s.centre_y - v * s.scale;
}

// Runs surface's checks on the command line and, when they pass, draws its picture and
// measures it against the double projection.
Judged judge(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{"surface"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    const ParsedCommandLine command = parse_command_line(int(argv.size()), argv.data());
    if (command.request != Request::draw) return {command.message};
    Options o = command.options;
    set_view(o);
    expr::Error error;
    const std::optional<expr::Program> program = expr::compile(o.expression, error);
    if (!program) return {error.message};
    const Family family = curve_order(view_state.view_dir).family;
    if (std::string why = check_options(o, family); !why.empty()) return {why};
    auto fill = [](const void* context, int count, const float* x, const float* y, float* z) {
        expr::evaluate(*static_cast<const expr::Program*>(context), count, x, y, z);
    };
    KeptSurface surface({fill, &*program}, surface_settings(o));
    if (std::string why = check_eye(o, view_state.view_dir, surface.height_bounds(family));
        !why.empty())
        return {why};
    std::string refusal = check_precision(geometry_of(o, surface.height_bounds(family)));
    if (!refusal.empty() && !std::getenv("SWEEP")) return {refusal};

    set_screen_size(o.width, o.height);
    open_test_screen();
    draw_picture(o, surface);
    closegraph();

    Judged j;
    j.refusal = refusal;
    int counted = 0, near = 0;
    double low_c = HUGE_VAL, high_c = -HUGE_VAL, low_r = HUGE_VAL, high_r = -HUGE_VAL;
    for (int i = 0; i < samples_per_side; ++i)
        for (int k = 0; k < samples_per_side; ++k) {
            const float x = float(o.x_range.min + (double(o.x_range.max) - o.x_range.min) * i /
                                                      (samples_per_side - 1));
            const float y = float(o.y_range.min + (double(o.y_range.max) - o.y_range.min) * k /
                                                      (samples_per_side - 1));
            float z = 0.0f;
            expr::evaluate(*program, 1, &x, &y, &z);
            z = float(double(z) * o.z_scale);
            if (!std::isfinite(z)) continue;
            double column = 0.0, row = 0.0;
            double_position(o, x, y, z, column, row);
            low_c = std::min(low_c, column), high_c = std::max(high_c, column);
            low_r = std::min(low_r, row), high_r = std::max(high_r, row);
            const Pixel at = project_to_pixel(x, y, z);
            ++counted;
            if (at.column != off_screen && std::fabs(std::trunc(column) - at.column) <= 1.0 &&
                std::fabs(std::trunc(row) - at.row) <= 1.0)
                ++near;
        }
    j.within = counted ? double(near) / counted : 0.0;
    j.filled = std::max((high_c - low_c) / o.width, (high_r - low_r) / o.height);
    return j;
}

}  // namespace

TEST(SoundViews, Explore)
{
    const char* env = std::getenv("SWEEP");
    if (!env) return;
    std::vector<std::vector<std::string>> cases;
    for (const char* a : {"1e-3", "5", "1e4"})
        for (const char* ratio : {"1e5", "1e6", "3e6", "1e7", "3e7"})
            for (const char* plane : {"0.2", "1e-3", "0.9", "0.999"}) {
                const double ad = std::atof(a);
                const double eye = ad * std::atof(ratio);
                char e[64], pl[64];
                std::snprintf(e, sizeof e, "--eye=%g", eye);
                std::snprintf(pl, sizeof pl, "--plane=%g", eye * std::atof(plane));
                const std::string r = std::string("-") + a + ":" + a;
                cases.push_back({"-x", r, "-y", r, e, pl, std::string("x*y/") + a});
            }
    for (const auto& c : cases) {
        const Judged j = judge(c);
        std::string line;
        for (const auto& w : c) line += w + " ";
        std::printf("%-70s within %.4f filled %.3f %s\n", line.c_str(), j.within, j.filled,
                    j.refusal.c_str());
    }
}

TEST(SoundViews, Probe)
{
    if (!std::getenv("PROBE")) return;
    for (double e : {5e7, 12207.0, 24414.0, 6103.0}) {
        Geometry g{{3, 1, 0.5}, float(e), float(e / 5), -5, 5, -5, 5, -0.2, 5, 640, 480};
        std::printf("EYE %g %.3g\n", e, misplaced_pixels(g));
    }
    for (double e = 10; e < 1e12; e *= 3.1623) {
        Geometry g{{3, 1, 0.5}, float(e), float(e / 5), -5, 5, -5, 5, -5, 5, 640, 480};
        Geometry g2 = g;
        g2.plane = float(e / 1000);
        std::printf("eye %-10g  misplaced %.3g   plane e/1000: %.3g\n", e, misplaced_pixels(g),
                    misplaced_pixels(g2));
    }
}
