// Heights kept per family of curves, drawn from any side by the floating horizon.
#include "kept_surface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "gfx/graphics.h"
#include "gfx/vector.h"
#include "render/fine_horizons.h"
#include "render/workers.h"

namespace {

constexpr int sample_block = 1024;  // points handed to the height source at once

constexpr std::int16_t horizon_none_above = 9999;   // upper horizon of a column nothing reached
constexpr std::int16_t horizon_none_below = -9999;  // lower horizon of a column nothing reached

constexpr double fit_shrink = 0.999999;  // a fit that overruns by rounding tries this much less

// Visits u = umax, then u = float(double(u) - (double(umax) - umin) / curve_count) while
// u > umin, then exactly umin. Stops early with false when there would be more than `limit`
// values or u stops falling.
template <class Visit>
bool each_curve(float umin, float umax, float curve_count, std::int64_t limit, Visit visit)
{
    if (!(curve_count > 0.0f)) return false;
    std::int64_t visited = 0;
    float u = umax;
    while (u > umin) {
        if (visited + 2 > limit) return false;  // room for this one and the one at umin
        visit(u);
        ++visited;
        const float next = float(double(u) - (double(umax) - umin) / curve_count);
        if (!(next < u)) return false;
        u = next;
    }
    if (visited + 1 > limit) return false;
    visit(umin);
    return true;
}

// Visits v = vmin, v = v + step while v < vmax, then exactly vmax; false as each_curve.
template <class Visit>
bool each_point(float vmin, float vmax, float step, std::int64_t limit, Visit visit)
{
    if (!(step > 0.0f)) return false;
    std::int64_t visited = 0;
    for (float v = vmin; v < vmax;) {
        if (visited + 2 > limit) return false;  // room for this one and the one at vmax
        visit(v);
        ++visited;
        const float next = v + step;
        if (!(next > v)) return false;
        v = next;
    }
    if (visited + 1 > limit) return false;
    visit(vmax);
    return true;
}

struct Ranges {
    float umin, umax;  // the curves' parameter
    float vmin, vmax;  // the parameter along a curve
};

Ranges ranges_of(const SurfaceSettings& s, Family family)
{
    if (family == Family::constant_x) return {s.x_min, s.x_max, s.y_min, s.y_max};
    return {s.y_min, s.y_max, s.x_min, s.x_max};
}

// Whether a height is finite, read from its bits: no comparison of a NaN, which would raise
// the invalid-operation exception (and fault where that traps).
bool finite(float z)
{
    constexpr std::uint32_t exponent = 0x7f800000u;  // all ones: infinite or NaN
    return (std::bit_cast<std::uint32_t>(z) & exponent) != exponent;
}

// What one curve's heights hold.
struct CurveSummary {
    PointCounts counts;
    float lowest = std::numeric_limits<float>::infinity();    // of the finite heights
    float highest = -std::numeric_limits<float>::infinity();  // of the finite heights
};

// Fills z with the heights along one curve at parameter u; touches nothing else, so that
// curves can be sampled side by side.
CurveSummary sample_curve(const HeightSource& source, Family family, float u,
                          const std::vector<float>& along, float* z)
{
    float fixed[sample_block];
    std::fill(fixed, fixed + sample_block, u);
    CurveSummary summary;
    const int count = int(along.size());
    for (int first = 0; first < count; first += sample_block) {
        const int n = std::min(sample_block, count - first);
        const float* v = along.data() + first;
        if (family == Family::constant_x) {
            source.fill(source.context, n, fixed, v, z + first);
        } else {
            source.fill(source.context, n, v, fixed, z + first);
        }
    }
    for (int i = 0; i < count; ++i) {
        if (!finite(z[i])) {
            ++summary.counts.skipped;
            continue;
        }
        ++summary.counts.finite;
        summary.lowest = std::min(summary.lowest, z[i]);
        summary.highest = std::max(summary.highest, z[i]);
    }
    return summary;
}

}  // namespace

