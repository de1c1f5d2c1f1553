// Views, eyes, planes, ranges and sizes: each accepted combination draws where a projection in
// double precision draws, and the others are refused before anything is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
    argv.reserve(words.size());
    for (std::string& w : words) argv.push_back(w.data());
    const ParsedCommandLine command = parse_command_line(int(argv.size()), argv.data());
    if (command.request != Request::draw) return {command.message};
    Options o = command.options;
    o.box = false;  // the surface's own fit: the box's holds it turned every way, smaller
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
    if (std::string why = check_precision(geometry_of(o, surface.height_bounds(family)));
        !why.empty())
        return {why};

    set_screen_size(o.width, o.height);
    open_test_screen();
    draw_picture(o, surface);
    closegraph();

    Judged j;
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
            // Drawn about the rectangle's middle.
            const float dx = float(double(x) - middle(o.x_range));
            const float dy = float(double(y) - middle(o.y_range));
            double column = 0.0, row = 0.0;
            double_position(o, dx, dy, z, column, row);
            low_c = std::min(low_c, column), high_c = std::max(high_c, column);
            low_r = std::min(low_r, row), high_r = std::max(high_r, row);
            const Pixel at = project_to_pixel(dx, dy, z);
            ++counted;
            if (at.column != off_screen && std::fabs(std::trunc(column) - at.column) <= 1.0 &&
                std::fabs(std::trunc(row) - at.row) <= 1.0)
                ++near;
        }
    j.within = counted ? double(near) / counted : 0.0;
    j.filled = std::max((high_c - low_c) / o.width, (high_r - low_r) / o.height);
    return j;
}

// The distances a refusal suggests, as options: "... give --eye=5e+06 --plane=1" gives
// {"--eye=5e+06", "--plane=1"}; none when it suggests none.
std::vector<std::string> suggested(const std::string& refusal)
{
    std::vector<std::string> options;
    const std::size_t give = refusal.rfind("; give --");
    if (give == std::string::npos) return options;
    std::string rest = refusal.substr(give + 7);
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        options.push_back(rest.substr(0, space));
        rest = space == std::string::npos ? "" : rest.substr(space + 1);
    }
    return options;
}

std::string shown(const std::vector<std::string>& arguments)
{
    std::string line = "surface";
    for (const std::string& a : arguments) line += " " + a;
    return line;
}

// One checker for every row: refused with the expected line, or accepted and sound; and
// what a refusal suggests, added to the row, is accepted and sound.
void expect_judged(const std::vector<std::string>& arguments, const std::string& refusal)
{
    const Judged j = judge(arguments);
    EXPECT_EQ(j.refusal, refusal) << shown(arguments);
    if (!j.refusal.empty()) {
        const std::vector<std::string> advice = suggested(j.refusal);
        if (advice.empty()) return;
        std::vector<std::string> followed = arguments;  // the advice after the options it mends
        followed.insert(followed.end() - 1, advice.begin(), advice.end());
        const Judged after = judge(followed);
        EXPECT_EQ(after.refusal, "") << shown(followed) << ": the advice of " << j.refusal;
        if (after.refusal.empty()) {
            EXPECT_GE(after.within, sound_share) << shown(followed);
            EXPECT_GE(after.filled, least_filled) << shown(followed);
        }
        return;
    }
    EXPECT_GE(j.within, sound_share) << shown(arguments) << ": points within a pixel";
    EXPECT_GE(j.filled, least_filled) << shown(arguments) << ": share of the picture filled";
}

const std::string saddle = "x*y/5";  // heights -5 to 5 over the default rectangle

}  // namespace

// Each limit tried on both sides: the nearer side draws where doubles draw, the farther one
// is refused, saying what to change.
TEST(SoundViews, EachGeometryDrawsSoundlyOrIsRefusedSayingWhatToChange)
{
    const std::string cannot = "floats cannot place its points";
    struct Case {
        std::vector<std::string> arguments;
        std::string refusal;  // empty: drawn, and sound
    };
    const Case cases[] = {
        {{saddle}, ""},
        // The eye's distance against the surface's size.
        {{"--eye=1e6", saddle}, ""},
        {{"--eye=1e8", saddle},
         "the eye at distance 1e+08 and the plane at 2000 do not suit a surface 10 across: floats "
         "would misplace its points by up to 34.9 pixels; give --eye=1.25e+07"},
        {{"--eye=1e9", saddle},
         "the eye at distance 1e+09 and the plane at 2000 do not suit a surface 10 across: floats "
         "would misplace its points by up to 350 pixels; give --eye=7.81e+06"},
        {{"--eye=1e20", saddle},
         "the eye at distance 1e+20 and the plane at 2000 do not suit a surface 10 across: " +
             cannot + "; give --eye=5.68e+06"},
        {{"--eye=3e38", saddle},
         "the eye at distance 3e+38 and the plane at 2000 do not suit a surface 10 across: " +
             cannot + "; give --eye=3.7e+06"},
        {{"--eye=3e38", "--plane=1e38", saddle},
         "the eye at distance 3e+38 and the plane at 1e+38 do not suit a surface 10 across: " +
             cannot + "; give --eye=231000 --plane=77000"},
        // The plane's distance against the eye's.
        {{"--plane=9000", saddle}, ""},
        {{"--plane=9999", saddle},
         "the eye at distance 10000 and the plane at 9999 do not suit a surface 10 across: floats "
         "would misplace its points by up to 149 pixels; give --eye=20000"},
        // The view's length.
        {{"--view=1e20,0,0", saddle}, ""},
        {{"--view=1e36,0,0", saddle},
         "--view=1e+36,0,0 is 1e+36 long: " + cannot + "; give --view=1,0,0"},
        {{"--view=1e30,0,0", "--plane=1e9", "--eye=2e9", saddle},
         "--view=1e+30,0,0 is 1e+30 long: " + cannot + "; give --view=1,0,0"},
        {{"--view=1e-30,1e-30,1e-30", saddle}, ""},
        // Ranges small against the distances, and the same ranges with nearer ones.
        {{"-x", "-1e-6:1e-6", "-y", "-1e-6:1e-6", "x*y*1e6"},
         "the eye at distance 10000 and the plane at 2000 do not suit a surface 2e-06 across: "
         "floats would misplace its points by up to 1.37e+04 pixels; give --eye=0.153 "
         "--plane=0.0305"},
        {{"-x", "-1e-6:1e-6", "-y", "-1e-6:1e-6", "--eye=1e-3", "--plane=2e-4", "x*y*1e6"}, ""},
        {{"-x", "1e-30:2e-30", "-y", "1e-30:2e-30", "x"},
         "the eye at distance 10000 and the plane at 2000 do not suit a surface 1e-30 across: " +
             cannot + "; give --eye=6.31e-26 --plane=1.26e-26"},
        // A larger picture shows smaller errors.
        {{"--size=3840x2160", "--eye=5e5", saddle}, ""},
        {{"--size=3840x2160", "--eye=1e7", saddle},
         "the eye at distance 1e+07 and the plane at 2000 do not suit a surface 10 across: floats "
         "would misplace its points by up to 2.21 pixels; give --eye=2.5e+06"},
    };
    for (const Case& c : cases) expect_judged(c.arguments, c.refusal);
}
