// Joined curves against pictures made another way: solid where visible, and the same lines a
// depth buffer over a fine triangulation shows, colours included, with no specks of the far
// side along crests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "drawn_pixels.h"
#include "gfx/graphics.h"
#include "gfx/vector.h"
#include "platform/cores.h"
#include "render/kept_surface.h"
#include "render/workers.h"
#include "support.h"
#include "view/view.h"

namespace {

constexpr int top = 2;
constexpr int under = 15;
constexpr int width = 640, height = 480;  // of the test screen

using Height = double (*)(double x, double y);

struct Named {
    const char* name;
    Height f;
};

double tilted_plane(double x, double y)
{
    return 0.3 * x - 0.2 * y + 0.5;
}
double hill(double x, double y)
{
    return 3.0 * std::exp(-((x - 1) * (x - 1) + (y + 0.5) * (y + 0.5)) / 4);
}
double saddle(double x, double y)
{
    return (x * x - 0.6 * y * y) / 8;
}
double eggcrate(double x, double y)
{
    return 3 * std::sin(x) * std::sin(y) / (std::sin(x) * std::sin(y) + 2);
}

const Named surfaces[] = {
    {"tilted plane", tilted_plane}, {"hill", hill}, {"saddle", saddle}, {"eggcrate", eggcrate}};
const Vec3 sides[] = {{3, 1, 0.5f}, {-1, -1, 0.3f}, {-0.5f, 2, 1}, {2, -3, -0.6f}};

void fill(const void* context, int count, const float* x, const float* y, float* z)
{
    const Height f = *static_cast<const Height*>(context);
    for (int i = 0; i < count; ++i) z[i] = float(f(x[i], y[i]));
}

// 100 x 100 samples: 100 or 101 curves, 100 or 101 points along each.
SurfaceSettings hundred_by_hundred()
{
    SurfaceSettings s;
    s.curve_count = 99.0f;
    s.sample_step = float(10.0 / 99);
    return s;
}

// Where hundred_by_hundred samples, stepped as the sampling steps: each curve's parameter
// from 5 down (u), the parameter along a curve from -5 up (v).
std::pair<std::vector<float>, std::vector<float>> hundred_by_hundred_lattice()
{
    std::vector<float> u, v;
    for (float w = 5.0f; w > -5.0f; w = float(double(w) - 10.0 / 99)) u.push_back(w);
    u.push_back(-5.0f);
    for (float w = -5.0f; w < 5.0f; w = w + float(10.0 / 99)) v.push_back(w);
    v.push_back(5.0f);
    return {u, v};
}

void set_fitted_view(KeptSurface& kept, Vec3 dir)
{
    view_state = ViewState{};
    view_state.rules = ViewRules::any_side;
    view_state.view_dir = dir;
    setup_view();
    const Fit fit = kept.fit(width, height, 0);
    view_state.scale = fit.scale;
    view_state.centre_x = fit.centre_x;
    view_state.centre_y = fit.centre_y;
}

// Every pixel the drawing plots, with the curve that plotted it.
struct ByCurve {
    std::map<int, std::vector<std::pair<int, int>>> pixels;  // curve -> (column, row)
    static void note(void* context, int curve, Pixel p, int)
    {
        static_cast<ByCurve*>(context)->pixels[curve].push_back({p.column, p.row});
    }
};

std::string side_text(Vec3 v)
{
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

// The pieces, 8-connected, of a set of pixels.
int pieces(const std::set<std::pair<int, int>>& pixels)
{
    std::set<std::pair<int, int>> left = pixels;
    int count = 0;
    while (!left.empty()) {
        ++count;
        std::vector<std::pair<int, int>> todo{*left.begin()};
        left.erase(left.begin());
        while (!todo.empty()) {
            const auto [c, r] = todo.back();
            todo.pop_back();
            for (int dc = -1; dc <= 1; ++dc)
                for (int dr = -1; dr <= 1; ++dr) {
                    const auto near = left.find({c + dc, r + dr});
                    if (near == left.end()) continue;
                    todo.push_back(*near);
                    left.erase(near);
                }
        }
    }
    return count;
}

// The pixels from a to b by the classic error-stepping walk, a and b included.
std::vector<std::pair<int, int>> walk(Pixel a, Pixel b)
{
    std::vector<std::pair<int, int>> out;
    int x = a.column, y = a.row;
    const int dx = std::abs(b.column - x), dy = -std::abs(b.row - y);
    const int sx = x < b.column ? 1 : -1, sy = y < b.row ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        out.emplace_back(x, y);
        if (x == b.column && y == b.row) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
    return out;
}

// Gaps in a curve where it shows: the curve walked along its own points, pixel by pixel;
// each run of pixels that lie clear of the column reach of earlier curves (by more than a
// pixel, so that grazing and rounding do not count) must have, for each pixel, a pixel the
// curve drew within one pixel, and those drawn pixels must be one 8-connected piece.
int gaps_where_shown(const std::vector<Pixel>& points,
                     const std::map<int, std::pair<int, int>>& reach,
                     const std::set<std::pair<int, int>>& drawn)
{
    int gaps = 0;
    std::set<std::pair<int, int>> near;  // drawn pixels by the run so far
    bool missed = false;
    const auto end_run = [&]() {
        if (!near.empty()) gaps += pieces(near) - 1;
        gaps += missed;
        near.clear();
        missed = false;
    };
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        for (const auto& [c, r] : walk(points[i], points[i + 1])) {
            if (c < 0 || c >= width || r < 0 || r >= height) {
                end_run();
                continue;
            }
            const auto column = reach.find(c);
            const bool clear = column == reach.end() || r < column->second.first - 1 ||
                               r > column->second.second + 1;
            if (!clear) {
                end_run();
                continue;
            }
            bool found = false;
            for (int dc = -1; dc <= 1; ++dc)
                for (int dr = -1; dr <= 1; ++dr)
                    if (drawn.count({c + dc, r + dr})) {
                        near.insert({c + dc, r + dr});
                        found = true;
                    }
            missed = missed || !found;
        }
    }
    end_run();
    return gaps;
}

struct Gaps {
    int count = 0;      // over all curves
    std::string first;  // the first curve with a gap, described
};

// Draws a surface from a side and finds, curve by curve, the gaps where it shows.
Gaps gaps_in(Height f, Vec3 dir, bool joined)
{
    KeptSurface kept({fill, &f}, hundred_by_hundred());
    open_test_screen();
    set_fitted_view(kept, dir);
    ByCurve drawn;
    const DrawnHook hook{ByCurve::note, &drawn};
    kept.draw({top, under, false}, {joined, joined}, &hook);
    closegraph();

    // The curves' points, nearest the eye first, as the view orders them.
    const CurveOrder order = curve_order(view_state.view_dir);
    auto [u, v] = hundred_by_hundred_lattice();
    if (order.reversed) std::reverse(u.begin(), u.end());

    Gaps gaps;
    std::map<int, std::pair<int, int>> reach;  // column -> highest and lowest row drawn so far
    for (std::size_t c = 0; c < u.size(); ++c) {
        std::vector<Pixel> points;
        for (const float along : v) {
            const float x = order.family == Family::constant_x ? u[c] : along;
            const float y = order.family == Family::constant_x ? along : u[c];
            points.push_back(project_to_pixel(x, y, float(f(x, y))));
        }
        const auto& mine = drawn.pixels[int(c)];
        const std::set<std::pair<int, int>> set(mine.begin(), mine.end());
        const int found = gaps_where_shown(points, reach, set);
        if (found > 0 && gaps.first.empty())
            gaps.first = "curve " + std::to_string(c) + ": " + std::to_string(found) + " gaps";
        gaps.count += found;
        for (const auto& [column, row] : set) {
            auto [it, added] = reach.insert({column, {row, row}});
            it->second.first = std::min(it->second.first, row);
            it->second.second = std::max(it->second.second, row);
        }
    }
    return gaps;
}

}  // namespace