CurveOrder curve_order(const Vec3& view_dir)
{
    if (std::fabs(view_dir.x) >= std::fabs(view_dir.y))
        return {Family::constant_x, view_dir.x < 0.0f};
    return {Family::constant_y, view_dir.y < 0.0f};
}

FamilySize family_size(const SurfaceSettings& settings, Family family, std::int64_t limit)
{
    const Ranges r = ranges_of(settings, family);
    FamilySize size;
    const bool curves_end =
        each_curve(r.umin, r.umax, settings.curve_count, limit, [&](float) { ++size.curves; });
    const bool points_end = each_point(r.vmin, r.vmax, settings.sample_step, limit,
                                       [&](float) { ++size.points_per_curve; });
    if (!curves_end || !points_end) return {};
    return size;
}

KeptSurface::KeptSurface(HeightSource source, const SurfaceSettings& settings)
    : source_(source), settings_(settings)
{
    upper_.fill(horizon_none_above);  // nothing covered before the first draw
    lower_.fill(horizon_none_below);
}

KeptSurface::Kept& KeptSurface::kept(Family family)
{
    Kept& k = families_[family == Family::constant_x ? 0 : 1];
    if (k.sampled) return k;
    k.sampled = true;
    const FamilySize size = family_size(settings_, family, kept_point_limit);
    if (size.curves == 0 || size.points_per_curve > kept_point_limit / size.curves) return k;

    const Ranges r = ranges_of(settings_, family);
    k.u.reserve(std::size_t(size.curves));
    k.v.reserve(std::size_t(size.points_per_curve));
    each_curve(r.umin, r.umax, settings_.curve_count, kept_point_limit,
               [&](float u) { k.u.push_back(u); });
    each_point(r.vmin, r.vmax, settings_.sample_step, kept_point_limit,
               [&](float v) { k.v.push_back(v); });
    k.z.resize(k.u.size() * k.v.size());

    // Curves are sampled side by side on the drawing's workers, each into its own rows.
    struct Sampling {
        const HeightSource& source;
        Family family;
        Kept& k;
        std::vector<CurveSummary> summaries;  // one a curve
    } job{source_, family, k, std::vector<CurveSummary>(k.u.size())};
    const auto sample_one = [](void* context, int c) {
        Sampling& j = *static_cast<Sampling*>(context);
        const std::size_t row = std::size_t(c) * j.k.v.size();
        j.summaries[std::size_t(c)] =
            sample_curve(j.source, j.family, j.k.u[std::size_t(c)], j.k.v, &j.k.z[row]);
    };
    for_each_block(drawing_workers(), int(k.u.size()), sample_one, &job);

    for (const CurveSummary& s : job.summaries) {
        k.counts.finite += s.counts.finite;
        k.counts.skipped += s.counts.skipped;
    }
    apply_heights(k);
    return k;
}

void KeptSurface::apply_heights(Kept& k)
{
    // Heights that cannot be projected are marked and held as 0 in `scaled`, so that no
    // projection ever meets them.
    const SurfaceSettings& s = settings_;
    const double z_scale = s.z_scale, z_offset = s.z_offset;
    const auto drawn = [&](float z) { return float((double(z) - z_offset) * z_scale); };
    const auto unusable = [&](float z) {
        return !finite(z) || !(z >= s.clip_min && z <= s.clip_max) ||
               !(std::fabs((double(z) - z_offset) * z_scale) <= std::numeric_limits<float>::max());
    };
    k.usable.clear();
    k.scaled.clear();
    k.counts.clipped = 0;
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -lowest;
    const bool identity = z_scale == 1.0 && z_offset == 0.0;
    if (std::any_of(k.z.begin(), k.z.end(), unusable) || !identity) {
        k.usable.assign(k.z.size(), 1);
        k.scaled.resize(k.z.size());
        for (std::size_t i = 0; i < k.z.size(); ++i) {
            const float z = k.z[i];
            k.usable[i] = !unusable(z);
            k.scaled[i] = k.usable[i] ? drawn(z) : 0.0f;
            if (finite(z) && !(z >= s.clip_min && z <= s.clip_max)) ++k.counts.clipped;
        }
    }
    for (std::size_t i = 0; i < k.z.size(); ++i) {
        if (!k.usable.empty() ? !k.usable[i] : !finite(k.z[i])) continue;
        lowest = std::min(lowest, k.z[i]);
        highest = std::max(highest, k.z[i]);
    }
    k.lowest = lowest <= highest ? lowest : 0.0f;
    k.highest = lowest <= highest ? highest : 0.0f;
}

