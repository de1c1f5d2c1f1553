// The floating-horizon renderer.
#include "render.h"

#include <cstdint>

#include "gfx/graphics.h"
#include "view/view.h"

namespace {

constexpr std::int16_t horizon_none_above = 9999;   // upper horizon of a column nothing reached
constexpr std::int16_t horizon_none_below = -9999;  // lower horizon of a column nothing reached

struct Horizons {
    std::int16_t upper[max_columns];  // smallest row plotted in this column; 9999: none yet
    std::int16_t lower[max_columns];  // largest row plotted in this column; -9999: none yet
    int last;                         // largest column in use
};

struct Surface {
    coord_fn fx, fy, fz;
    int top_colour, bottom_colour;
};

// Plots the surface point at (u, v) afresh: coordinates z, y, x evaluated in that order.
void plot_sample(const Surface& s, float u, float v, int colour)
{
    const float z = float(s.fz(u, v));
    const float y = float(s.fy(u, v));
    const float x = float(s.fx(u, v));
    plot_point(x, y, z, colour);
}

// The horizon tests for one located point; a point drawn is plotted afresh.
void test_point(const Surface& s, Horizons& hz, float u, float v, Pixel p)
{
    if (p.column < 0 || p.column > hz.last) return;  // off the screen: neither drawn nor recorded
    if (hz.upper[p.column] > p.row) {
        hz.upper[p.column] = p.row;
        plot_sample(s, u, v, s.top_colour);
    }
    if (hz.lower[p.column] < p.row) {
        hz.lower[p.column] = p.row;
        plot_sample(s, u, v, s.bottom_colour);
    }
}

constexpr int batch_size = 64;  // points of a curve located together

// Consecutive points of one curve, located before their horizon tests. Each stage runs
// over the whole batch, so that the work of neighbouring points overlaps in the CPU; the
// pixels and the order of the tests and plots are those of visiting point by point.
struct Batch {
    int count;
    float v[batch_size];                                // the parameter of each point
    float x[batch_size], y[batch_size], z[batch_size];  // its world coordinates
    Pixel at[batch_size];                               // where it lands
};

void visit_batch(const Surface& s, Horizons& hz, float u, Batch& b)
{
    for (int i = 0; i < b.count; ++i) {
        b.z[i] = float(s.fz(u, b.v[i]));
        b.y[i] = float(s.fy(u, b.v[i]));
        b.x[i] = float(s.fx(u, b.v[i]));
    }
    locate_points(b.count, b.x, b.y, b.z, b.at);
    for (int i = 0; i < b.count; ++i) test_point(s, hz, u, b.v[i], b.at[i]);
}

// One curve of constant u: v steps from vmin while below vmax, then exactly vmax.
void draw_curve(const Surface& s, Horizons& hz, float u, float vmin, float vmax)
{
    const float step = view_state.sample_step;
    Batch b;
    b.count = 0;
    for (float v = vmin; v < vmax; v = v + step) {
        b.v[b.count++] = v;
        if (b.count == batch_size) {
            visit_batch(s, hz, u, b);
            b.count = 0;
        }
    }
    b.v[b.count++] = vmax;
    visit_batch(s, hz, u, b);
}

}  // namespace

void draw_surface(coord_fn fx, coord_fn fy, coord_fn fz, float umin, float umax, float vmin,
                  float vmax, int top_colour, int bottom_colour)
{
    const Surface s{fx, fy, fz, top_colour, bottom_colour};
    Horizons hz;
    hz.last = getmaxx();
    for (int i = 0; i <= hz.last; ++i) {
        hz.upper[i] = horizon_none_above;
        hz.lower[i] = horizon_none_below;
    }
    float u = umax;
    while (u > umin) {
        draw_curve(s, hz, u, vmin, vmax);
        u = float(double(u) - (double(umax) - umin) / view_state.curve_count);
    }
    draw_curve(s, hz, umin, vmin, vmax);  // the last curve lies exactly at umin
}