// At 100 x 100 samples each curve's visible stretches are drawn without a gap; points leave
// gaps everywhere (which shows the count would find them).
TEST(JoinedCurves, EveryVisibleStretchIsEightConnected)
{
    for (const Named& s : surfaces)
        for (const Vec3& dir : sides) {
            const Gaps joined = gaps_in(s.f, dir, true);
            EXPECT_EQ(joined.count, 0) << s.name << " from " << side_text(dir)
                                       << ": expected no gap where a curve shows, got "
                                       << joined.count << "; " << joined.first;
        }
    const Gaps points = gaps_in(hill, sides[0], false);
    EXPECT_GT(points.count, 1000) << "points of the hill: the walk finds their gaps";
}

namespace {

// An independent picture of the same curves (of each family given, u across and v along
// them): the surface as a fine triangulation in a depth buffer, then each curve walked in
// small steps, a step drawn where nothing of the triangulation lies nearer the eye there, in
// the colour of the side the eye sees.
PixelMap depth_buffer_picture(Height f, const std::vector<float>& u, const std::vector<float>& v,
                              const std::vector<Family>& families)
{
    constexpr int cells = 400;             // the triangulation's cells along each side
    constexpr double steps_per_gap = 8.0;  // steps a curve is walked in, between two samples
    constexpr double slack = 0.04;         // world units a point may lie behind the buffer
    const Vec3 eye = view_state.eye;
    const auto depth = [&](double x, double y, double z) {  // distance from the eye
        return std::sqrt((x - eye.x) * (x - eye.x) + (y - eye.y) * (y - eye.y) +
                         (z - eye.z) * (z - eye.z));
    };
    struct Screen {
        double column, row;
        bool ok;
    };
    const auto on_screen = [](double x, double y, double z) {
        float h = 0, w = 0;
        project_point(float(x), float(y), float(z), h, w);
        if (!std::isfinite(h) || !std::isfinite(w)) return Screen{0, 0, false};
        return Screen{double(h) * view_state.scale + view_state.centre_x,
                      view_state.centre_y - double(w) * view_state.scale, true};
    };
    std::vector<double> buffer(std::size_t(width) * height,
                               std::numeric_limits<double>::infinity());
    const auto triangle = [&](const double(&p)[3][3]) {
        Screen s[3];
        double d[3];
        for (int k = 0; k < 3; ++k) {
            s[k] = on_screen(p[k][0], p[k][1], p[k][2]);
            if (!s[k].ok) return;
            d[k] = depth(p[k][0], p[k][1], p[k][2]);
        }
        const double area = (s[1].column - s[0].column) * (s[2].row - s[0].row) -
                            (s[2].column - s[0].column) * (s[1].row - s[0].row);
        if (area == 0.0) return;
        const int c0 =
            std::max(0, int(std::floor(std::min({s[0].column, s[1].column, s[2].column}))));
        const int c1 =
            std::min(width - 1, int(std::ceil(std::max({s[0].column, s[1].column, s[2].column}))));
        const int r0 = std::max(0, int(std::floor(std::min({s[0].row, s[1].row, s[2].row}))));
        const int r1 =
            std::min(height - 1, int(std::ceil(std::max({s[0].row, s[1].row, s[2].row}))));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const double px = c + 0.5, py = r + 0.5;  // the pixel's centre
                double w[3];
                for (int k = 0; k < 3; ++k) {
                    const Screen& a = s[(k + 1) % 3];
                    const Screen& b = s[(k + 2) % 3];
                    w[k] =
                        ((b.column - a.column) * (py - a.row) - (px - a.column) * (b.row - a.row)) /
                        area;
                }
                if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
                const double at = w[0] * d[0] + w[1] * d[1] + w[2] * d[2];
                double& held = buffer[std::size_t(r) * width + std::size_t(c)];
                held = std::min(held, at);
            }
    };
    const double step = 10.0 / cells;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            const double x0 = -5 + i * step, x1 = x0 + step, y0 = -5 + j * step, y1 = y0 + step;
            const double a[3] = {x0, y0, f(x0, y0)}, b[3] = {x1, y0, f(x1, y0)},
                         c[3] = {x1, y1, f(x1, y1)}, d[3] = {x0, y1, f(x0, y1)};
            triangle({{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}});
            triangle({{a[0], a[1], a[2]}, {c[0], c[1], c[2]}, {d[0], d[1], d[2]}});
        }

    PixelMap picture;
    std::vector<double> drawn_at(buffer.size(), std::numeric_limits<double>::infinity());
    const double h = 1e-4;  // for the normal
    for (const Family family : families)
        for (const float cu : u)
            for (std::size_t p = 0; p + 1 < v.size(); ++p)
                for (int k = 0; k <= int(steps_per_gap); ++k) {
                    const double along = v[p] + (double(v[p + 1]) - v[p]) * k / steps_per_gap;
                    const double x = family == Family::constant_x ? cu : along;
                    const double y = family == Family::constant_x ? along : cu;
                    const double z = f(x, y);
                    const Screen s = on_screen(x, y, z);
                    if (!s.ok) continue;
                    const int c = int(std::floor(s.column + 0.5)), r = int(std::floor(s.row + 0.5));
                    if (c < 0 || c >= width || r < 0 || r >= height) continue;
                    // Nothing of the triangulation nearer at the point's pixel, give or take
                    // how much the depth changes to the next pixels (a point lies anywhere in
                    // its pixel, the buffer holds the depth at the pixel's centre).
                    const auto held = [&](int cc, int rr) {
                        if (cc < 0 || cc >= width || rr < 0 || rr >= height)
                            return std::numeric_limits<double>::infinity();
                        return buffer[std::size_t(rr) * width + std::size_t(cc)];
                    };
                    const double nearest = held(c, r);
                    double change = 0.0;
                    for (int dc = -1; dc <= 1; ++dc)
                        for (int dr = -1; dr <= 1; ++dr)
                            if (std::isfinite(held(c + dc, r + dr)))
                                change =
                                    std::max(change, std::fabs(held(c + dc, r + dr) - nearest));
                    if (depth(x, y, z) > nearest + change + slack) continue;
                    const double dzdx = (f(x + h, y) - f(x - h, y)) / (2 * h);
                    const double dzdy = (f(x, y + h) - f(x, y - h)) / (2 * h);
                    const double seen = -dzdx * (eye.x - x) - dzdy * (eye.y - y) + (eye.z - z);
                    // Of the points that show at a pixel, the nearest gives its colour.
                    double& drawn_depth = drawn_at[std::size_t(r) * width + std::size_t(c)];
                    if (depth(x, y, z) >= drawn_depth) continue;
                    drawn_depth = depth(x, y, z);
                    picture[{c, r}] = seen >= 0 ? top : under;
                }
    return picture;
}