std::vector<float> KeptSurface::finite_heights(Family family, std::size_t every)
{
    const Kept& k = kept(family);
    std::vector<float> heights;
    for (std::size_t i = 0; i < k.z.size(); i += std::max<std::size_t>(every, 1))
        if (finite(k.z[i])) heights.push_back(k.z[i]);
    return heights;
}

void KeptSurface::set_heights_drawn(float offset, float scale, float clip_min, float clip_max)
{
    settings_.z_offset = offset;
    settings_.z_scale = scale;
    settings_.clip_min = clip_min;
    settings_.clip_max = clip_max;
    for (Kept& k : families_)
        if (k.sampled) apply_heights(k);
}

void KeptSurface::sample(Family family)
{
    kept(family);
}

PointCounts KeptSurface::counts(Family family)
{
    return kept(family).counts;
}

HeightBounds KeptSurface::height_bounds(Family family)
{
    const Kept& k = kept(family);
    return {k.lowest, k.highest};
}

namespace {

// Colours of the top side by height: band boundaries spread evenly over the heights' range.
struct TopColour {
    int plain;        // the top colour when not by height
    bool by_height;   // bands instead of plain
    double lowest;    // height of the lowest band's bottom
    double per_band;  // bands per unit of height
    int colour(float z) const
    {
        if (!by_height) return plain;
        const int band = int((double(z) - lowest) * per_band);
        return height_band_colours[std::clamp(band, 0, height_band_count - 1)];
    }
};

// The recorded picture's pieces as polylines of its own.
class RecordPieces final : public PieceSink {
public:
    explicit RecordPieces(VectorPicture& record) : record_(record) {}
    void piece(int colour, const std::vector<VectorPoint>& points) override
    {
        record_.items.push_back({VectorItem::Kind::polyline, shown_colour(colour), points, {}});
    }

private:
    VectorPicture& record_;
};

}  // namespace

void KeptSurface::draw_pieces(const SurfaceColours& colours, VectorPicture& record)
{
    const CurveOrder order = curve_order(view_state.view_dir);
    const Family family = order.family;
    const Kept& k = kept(family);
    const double span = double(k.highest) - k.lowest;
    const double per_band = span > 0.0 ? height_band_count / span : 0.0;
    const TopColour top{colours.top, colours.top_by_height, k.lowest, per_band};
    const TopColour under{colours.under, colours.under_by_height, k.lowest, per_band};
    FineHorizons horizons(getmaxx() + 1, vector_sub_columns, vector_tolerance);
    RecordPieces sink(record);
    const std::size_t curves = k.u.size(), points = k.v.size();
    std::vector<VectorPoint> at(points);
    std::vector<int> top_colour(points), under_colour(points);
    const bool constant_x = family == Family::constant_x;
    for (std::size_t i = 0; i < curves; ++i) {
        const std::size_t curve = order.reversed ? curves - 1 - i : i;
        const float* heights = k.z.data() + curve * points;  // as sampled, for the bands
        const float* drawn = scaled_heights(k, curve);
        const std::uint8_t* usable = k.usable.empty() ? nullptr : k.usable.data() + curve * points;
        const float u = k.u[curve];
        for (std::size_t j = 0; j < points; ++j) {
            top_colour[j] = top.colour(heights[j]);
            under_colour[j] = under.colour(heights[j]);
            at[j] = {std::numeric_limits<float>::quiet_NaN(), 0.0f};
            if (usable && !usable[j]) continue;
            float h = 0.0f, v = 0.0f;
            if (constant_x) project_point(u, k.v[j], drawn[j], h, v);
            else project_point(k.v[j], u, drawn[j], h, v);
            const PicturePosition p = picture_position(h, v);
            if (std::isfinite(p.column) && std::isfinite(p.row))
                at[j] = {float(p.column), float(p.row)};
        }
        horizons.curve(points, at.data(), top_colour.data(), under_colour.data(), sink);
    }
}

