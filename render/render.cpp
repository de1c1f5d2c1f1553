// Drawing a surface once: curves sampled and located on the workers, then passed through the
// horizons in order.
#include "render.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "render/curve_pipeline.h"
#include "render/curves.h"
#include "render/horizon.h"
#include "render/plot.h"
#include "view/view.h"

namespace {

constexpr int batch_size = 64;  // points of a curve located together

// A parametric surface: every point's coordinates from the functions.
struct Parametric {
    coord_fn fx, fy, fz;
    std::vector<float> u, v;  // each curve's u in drawing order; v along every curve
    std::vector<Pixel> at;    // a window of curves' pixels, slot by slot
    Horizons horizons;
    int top, under;  // colours

    Pixel* slot(int s) { return at.data() + std::size_t(s) * v.size(); }

    void locate(int curve, int s)
    {
        const float cu = u[std::size_t(curve)];
        Pixel* out = slot(s);
        float x[batch_size], y[batch_size], z[batch_size];
        for (std::size_t first = 0; first < v.size(); first += batch_size) {
            const int n = int(std::min<std::size_t>(batch_size, v.size() - first));
            for (int i = 0; i < n; ++i) {
                const float cv = v[first + std::size_t(i)];
                z[i] = float(fz(cu, cv));
                y[i] = float(fy(cu, cv));
                x[i] = float(fx(cu, cv));
            }
            locate_points(n, x, y, z, out + first);
        }
    }

    void pass(int s)
    {
        const PlainPlotSink sink{top, under};
        horizons.pass(v.size(), slot(s), sink);
    }
};

// A height field sampled curve by curve as it is drawn.
struct Field {
    HeightSource source;
    Family family;
    bool reversed;
    SurfaceSettings settings;  // the heights drawn: scale, offset and clip
    FamilyValues values;
    CurveLocator locator;
    // Written before they are read, so left uninitialised: their pages are first touched
    // where the curves are located, on the workers.
    std::unique_ptr<float[]> z;  // a window of curves' heights as projected, slot by slot
    std::unique_ptr<std::uint8_t[]> shown;  // per point as z: 0 where the height is not usable
    std::unique_ptr<Pixel[]> at;            // a window of curves' pixels, slot by slot
    Horizons horizons;
    int top, under;  // colours

    std::size_t points() const { return values.v.size(); }
    std::size_t first(int s) const { return std::size_t(s) * points(); }

    void locate(int curve, int s)
    {
        const std::size_t c =
            reversed ? values.u.size() - 1 - std::size_t(curve) : std::size_t(curve);
        const float u = values.u[c];
        float* heights = z.get() + first(s);
        std::uint8_t* usable = shown.get() + first(s);
        fill_curve(source, family, u, values.v, heights);
        const std::size_t n = points();
        const bool all_usable = all_usable_heights(heights, n, settings);
        if (!all_usable) {
            for (std::size_t i = 0; i < n; ++i) {
                usable[i] = usable_height(heights[i], settings);
                if (!usable[i]) heights[i] = 0.0f;  // never projected
            }
        }
        if (settings.z_scale != 1.0f || settings.z_offset != 0.0f)
            for (std::size_t i = 0; i < n; ++i) heights[i] = drawn_height(heights[i], settings);
        Pixel* out = at.get() + first(s);
        locator.locate(u, heights, out);
        if (all_usable) return;
        for (std::size_t i = 0; i < n; ++i)
            if (!usable[i]) out[i] = {off_screen, off_screen};
    }

    void pass(int s)
    {
        const PlainPlotSink sink{top, under};
        horizons.pass(points(), at.get() + first(s), sink);
    }
};

template <class Drawing>
CurveStages stages_of(Drawing& d)
{
    return {[](void* context, int curve, int slot) {
                static_cast<Drawing*>(context)->locate(curve, slot);
            },
            [](void* context, int, int slot) { static_cast<Drawing*>(context)->pass(slot); }, &d};
}

}  // namespace

void draw_surface(coord_fn fx, coord_fn fy, coord_fn fz, float umin, float umax, float vmin,
                  float vmax, CurveSampling sampling, int top_colour, int bottom_colour)
{
    Parametric d{fx,
                 fy,
                 fz,
                 curve_values(umin, umax, sampling.curve_count),
                 point_values(vmin, vmax, sampling.sample_step),
                 {},
                 {},
                 top_colour,
                 bottom_colour};
    const int window = curve_window(d.v.size());
    d.at.resize(std::size_t(window) * d.v.size());
    d.horizons.reset(screen_columns());
    run_curves(int(d.u.size()), window, stages_of(d));
}

void draw_heights(HeightSource heights, const SurfaceSettings& settings, int top_colour,
                  int under_colour)
{
    const CurveOrder order = curve_order(view_state.view_dir);
    Field d{heights,
            order.family,
            order.reversed,
            settings,
            family_values(settings, order.family, kept_point_limit),
            {},
            {},
            {},
            {},
            {},
            top_colour,
            under_colour};
    const std::size_t points = d.points();
    const int window = curve_window(points);
    const std::size_t room = std::size_t(window) * points;
    d.z = std::make_unique_for_overwrite<float[]>(room);
    d.shown = std::make_unique_for_overwrite<std::uint8_t[]>(room);
    d.at = std::make_unique_for_overwrite<Pixel[]>(room);
    d.locator.set_curves(order.family == Family::constant_x, int(points), d.values.v.data());
    d.horizons.reset(screen_columns());
    run_curves(int(d.values.u.size()), window, stages_of(d));
}