// Lit pixels of `a` with no pixel of the same colour in `b` within one pixel.
int unmatched(const PixelMap& a, const PixelMap& b)
{
    int missing = 0;
    for (const auto& [at, colour] : a) {
        bool found = false;
        for (int dc = -1; dc <= 1 && !found; ++dc)
            for (int dr = -1; dr <= 1 && !found; ++dr) {
                const auto near = b.find({at.first + dc, at.second + dr});
                found = near != b.end() && near->second == colour;
            }
        missing += !found;
    }
    return missing;
}

struct Unmatched {
    double missing;    // of the depth buffer picture's pixels, the share without a match
    double extra;      // of the drawn pixels, the share without a match
    std::size_t want;  // pixels of the depth buffer's picture
    std::size_t got;   // pixels drawn
};

Unmatched against_depth_buffer(Height f, Vec3 dir, DrawRules rules)
{
    KeptSurface kept({fill, &f}, hundred_by_hundred());
    open_test_screen();
    set_fitted_view(kept, dir);
    kept.draw({top, under, false}, rules);
    const PixelMap got = drawn_pixels();
    closegraph();

    const CurveOrder order = curve_order(view_state.view_dir);
    auto [u, v] = hundred_by_hundred_lattice();
    const Family other =
        order.family == Family::constant_x ? Family::constant_y : Family::constant_x;
    const PixelMap want = depth_buffer_picture(
        f, u, v,
        rules.mesh ? std::vector<Family>{order.family, other} : std::vector<Family>{order.family});
    return {double(unmatched(want, got)) / double(want.size()),
            double(unmatched(got, want)) / double(got.size()), want.size(), got.size()};
}

}  // namespace