void KeptSurface::draw(const SurfaceColours& colours)
{
    VectorPicture* record = vector_record();
    if (record) {
        {
            const VectorRecordPause pixels_alone;
            draw(colours);
        }
        draw_pieces(colours, *record);
        return;
    }
    const CurveOrder order = curve_order(view_state.view_dir);
    const Family family = order.family;
    const Kept& k = kept(family);
    const int last = std::min(getmaxx(), max_screen_width - 1);
    for (int i = 0; i <= last; ++i) {
        upper_[std::size_t(i)] = horizon_none_above;
        lower_[std::size_t(i)] = horizon_none_below;
    }
    const double span = double(k.highest) - k.lowest;
    const double per_band = span > 0.0 ? height_band_count / span : 0.0;
    const TopColour top{colours.top, colours.top_by_height, k.lowest, per_band};
    const TopColour under{colours.under, colours.under_by_height, k.lowest, per_band};

    // Every curve located first, side by side on the drawing's workers; then the horizons,
    // curve by curve in order, on this thread alone.
    const std::size_t curves = k.u.size();
    const std::size_t points = k.v.size();
    if (at_.size() < k.z.size()) at_.resize(k.z.size());
    locator_.set_curves(family == Family::constant_x, int(points), k.v.data());
    struct Locating {
        const CurveLocator& locator;
        const Kept& k;
        Pixel* at;
    } job{locator_, k, at_.data()};
    const auto locate_curve = [](void* context, int c) {
        const Locating& j = *static_cast<const Locating*>(context);
        const std::size_t curve = std::size_t(c), length = j.k.v.size();
        Pixel* at = j.at + curve * length;
        j.locator.locate(j.k.u[curve], scaled_heights(j.k, curve), at);
        if (j.k.usable.empty()) return;
        const std::uint8_t* usable = j.k.usable.data() + curve * length;
        for (std::size_t p = 0; p < length; ++p)
            if (!usable[p]) at[p] = {off_screen, off_screen};
    };
    for_each_block(drawing_workers(), int(curves), locate_curve, &job);

    for (std::size_t i = 0; i < curves; ++i) {
        const std::size_t curve = order.reversed ? curves - 1 - i : i;
        const float* heights = k.z.data() + curve * points;  // as sampled, for the bands
        const Pixel* at = at_.data() + curve * points;
        for (std::size_t j = 0; j < points; ++j) {
            const Pixel p = at[j];
            if (p.column < 0 || p.column > last) continue;  // off the screen
            std::int16_t& upper = upper_[std::size_t(p.column)];
            std::int16_t& lower = lower_[std::size_t(p.column)];
            if (upper > p.row) {
                upper = p.row;
                putpixel(p.column, p.row, top.colour(heights[j]));
            }
            if (lower < p.row) {
                lower = p.row;
                putpixel(p.column, p.row, under.colour(heights[j]));
            }
        }
    }
}

bool KeptSurface::covers(int column, int row) const
{
    if (column < 0 || column >= max_screen_width || column > getmaxx()) return false;
    return upper_[std::size_t(column)] <= row && row <= lower_[std::size_t(column)];
}