// Joined curves and meshes in the colour of the side seen: what a depth buffer shows, within
// a pixel, colours included, at most 3 % unmatched each way. Points, or the horizons' colours (the
// nearest curve in the underside colour), are farther off, which shows the count finds it.
TEST(JoinedCurves, MatchAHiddenLinePictureFromADepthBuffer)
{
    constexpr double most_unmatched = 0.03;  // of the lit pixels, each way
    for (const Named& s : surfaces)
        for (const Vec3& dir : sides)
            for (const bool mesh : {false, true}) {
                const Unmatched u = against_depth_buffer(s.f, dir, {true, true, mesh});
                EXPECT_LE(u.missing, most_unmatched)
                    << s.name << (mesh ? " as a mesh" : "") << " from " << side_text(dir) << ": of "
                    << u.want
                    << " pixels of the depth buffer's picture, expected at most 3 % unmatched, got "
                    << u.missing * 100 << " %";
                EXPECT_LE(u.extra, most_unmatched)
                    << s.name << (mesh ? " as a mesh" : "") << " from " << side_text(dir) << ": of "
                    << u.got << " pixels drawn, expected at most 3 % unmatched, got "
                    << u.extra * 100 << " %";
            }
    const Unmatched points = against_depth_buffer(hill, sides[0], {false, false});
    EXPECT_GT(points.missing, 3 * most_unmatched) << "points: " << points.missing * 100 << " %";
    // The hill from (-1, -1, 0.3): its front edge in the underside colour stands out.
    const Unmatched seen = against_depth_buffer(hill, sides[1], {true, true});
    const Unmatched horizon_colours = against_depth_buffer(hill, sides[1], {true, false});
    EXPECT_GT(horizon_colours.extra, 5 * seen.extra)
        << "the horizons' colours: " << horizon_colours.extra * 100 << " % against the side "
        << "seen's " << seen.extra * 100 << " %";
}