const float* KeptSurface::scaled_heights(const Kept& k, std::size_t curve)
{
    const std::vector<float>& heights = k.scaled.empty() ? k.z : k.scaled;
    return heights.data() + curve * k.v.size();
}

Fit KeptSurface::fit(int width, int height, int axes_length)
{
    const Family family = curve_order(view_state.view_dir).family;
    const Kept& k = kept(family);
    if (k.counts.finite == 0) return {};

    // The plane coordinates' bounds.
    double h_low = std::numeric_limits<double>::infinity(), h_high = -h_low;
    double v_low = h_low, v_high = -h_low;
    auto include = [&](float h, float v) {
        if (!finite(h) || !finite(v)) return;  // behind the eye
        h_low = std::min(h_low, double(h));
        h_high = std::max(h_high, double(h));
        v_low = std::min(v_low, double(v));
        v_high = std::max(v_high, double(v));
    };
    const std::size_t points = k.v.size();
    std::vector<float> fixed(points), h(points), v(points);
    const float* xs = family == Family::constant_x ? fixed.data() : k.v.data();
    const float* ys = family == Family::constant_x ? k.v.data() : fixed.data();
    for (std::size_t c = 0; c < k.u.size(); ++c) {
        std::fill(fixed.begin(), fixed.end(), k.u[c]);
        project_points(int(points), xs, ys, scaled_heights(k, c), h.data(), v.data());
        const std::uint8_t* usable = k.usable.empty() ? nullptr : k.usable.data() + c * points;
        for (std::size_t j = 0; j < points; ++j)
            if (!usable || usable[j]) include(h[j], v[j]);
    }
    if (axes_length > 0) {
        const float end = float(axes_length);
        const Vec3 ends[] = {{0, 0, 0}, {end, 0, 0}, {0, end, 0}, {0, 0, end}};
        for (const Vec3& p : ends) {
            float ph = 0.0f, pv = 0.0f;
            project_point(p.x, p.y, p.z, ph, pv);
            include(ph, pv);
        }
    }
    if (!(h_low <= h_high)) return {};  // every point behind the eye

    // Pixels from margin to size - 1 - margin, one more kept back for the rounded centre.
    const int margin = std::max(1, int(std::lround(double(fit_margin) * std::min(width, height))));
    const double room_h = double(width - 1 - 2 * margin - 1);
    const double room_v = double(height - 1 - 2 * margin - 1);
    if (room_h <= 0.0 || room_v <= 0.0) return {};
    const double span_h = h_high - h_low;
    const double span_v = v_high - v_low;
    double scale = std::numeric_limits<double>::infinity();
    if (span_h > 0.0) scale = std::min(scale, room_h / span_h);
    if (span_v > 0.0) scale = std::min(scale, room_v / span_v);
    if (!std::isfinite(scale)) return {};  // everything on one spot
    scale = std::min(scale, double(std::numeric_limits<float>::max()));

    Fit fit;
    fit.ok = true;
    fit.scale = float(scale);
    for (;;) {
        const double s = fit.scale;
        fit.centre_x = float(std::round((width - 1) / 2.0 - s * (h_low + h_high) / 2.0));
        fit.centre_y = float(std::round((height - 1) / 2.0 + s * (v_low + v_high) / 2.0));
        // The screen mapping's own sums, truncated as it truncates.
        const double left = std::trunc(h_low * s + fit.centre_x);
        const double right = std::trunc(h_high * s + fit.centre_x);
        const double top_row = std::trunc(fit.centre_y - v_high * s);
        const double bottom_row = std::trunc(fit.centre_y - v_low * s);
        if (left >= margin && right <= width - 1 - margin && top_row >= margin &&
            bottom_row <= height - 1 - margin)
            return fit;
        fit.scale = float(double(fit.scale) * fit_shrink);
    }
}