namespace {

// A cell of the sampling lattice: between curves i and i + 1 (in sampling order) and points
// p and p + 1 along them.
using Cell = std::pair<std::size_t, std::size_t>;
using CellMap = std::map<std::pair<int, int>, Cell>;  // (column, row) -> the cell shown

// The cells a depth buffer shows at each pixel's centre: every cell of the lattice as two
// triangles, located as the renderer locates its points, the nearest to the eye winning.
CellMap depth_buffer_cells(Height f, const std::vector<float>& u, const std::vector<float>& v,
                           Family family)
{
    const Vec3 eye = view_state.eye;
    struct Corner {
        double column, row, depth;
        bool ok;
    };
    const auto corner = [&](float cu, float cv) {
        const float x = family == Family::constant_x ? cu : cv;
        const float y = family == Family::constant_x ? cv : cu;
        const float z = float(f(x, y));
        float h = 0, w = 0;
        project_point(x, y, z, h, w);
        if (!std::isfinite(h) || !std::isfinite(w)) return Corner{0, 0, 0, false};
        const PicturePosition p = picture_position(h, w);
        const double depth = std::sqrt((double(x) - eye.x) * (double(x) - eye.x) +
                                       (double(y) - eye.y) * (double(y) - eye.y) +
                                       (double(z) - eye.z) * (double(z) - eye.z));
        return Corner{p.column, p.row, depth, true};
    };
    std::vector<double> nearest(std::size_t(width) * height,
                                std::numeric_limits<double>::infinity());
    CellMap shown;
    const auto triangle = [&](const Corner& a, const Corner& b, const Corner& c, Cell cell) {
        const double area =
            (b.column - a.column) * (c.row - a.row) - (c.column - a.column) * (b.row - a.row);
        if (area == 0.0) return;
        const int c0 = std::max(0, int(std::floor(std::min({a.column, b.column, c.column}))));
        const int c1 =
            std::min(width - 1, int(std::ceil(std::max({a.column, b.column, c.column}))));
        const int r0 = std::max(0, int(std::floor(std::min({a.row, b.row, c.row}))));
        const int r1 = std::min(height - 1, int(std::ceil(std::max({a.row, b.row, c.row}))));
        for (int r = r0; r <= r1; ++r)
            for (int col = c0; col <= c1; ++col) {
                const double px = col + 0.5, py = r + 0.5;
                const double wa =
                    ((b.column - px) * (c.row - py) - (c.column - px) * (b.row - py)) / area;
                const double wb =
                    ((c.column - px) * (a.row - py) - (a.column - px) * (c.row - py)) / area;
                const double wc = 1.0 - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                const double depth = wa * a.depth + wb * b.depth + wc * c.depth;
                double& held = nearest[std::size_t(r) * width + std::size_t(col)];
                if (depth >= held) continue;
                held = depth;
                shown[{col, r}] = cell;
            }
    };
    for (std::size_t i = 0; i + 1 < u.size(); ++i)
        for (std::size_t p = 0; p + 1 < v.size(); ++p) {
            const Corner a0 = corner(u[i], v[p]), a1 = corner(u[i], v[p + 1]);
            const Corner b0 = corner(u[i + 1], v[p]), b1 = corner(u[i + 1], v[p + 1]);
            if (!a0.ok || !a1.ok || !b0.ok || !b1.ok) continue;
            triangle(a0, a1, b1, {i, p});
            triangle(a0, b1, b0, {i, p});
        }
    return shown;
}

// The cells a filled drawing paints, told by its hook: the strip ending at drawn curve c
// lies between sampling curves c - 1 and c (the other way round when the view reverses
// them).
struct FilledCells {
    CellMap shown;
    std::size_t curves = 0;
    bool reversed = false;
    static void none(void*, int, Pixel, int) {}
    static void note(void* context, int curve, std::size_t point, int column, int first, int last)
    {
        FilledCells& c = *static_cast<FilledCells*>(context);
        const std::size_t drawn = std::size_t(curve);
        const std::size_t i = c.reversed ? c.curves - 1 - drawn : drawn - 1;
        for (int r = first; r <= last; ++r)
            c.shown[{column, r}] = Cell{i, point};  // where a strip folds over itself, the last
    }
};

struct CellsAgainst {
    double matched;   // of the lit pixels of both pictures, the share whose cell the other
                      // shows within a pixel
    int hidden;       // drawn pixels whose cell, nor any beside it, shows within a pixel
    std::size_t lit;  // pixels of both pictures
};

CellsAgainst filled_against_depth_buffer(Height f, Vec3 dir)
{
    KeptSurface kept({fill, &f}, hundred_by_hundred());
    set_true_colour(true);
    open_test_screen();
    set_fitted_view(kept, dir);
    const CurveOrder order = curve_order(view_state.view_dir);
    auto [u, v] = hundred_by_hundred_lattice();
    FilledCells drawn;
    drawn.curves = u.size();
    drawn.reversed = order.reversed;
    // Sampling order runs u from its largest down; drawn curve 0 is the nearest.
    const DrawnHook hook{FilledCells::none, &drawn, FilledCells::note};
    DrawRules rules;
    rules.filled = true;
    kept.draw({top, under, false}, rules, &hook);
    closegraph();
    set_true_colour(false);

    const CellMap want = depth_buffer_cells(f, u, v, order.family);
    const auto shows_within_a_pixel = [](const CellMap& picture, std::pair<int, int> at, Cell cell,
                                         std::size_t beside) {
        for (int dc = -1; dc <= 1; ++dc)
            for (int dr = -1; dr <= 1; ++dr) {
                const auto near = picture.find({at.first + dc, at.second + dr});
                if (near == picture.end()) continue;
                const auto apart = [](std::size_t a, std::size_t b) {
                    return a > b ? a - b : b - a;
                };
                if (apart(near->second.first, cell.first) <= beside &&
                    apart(near->second.second, cell.second) <= beside)
                    return true;
            }
        return false;
    };
    std::size_t matched = 0;
    int hidden = 0;
    for (const auto& [at, cell] : drawn.shown) {
        matched += shows_within_a_pixel(want, at, cell, 0);
        hidden += !shows_within_a_pixel(want, at, cell, 1);
    }
    for (const auto& [at, cell] : want) matched += shows_within_a_pixel(drawn.shown, at, cell, 0);
    const std::size_t lit = drawn.shown.size() + want.size();
    return {double(matched) / double(lit), hidden, lit};
}

}  // namespace

// Filled cells: what a depth buffer over the same cells shows, within a pixel, for at least
// 97 % of the lit pixels of either picture, and no pixel showing a cell
// that lies hidden there by more than a pixel (the cell and those beside it seen nowhere
// within a pixel).
TEST(JoinedCurves, FilledCellsMatchADepthBuffer)
{
    constexpr double least_matched = 0.97;
    for (const Named& s : surfaces)
        for (const Vec3& dir : sides) {
            const CellsAgainst c = filled_against_depth_buffer(s.f, dir);
            const std::string what = std::string(s.name) + " filled from " + side_text(dir);
            EXPECT_GE(c.matched, least_matched)
                << what << ": of " << c.lit << " lit pixels, expected at least 97 % showing the "
                << "same cell within a pixel, got " << c.matched * 100 << " %";
            EXPECT_EQ(c.hidden, 0) << what << ": pixels showing a hidden cell";
        }
}

namespace {

// Every pixel a drawing plots, with its colour, curve by curve in the order plotted.
struct ColoursByCurve {
    struct Plotted {
        int column, row, colour;
    };
    std::map<int, std::vector<Plotted>> pixels;
    static void note(void* context, int curve, Pixel p, int colour)
    {
        static_cast<ColoursByCurve*>(context)->pixels[curve].push_back({p.column, p.row, colour});
    }
};

struct Specks {
    int count = 0;
    std::string first;  // the first found, described
};

// Specks of one side's colour along the curves: in a stretch of a curve's pixels, each next
// to the one plotted before it, a run of at most `most` pixels of one colour beside the
// other colour, between two runs of it or at the stretch's end.
Specks specks_in(const ColoursByCurve& drawn, std::size_t most)
{
    Specks specks;
    for (const auto& [curve, pixels] : drawn.pixels) {
        // The runs of one colour, each ended by a change of colour or of stretch.
        struct Run {
            std::size_t first, length;
            bool stretch_starts;  // the run begins a stretch
        };
        std::vector<Run> runs;
        std::set<std::pair<int, int>> plotted;  // a pixel plotted again (by both horizons'
        std::size_t last = 0;                   // passes) is left out: the one before it
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            if (!plotted.insert({pixels[i].column, pixels[i].row}).second) continue;
            const bool next_to = !runs.empty() &&
                                 std::abs(pixels[i].column - pixels[last].column) <= 1 &&
                                 std::abs(pixels[i].row - pixels[last].row) <= 1;
            if (next_to && pixels[i].colour == pixels[last].colour) {
                ++runs.back().length;
            } else {
                runs.push_back({i, 1, !next_to});
            }
            last = i;
        }
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const bool after_other = !runs[r].stretch_starts;
            const bool before_other = r + 1 < runs.size() && !runs[r + 1].stretch_starts;
            if (runs[r].length > most || !(after_other || before_other)) continue;
            if (specks.count++ > 0) continue;
            const auto& at = pixels[runs[r].first];
            specks.first = "curve " + std::to_string(curve) + ": " +
                           std::to_string(runs[r].length) + " pixels of colour " +
                           std::to_string(at.colour) + " from (" + std::to_string(at.column) +
                           ", " + std::to_string(at.row) + ")";
        }
    }
    return specks;
}

// The same in a vector picture's pieces, which come curve by curve, each curve's top pieces
// along it, then its underside's: a piece of one colour at most `most` pixels long that goes
// on from the end of the piece before it in another colour, or into the piece after it.
Specks specks_in(const VectorPicture& picture, double most)
{
    constexpr double touching = 0.5;  // pixels between a piece's end and the next one's start
    const auto length = [](const std::vector<VectorPoint>& points) {
        double sum = 0.0;
        for (std::size_t i = 1; i < points.size(); ++i)
            sum += std::hypot(double(points[i].x) - points[i - 1].x,
                              double(points[i].y) - points[i - 1].y);
        return sum;
    };
    // Whether piece j goes on into piece k in another colour.
    const auto goes_on = [&](std::size_t j, std::size_t k) {
        const VectorItem &a = picture.items[j], &b = picture.items[k];
        if (b.kind != VectorItem::Kind::polyline || a.colour == b.colour) return false;
        const VectorPoint end = a.points.back(), start = b.points.front();
        return std::hypot(double(end.x) - start.x, double(end.y) - start.y) <= touching;
    };
    Specks specks;
    for (std::size_t i = 0; i < picture.items.size(); ++i) {
        const VectorItem& piece = picture.items[i];
        if (piece.kind != VectorItem::Kind::polyline || length(piece.points) > most) continue;
        const bool beside_other =
            (i > 0 && goes_on(i - 1, i)) || (i + 1 < picture.items.size() && goes_on(i, i + 1));
        if (!beside_other || specks.count++ > 0) continue;
        const VectorPoint at = piece.points.front();
        specks.first = "a piece of colour " + std::to_string(piece.colour) + " from (" +
                       std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
    }
    return specks;
}

// Eggcrate's bumps, sinking away from the middle: crests all over, from any side, with
// none at the rectangle's sides.
double sinking_eggcrate(double x, double y)
{
    return eggcrate(x, y) * std::exp(-(x * x + y * y) / 8);
}

}  // namespace

// Where the side seen flips at a crest, the curve that peeks over it keeps the side of the
// slope beside it: no run of a few pixels in the other side's colour along a curve, at the
// end of a stretch where it dips out of sight or within one, with lines and meshes, from
// above and below. (Points showing past a fold, just behind the crest in front, were drawn
// by their own side, the far one: short tails of it along every crest.)
TEST(JoinedCurves, NoSpecksOfTheFarSideAlongACrest)
{
    constexpr std::size_t speck_pixels = 3;  // at most: longer runs are stretches of a side
    SurfaceSettings few_curves;              // 41 curves of 641 points, as surface -n 40 has
    few_curves.curve_count = 40.0f;
    few_curves.sample_step = 0.015625f;
    struct Case {
        const Named& surface;
        SurfaceSettings settings;
        Vec3 side;
    };
    const Named sinking{"sinking eggcrate", sinking_eggcrate};
    const Case cases[] = {
        {sinking, few_curves, sides[0]},           {sinking, few_curves, sides[1]},
        {sinking, few_curves, sides[2]},           {sinking, few_curves, sides[3]},
        {sinking, hundred_by_hundred(), sides[1]}, {surfaces[3], hundred_by_hundred(), sides[0]},
        {surfaces[1], few_curves, sides[1]},
    };
    for (const Case& c : cases)
        for (const bool mesh : {false, true}) {
            Height f = c.surface.f;
            KeptSurface kept({fill, &f}, c.settings);
            open_test_screen();
            set_fitted_view(kept, c.side);
            ColoursByCurve drawn;
            const DrawnHook hook{ColoursByCurve::note, &drawn};
            kept.draw({top, under, false}, {true, true, mesh}, &hook);
            VectorPicture pieces;
            set_vector_record(&pieces);
            kept.draw({top, under, false}, {true, true, mesh});
            set_vector_record(nullptr);
            closegraph();
            const std::string what = std::string(c.surface.name) + (mesh ? " as a mesh" : "") +
                                     " from " + side_text(c.side) + ", " +
                                     std::to_string(int(c.settings.curve_count) + 1) + " curves";
            const Specks in_pixels = specks_in(drawn, speck_pixels);
            EXPECT_EQ(in_pixels.count, 0) << what << ": expected no specks in the pixels, got "
                                          << in_pixels.count << "; " << in_pixels.first;
            const Specks in_pieces = specks_in(pieces, double(speck_pixels));
            EXPECT_EQ(in_pieces.count, 0) << what << ": expected no specks in the pieces, got "
                                          << in_pieces.count << "; " << in_pieces.first;
        }
}

namespace {

// A hill with a hole where it is not defined, and a crest the clip cuts off: gaps in the
// curves, and curves that start and end inside the picture.
double holed_hill(double x, double y)
{
    if (x * x + (y - 1) * (y - 1) < 2.0) return std::numeric_limits<double>::quiet_NaN();
    return hill(x, y);
}

struct Drawn {
    PixelMap pixels;
    std::vector<bool> covered;  // by the horizons, column after column
};

Drawn drawn_with(int workers, Height f, const SurfaceSettings& settings, Vec3 dir, DrawRules rules,
                 bool clipped, int screen_width)
{
    set_drawing_workers(workers);
    KeptSurface kept({fill, &f}, settings);
    constexpr float none = std::numeric_limits<float>::infinity();
    if (clipped) kept.set_heights_drawn(0.0f, 1.0f, -none, 2.0f);
    set_screen_size(screen_width, height);
    open_test_screen();
    set_fitted_view(kept, dir);
    kept.draw({top, under, false}, rules);
    Drawn d{drawn_pixels(), {}};
    for (int x = 0; x < screen_width; ++x)
        for (int y = 0; y < height; ++y) d.covered.push_back(kept.covers(x, y));
    closegraph();
    set_screen_size(width, height);
    set_drawing_workers(-1);
    return d;
}

}  // namespace

// Lines and meshes passed in strips of columns side by side, with workers: the very pixels
// and horizons of one pass over all the columns, whatever the samples (long steep lines
// across many strips, short ones within one), gaps and clips, sides, and a screen whose
// width is no whole number of strips.
TEST(JoinedCurves, SideBySideAsInOnePass)
{
    if (usable_cores() < 2) GTEST_SKIP() << "one processor: every drawing is one pass";
    SurfaceSettings few;  // 13 curves of 9 points
    few.curve_count = 12.0f;
    few.sample_step = 1.25f;
    SurfaceSettings many;  // 41 curves of 401 points
    many.curve_count = 40.0f;
    many.sample_step = 0.025f;
    struct Case {
        const char* what;
        Height f;
        SurfaceSettings settings;
        bool clipped;
        int screen_width;
    };
    const Case cases[] = {
        {"eggcrate, few samples", eggcrate, few, false, width},
        {"eggcrate, 100 x 100", eggcrate, hundred_by_hundred(), false, width},
        {"saddle, many samples", saddle, many, false, width},
        {"holed hill, clipped, 100 x 100", holed_hill, hundred_by_hundred(), true, width},
        {"holed hill, few samples, 601 wide", holed_hill, few, true, 601},
    };
    const DrawRules rules[] = {{true, false, false}, {true, true, false}, {true, true, true}};
    for (const Case& c : cases)
        for (const Vec3& dir : sides)
            for (const DrawRules& r : rules) {
                const Drawn want =
                    drawn_with(0, c.f, c.settings, dir, r, c.clipped, c.screen_width);
                for (const int workers : {1, 3, max_workers}) {
                    SCOPED_TRACE(std::string(c.what) + " from " + side_text(dir) +
                                 (r.mesh        ? ", mesh"
                                  : r.side_seen ? ", lines by side"
                                                : ", lines") +
                                 ", " + std::to_string(workers) + " workers");
                    const Drawn got =
                        drawn_with(workers, c.f, c.settings, dir, r, c.clipped, c.screen_width);
                    EXPECT_TRUE(got.pixels == want.pixels)
                        << describe_difference(want.pixels, got.pixels);
                    EXPECT_TRUE(got.covered == want.covered) << "the horizons differ";
                }
            }
}
