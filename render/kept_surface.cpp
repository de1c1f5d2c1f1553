// Heights kept per family of curves, drawn from any side by the floating horizon.
#include "kept_surface.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#include "gfx/graphics.h"
#include "gfx/vector.h"
#include "render/column_runs.h"
#include "render/column_strips.h"
#include "render/curve_pipeline.h"
#include "render/fine_horizons.h"
#include "render/plot.h"
#include "render/workers.h"
#include "view/wide_lanes.h"

namespace {

// Columns a strip: the pixels of a cache line of the picture's rows, which no two threads
// then write, and more strips than threads, those with more to do shared out.
constexpr int strip_columns = 64;
// Pixels beside a strip of smooth lines whose steps it takes too: more than the one pixel
// a line's sample reaches across and the simplified pieces' stray, so that its own columns
// are drawn as from the whole picture's pieces.
constexpr int smooth_reach = 2;
constexpr std::size_t smooth_window_points = std::size_t{1} << 17;  // placed at once, at most
constexpr double fit_shrink = 0.999999;  // a fit that overruns by rounding tries this much less
// Points of a curve whose heights as projected are worked out at once, where they are not
// the kept heights themselves: a multiple of the locator's 4.
constexpr std::size_t drawn_block = 1024;

}  // namespace

// A family sampled on a pool thread: the thread that claims it first samples it, the pool
// thread or, when it needs the family before any thread has begun, the drawing thread.
struct KeptSurface::Behind {
    KeptSurface* surface;
    Family family;
    std::vector<CurveSummary> summaries;  // one a curve, once sampled
    std::atomic<bool> stop{false};        // set: the pool thread ends at its next curve
    std::mutex lock;
    std::condition_variable ended;
    bool claimed = false;  // under lock: a thread has taken the sampling
    bool done = false;     // under lock: the pool thread has ended it
    bool sampled = false;  // under lock: and sampled the whole family

    static void run(void* context);  // the pool thread's job
};

void KeptSurface::Behind::run(void* context)
{
    Behind& b = *static_cast<Behind*>(context);
    {
        const std::lock_guard<std::mutex> hold(b.lock);
        if (b.claimed) return;
        b.claimed = true;
    }
    bool whole = false;
    try {
        Kept& k = b.surface->families_[b.family == Family::constant_x ? 0 : 1];
        whole = b.surface->fill_family(k, b.family, 0, &b, b.summaries);
    } catch (const std::bad_alloc&) {  // sampled again where it is needed, and said there
    }
    {
        const std::lock_guard<std::mutex> hold(b.lock);
        b.done = true;
        b.sampled = whole;
    }
    b.ended.notify_all();
}

KeptSurface::KeptSurface(HeightSource source, const SurfaceSettings& settings)
    : source_(source), settings_(settings)
{}

KeptSurface::~KeptSurface()
{
    if (behind_) behind_->stop.store(true, std::memory_order_relaxed);
    settle_behind(false);
}

void KeptSurface::sample_in_background(Family family)
{
    if (behind_ || families_[family == Family::constant_x ? 0 : 1].sampled) return;
    auto behind = std::make_shared<Behind>();
    behind->surface = this;
    behind->family = family;
    behind_ = behind;
    start_workers(1, behind, &Behind::run, behind.get());
}

void KeptSurface::settle_behind(bool keep)
{
    if (!behind_) return;
    const std::shared_ptr<Behind> b = std::exchange(behind_, nullptr);  // none left behind
    Kept& k = families_[b->family == Family::constant_x ? 0 : 1];
    std::unique_lock<std::mutex> hold(b->lock);
    if (!b->claimed) {
        b->claimed = true;  // no thread has begun: nothing was sampled
        return;
    }
    b->ended.wait(hold, [&] { return b->done; });
    if (keep && b->sampled) {
        keep_family(k, b->summaries);
    } else {
        k = Kept{};
    }
}

void KeptSurface::make_room(Kept& k, Family family, std::vector<CurveSummary>& summaries,
                            bool keeping) const
{
    FamilyValues values = family_values(settings_, family, kept_point_limit);
    k.u = std::move(values.u);
    k.v = std::move(values.v);
    k.z.clear();
    k.z.resize(keeping ? k.u.size() * k.v.size() : 0);
    k.heights_kept = keeping;
    summaries.assign(k.u.size(), CurveSummary{});
}

bool KeptSurface::fill_family(Kept& k, Family family, int workers, const Behind* stop,
                              std::vector<CurveSummary>& summaries) const
{
    make_room(k, family, summaries, true);

    // Curves are sampled side by side, each into its own rows.
    struct Sampling {
        const HeightSource& source;
        Family family;
        Kept& k;
        std::vector<CurveSummary>& summaries;
        const Behind* stop;
    } job{source_, family, k, summaries, stop};
    const auto sample_one = [](void* context, int c) {
        Sampling& j = *static_cast<Sampling*>(context);
        if (j.stop && j.stop->stop.load(std::memory_order_relaxed)) return;
        const std::size_t row = std::size_t(c) * j.k.v.size();
        j.summaries[std::size_t(c)] =
            sample_curve(j.source, j.family, j.k.u[std::size_t(c)], j.k.v, &j.k.z[row]);
    };
    for_each_block(workers, int(k.u.size()), sample_one, &job);
    return !stop || !stop->stop.load(std::memory_order_relaxed);
}

void KeptSurface::keep_family(Kept& k, const std::vector<CurveSummary>& summaries)
{
    k.counts = {};
    k.finite_lowest = std::numeric_limits<float>::infinity();
    k.finite_highest = -k.finite_lowest;
    for (const CurveSummary& s : summaries) {
        k.counts.finite += s.counts.finite;
        k.counts.skipped += s.counts.skipped;
        k.finite_lowest = std::min(k.finite_lowest, s.lowest);
        k.finite_highest = std::max(k.finite_highest, s.highest);
    }
    apply_heights(k);
    k.sampled = true;
}

KeptSurface::Kept& KeptSurface::kept(Family family)
{
    Kept& k = families_[family == Family::constant_x ? 0 : 1];
    if (behind_ && behind_->family == family) settle_behind(true);
    if (k.sampled && k.heights_kept) return k;
    std::vector<CurveSummary> summaries;
    fill_family(k, family, drawing_workers(), nullptr, summaries);
    keep_family(k, summaries);
    return k;
}

void KeptSurface::apply_heights(Kept& k)
{
    // Nothing is held per point: the heights as projected, and whether a point is drawn at
    // all, are worked out again from z where a curve is located.
    const SurfaceSettings& s = settings_;
    k.as_sampled = double(s.z_scale) == 1.0 && double(s.z_offset) == 0.0;
    k.counts.clipped = 0;
    float lowest = k.finite_lowest, highest = k.finite_highest;
    if (k.as_sampled && s.clip_min <= lowest && highest <= s.clip_max) {
        // Every finite height drawn as sampled: the sampling's own range, no pass over them.
        k.all_usable = k.counts.skipped == 0;
    } else {
        k.all_usable = true;
        lowest = std::numeric_limits<float>::infinity();
        highest = -lowest;
        for (const float z : k.z) {
            if (!usable_height(z, s)) {
                k.all_usable = false;
                if (finite_height(z) && !(z >= s.clip_min && z <= s.clip_max)) ++k.counts.clipped;
                continue;
            }
            lowest = std::min(lowest, z);
            highest = std::max(highest, z);
        }
    }
    k.lowest = lowest <= highest ? lowest : 0.0f;
    k.highest = lowest <= highest ? highest : 0.0f;
}

bool KeptSurface::usable(const Kept& k, std::size_t i) const
{
    return k.all_usable || usable_height(k.z[i], settings_);
}

float KeptSurface::height_drawn(const Kept& k, std::size_t i) const
{
    const float z = k.z[i];
    if (!usable(k, i)) return 0.0f;
    return k.as_sampled ? z : drawn_height(z, settings_);
}

const float* KeptSurface::heights_drawn(const Kept& k, std::size_t curve, float* room) const
{
    const std::size_t points = k.v.size(), row = curve * points;
    if (k.projected_as_kept()) return k.z.data() + row;
    for (std::size_t p = 0; p < points; ++p) room[p] = height_drawn(k, row + p);
    return room;
}

void KeptSurface::locate_curve(const Kept& k, const CurveLocator& locator, std::size_t curve,
                               const float* z, Pixel* at, bool all_usable) const
{
    const float u = k.u[curve];
    const std::size_t points = k.v.size();
    if (k.as_sampled && all_usable) {
        locator.locate(u, z, at);
        return;
    }
    const SurfaceSettings drawn = settings_;  // held here, where the heights cannot reach it
    const auto usable_here = [&](float h) { return all_usable || usable_height(h, drawn); };
    for (std::size_t first = 0; first < points; first += drawn_block) {
        const std::size_t n = std::min(drawn_block, points - first);
        float heights[drawn_block];
        if (all_usable) {  // and not as sampled: every one projected
            for (std::size_t p = 0; p < n; ++p) heights[p] = drawn_height(z[first + p], drawn);
        } else {
            for (std::size_t p = 0; p < n; ++p) {  // as height_drawn
                const float h = z[first + p];
                heights[p] = !usable_here(h) ? 0.0f : k.as_sampled ? h : drawn_height(h, drawn);
            }
        }
        locator.locate(u, heights, at + first, int(first), int(n));
    }
    if (all_usable) return;
    for (std::size_t p = 0; p < points; ++p)
        if (!usable_here(z[p])) at[p] = {off_screen, off_screen};
}

std::vector<float> KeptSurface::finite_heights(Family family, std::size_t every)
{
    const Kept& k = kept(family);
    std::vector<float> heights;
    for (std::size_t i = 0; i < k.z.size(); i += std::max<std::size_t>(every, 1))
        if (finite_height(k.z[i])) heights.push_back(k.z[i]);
    return heights;
}

void KeptSurface::set_heights_drawn(float offset, float scale, float clip_min, float clip_max)
{
    settle_behind(true);  // its heights are then drawn so too
    settings_.z_offset = offset;
    settings_.z_scale = scale;
    settings_.clip_min = clip_min;
    settings_.clip_max = clip_max;
    for (Kept& k : families_) {
        if (!k.heights_kept) k = Kept{};  // sampled again where it is needed
        if (k.sampled) apply_heights(k);
    }
}

void KeptSurface::draw_once()
{
    drawn_once_ = true;
}

void KeptSurface::sample(Family family)
{
    kept(family);
}

const KeptSurface::Kept& KeptSurface::summarised(Family family)
{
    const Kept& k = families_[family == Family::constant_x ? 0 : 1];
    if (k.sampled && !(behind_ && behind_->family == family)) return k;
    return kept(family);
}

PointCounts KeptSurface::counts(Family family)
{
    return summarised(family).counts;
}

HeightBounds KeptSurface::height_bounds(Family family)
{
    const Kept& k = summarised(family);
    return {k.lowest, k.highest};
}

namespace {

// The way a curve of `count` points located at `at` runs across the screen from its point p
// (drawn) to p + 1: the sign of its columns' step, 0 within one column or into a gap.
[[gnu::always_inline]] inline int step_way(const Pixel* at, std::size_t count, std::size_t p)
{
    if (p + 1 >= count || at[p + 1].column == off_screen) return 0;
    return (at[p + 1].column > at[p].column) - (at[p + 1].column < at[p].column);
}

// Where step_way is 0: the nearest step before it in the same stretch of drawn points that
// moves, else the nearest after it; 0 where the whole stretch keeps to one column.
[[gnu::noinline]] int way_beside(const Pixel* at, std::size_t count, std::size_t p)
{
    for (std::size_t q = p; q-- > 0 && at[q].column != off_screen;)
        if (const int way = step_way(at, count, q)) return way;
    for (std::size_t q = p + 1; q < count && at[q].column != off_screen; ++q)
        if (const int way = step_way(at, count, q)) return way;
    return 0;
}

// The way the curve runs across the screen at point p: its step's, or the nearest's beside.
[[gnu::always_inline]] inline int way_of(const Pixel* at, std::size_t count, std::size_t p)
{
    const int way = step_way(at, count, p);
    return way != 0 ? way : way_beside(at, count, p);
}

// The sink of a drawing: the design's colours or the side seen, and the hook when given.
//
// Which side a joined curve shows where the rules colour by the side seen: where a line
// passes a horizon its column already had, the curve there rises above (or sinks below) the
// curves drawn before it, nearer the eye, so that the surface between them faces the eye on
// the side that horizon and the way the line runs across the screen tell (the surface's
// screen image keeps its turn, and that is the sign of its normal against the eye). The
// horizons decide those pixels: so a curve that peeks over a crest in front of it, past its
// own fold, keeps the side of the slope it shows beside, with no specks of the far side
// where it dips out of sight, and a visible run changes side only where the horizon it
// passes changes. The side seen at the points (the normal against the eye, from their
// neighbours) decides where no curve has reached the column yet, as along the nearest curve
// or an edge beyond the others, which may turn from one side to the other for a stretch, and
// where the curve runs straight up or down the screen.
struct DrawSink {
    const TopColour& top_colour;
    const TopColour& under_colour;
    const float* heights;  // the curve's, point by point, as sampled
    const float* seen;     // the curve's sides seen (>= 0: the top); null: by the horizon passed
    const DrawnHook* hook;
    int curve;
    ColumnRuns* runs = nullptr;  // the joined pixels not yet on the screen
    // With seen: the curve whose way across the screen counts (way_of), located at `way_at`
    // (way_count points), point from + p of it for the sink's point p, and whether a curve
    // running right (to greater columns) above the upper horizon shows the top; null: the
    // side seen alone. A mesh's other family, whose lines run away from the eye, takes the
    // way of the curve it crosses in the strip where it crosses it (way_stride 0).
    const Pixel* way_at = nullptr;
    bool top_running_right = true;
    std::size_t way_count = 0, way_from = 0, way_stride = 1;

    void plot(Pixel p, int colour) const
    {
        putpixel(p.column, p.row, colour);
        if (hook) hook->drawn(hook->context, curve, p, colour);
    }
    [[gnu::always_inline]] inline int colour(std::size_t i, bool top) const
    {
        return (top ? top_colour : under_colour).colour(heights[i]);
    }
    // Points: the horizon passed, or the point's side.
    void top(std::size_t i, Pixel p) const { plot(p, colour(i, !seen || seen[i] >= 0.0f)); }
    void under(std::size_t i, Pixel p) const { plot(p, colour(i, seen && seen[i] >= 0.0f)); }
    // Lines: the side seen where the pixel lies, between the line's ends.
    bool top_seen(Along a) const
    {
        const bool at_from = seen[a.from] >= 0.0f;
        if (a.t == 0.0f || at_from == (seen[a.from + 1] >= 0.0f)) return at_from;
        return double(seen[a.from]) * (1.0 - a.t) + double(seen[a.from + 1]) * a.t >= 0.0;
    }
    // The side a run of the top pass (or the under pass) shows where the horizons decide it
    // (as above): 1 the top, 0 the underside, -1 where the side seen decides.
    [[gnu::always_inline]] inline int horizons_side(const Horizons::Rows& run, bool top_pass) const
    {
        if (!way_at || run.fresh) return -1;
        const int way = way_of(way_at, way_count, way_from + run.from * way_stride);
        if (way == 0) return -1;
        return ((way > 0) == top_running_right) == top_pass ? 1 : 0;
    }
    // Lines, a run at a time: the pixels kept in `runs` (put on the screen by runs->put), the
    // hook told at once. The top pass takes the top unless the side seen says otherwise, the
    // under pass the underside.
    [[gnu::always_inline]] inline void top_rows(const Horizons::Rows& run, int first,
                                                int last) const
    {
        line_rows(run, first, last, true);
    }
    [[gnu::always_inline]] inline void under_rows(const Horizons::Rows& run, int first,
                                                  int last) const
    {
        line_rows(run, first, last, false);
    }
    [[gnu::always_inline]] inline void line_rows(const Horizons::Rows& run, int first, int last,
                                                 bool top_pass) const
    {
        // The nearer point of a step k of n: the line's first while 2 k <= n (t <= 1/2).
        const std::int64_t k_first = run.step(first), k_last = run.step(last);
        const int decided = seen ? horizons_side(run, top_pass) : -1;
        const bool by_points = seen && decided < 0;  // the side seen at the line's ends
        if (first == last) {  // one pixel (a shallow line's every one): as the rows below
            const bool at_from = 2 * k_first <= run.steps;
            bool top = decided >= 0 ? decided == 1 : top_pass;
            if (by_points) {
                top = seen[run.from] >= 0.0f;
                if (k_first > 0 && top != (seen[run.from + 1] >= 0.0f))
                    top = top_seen(run.along(first));
            }
            keep({std::int16_t(run.column), std::int16_t(first)},
                 colour(at_from ? run.from : run.from + 1, top));
            return;
        }
        const bool past_from = std::max(k_first, k_last) > 0;  // some pixel beyond point from
        const bool from_top = by_points      ? seen[run.from] >= 0.0f
                              : decided >= 0 ? decided == 1
                                             : top_pass;
        const bool one_side = !by_points || !past_from || from_top == (seen[run.from + 1] >= 0.0f);
        const int from_colour = colour(run.from, from_top);
        if (one_side && !hook) {  // at most two runs: the rows nearer each end
            if (!past_from) {
                keep_rows(run.column, first, last, from_colour);
                return;
            }
            const int next_colour = colour(run.from + 1, from_top);
            const std::int64_t half = run.steps / 2;  // 2 k <= steps: k <= half
            if (run.per_row >= 0) {                   // k rises (or stays) down the rows
                // rows first .. split - 1 nearer from: k_first + (r - first) <= half
                const std::int64_t split =
                    run.per_row == 0
                        ? (k_first <= half ? last + 1 : first)
                        : std::clamp<std::int64_t>(first + half - k_first + 1, first, last + 1);
                if (split > first) keep_rows(run.column, first, int(split) - 1, from_colour);
                if (split <= last) keep_rows(run.column, int(split), last, next_colour);
            } else {  // k falls down the rows: rows split .. last nearer from
                const std::int64_t split =
                    std::clamp<std::int64_t>(first + k_first - half, first, last + 1);
                if (split > first) keep_rows(run.column, first, int(split) - 1, next_colour);
                if (split <= last) keep_rows(run.column, int(split), last, from_colour);
            }
            return;
        }
        const int next_colour = past_from && one_side ? colour(run.from + 1, from_top) : 0;
        std::int64_t k = k_first;
        for (int r = first; r <= last; ++r, k += run.per_row) {
            const bool at_from = 2 * k <= run.steps;
            int c = at_from ? from_colour : next_colour;
            if (!one_side) c = colour(at_from ? run.from : run.from + 1, top_seen(run.along(r)));
            keep({std::int16_t(run.column), std::int16_t(r)}, c);
        }
    }
    // Rows first..last of a column in one colour, the hook not told.
    [[gnu::always_inline]] inline void keep_rows(int column, int first, int last, int colour) const
    {
        runs->keep(column, first, last, colour);
    }
    [[gnu::always_inline]] inline void keep(Pixel p, int colour) const
    {
        keep_rows(p.column, p.row, p.row, colour);
        if (hook) hook->drawn(hook->context, curve, p, colour);
    }
};

// DrawSink's top_running_right for a family drawn in the order given (reversed: from umin),
// a curve's points taken as v grows: the curve in front lies at greater u (less when
// reversed), and the screen's image of x and y keeps the map's turn (+x right, +y up) where
// the eye sees the top. So a curve of constant x whose points run right above the curve in
// front shows the top, as on the map; one of constant y shows it where its points run left;
// each the other way round when reversed.
bool top_running_right(Family family, bool reversed)
{
    return (family == Family::constant_x) != reversed;
}

// Slope of z between two neighbours of a point (either may be the point itself), 0 when
// they are one.
double slope(double z_before, double z_after, double at_before, double at_after)
{
    return at_after != at_before ? (z_after - z_before) / (at_after - at_before) : 0.0;
}

}  // namespace

namespace {

// sides_seen's sum for a point: its slopes along and across the curve, where it lies.
[[gnu::always_inline]] inline float side_at(double along, double across, bool constant_x, double u,
                                            double v, double z, const Vec3& eye)
{
    const double x = constant_x ? u : v;
    const double y = constant_x ? v : u;
    const double dzdx = constant_x ? across : along;
    const double dzdy = constant_x ? along : across;
    // The normal (-dz/dx, -dz/dy, 1) against the way to the eye.
    const double side =
        -dzdx * (double(eye.x) - x) - dzdy * (double(eye.y) - y) + (double(eye.z) - z);
    return float(side);
}

constexpr int side_lanes = 4;  // points whose sides are worked out side by side
using side_floats = float __attribute__((vector_size(side_lanes * sizeof(float))));
using side_doubles = double __attribute__((vector_size(side_lanes * sizeof(double))));

// side_lanes values from x[0..], widened to double (through a reference: a wide vector is
// no function result here).
[[gnu::always_inline]] inline void widen(side_doubles& to, const float* x)
{
    side_floats f;
    std::memcpy(&f, x, sizeof f);
    to = __builtin_convertvector(f, side_doubles);
}

// sides_seen for a curve of `points` points all drawn: heights as projected of the curve
// before (the curve itself where it has none), the curve and the one after; `across_by`
// between the curves' u (0: across slope 0). Lane by lane, the same sums as side_at.
template <bool constant_x>
[[gnu::always_inline]] inline void sides_between(std::size_t points, const float* before,
                                                 const float* here, const float* after,
                                                 const float* v, double across_by, float u,
                                                 const Vec3& eye, float* seen)
{
    const auto one = [&](std::size_t p) {
        const std::size_t pb = p > 0 ? p - 1 : p, pa = p + 1 < points ? p + 1 : p;
        const double along = slope(here[pb], here[pa], v[pb], v[pa]);
        const double across = slope(before[p], after[p], 0.0, across_by);
        seen[p] = side_at(along, across, constant_x, u, v[p], here[p], eye);
    };
    if (points == 0) return;
    one(0);
    std::size_t p = 1;
    // Lanes of points 1 .. points - 2, whose neighbours both lie on the curve; a slope over
    // no distance is divided by 1 (no division by 0), then taken as 0.
    const side_doubles zero = {}, ones = zero + 1.0;
    const side_doubles eye_x = zero + double(eye.x), eye_y = zero + double(eye.y);
    const side_doubles eye_z = zero + double(eye.z), at_u = zero + double(u);
    const bool across_on = across_by != 0.0;
    const side_doubles across_divisor = zero + (across_on ? across_by : 1.0);
    for (; p + side_lanes < points; p += side_lanes) {
        side_doubles v_before, v_after, z_before, z_after, at_v, z, across_before, across_after;
        widen(v_before, v + p - 1);
        widen(v_after, v + p + 1);
        widen(z_before, here + p - 1);
        widen(z_after, here + p + 1);
        widen(at_v, v + p);
        widen(z, here + p);
        widen(across_before, before + p);
        widen(across_after, after + p);
        const side_doubles by = v_after - v_before;
        const auto moves = by != zero;
        const side_doubles along_step = (z_after - z_before) / (moves ? by : ones);
        const side_doubles along = moves ? along_step : zero;
        const side_doubles across =
            across_on ? (across_after - across_before) / across_divisor : zero;
        const side_doubles x = constant_x ? at_u : at_v, y = constant_x ? at_v : at_u;
        const side_doubles dzdx = constant_x ? across : along;
        const side_doubles dzdy = constant_x ? along : across;
        const side_doubles side = -dzdx * (eye_x - x) - dzdy * (eye_y - y) + (eye_z - z);
        const side_floats held = __builtin_convertvector(side, side_floats);
        std::memcpy(seen + p, &held, sizeof held);
    }
    for (; p < points; ++p) one(p);
}

WIDE_LANES_TOO void sides_all_drawn(bool constant_x, std::size_t points, const float* before,
                                    const float* here, const float* after, const float* v,
                                    double across_by, float u, const Vec3& eye, float* seen)
{
    if (constant_x) {
        sides_between<true>(points, before, here, after, v, across_by, u, eye, seen);
    } else {
        sides_between<false>(points, before, here, after, v, across_by, u, eye, seen);
    }
}

}  // namespace

void KeptSurface::sides_seen(const Kept& k, Family family, std::size_t curve, float* seen) const
{
    const std::size_t points = k.v.size(), curves = k.u.size();
    if (k.all_usable) {  // every neighbour drawn: the rows before and after, as projected
        const std::size_t cb = curve > 0 ? curve - 1 : curve;
        const std::size_t ca = curve + 1 < curves ? curve + 1 : curve;
        const double across_by = double(k.u[ca]) - double(k.u[cb]);
        const bool constant_x = family == Family::constant_x;
        const float u = k.u[curve];
        if (k.projected_as_kept()) {
            sides_all_drawn(constant_x, points, k.z.data() + cb * points,
                            k.z.data() + curve * points, k.z.data() + ca * points, k.v.data(),
                            across_by, u, view_state.eye, seen);
            return;
        }
        std::vector<float, Unfilled<float>> rows(3 * points);  // each written before it is read
        float* const row[] = {rows.data(), rows.data() + points, rows.data() + 2 * points};
        const std::size_t curve_of[] = {cb, curve, ca};
        const SurfaceSettings drawn = settings_;  // held here, where the rows cannot reach it
        for (std::size_t r = 0; r < 3; ++r) {
            const float* const z = k.z.data() + curve_of[r] * points;
            for (std::size_t p = 0; p < points; ++p) row[r][p] = drawn_height(z[p], drawn);
        }
        sides_all_drawn(constant_x, points, row[0], row[1], row[2], k.v.data(), across_by, u,
                        view_state.eye, seen);
        return;
    }
    const auto usable = [&](std::size_t c, std::size_t p) {
        return this->usable(k, c * points + p);
    };
    const auto z = [&](std::size_t i) { return height_drawn(k, i); };
    const Vec3 eye = view_state.eye;
    for (std::size_t p = 0; p < points; ++p) {
        // Neighbours along the curve and across it, where usable, else the point itself.
        const std::size_t pb = p > 0 && usable(curve, p - 1) ? p - 1 : p;
        const std::size_t pa = p + 1 < points && usable(curve, p + 1) ? p + 1 : p;
        const std::size_t cb = curve > 0 && usable(curve - 1, p) ? curve - 1 : curve;
        const std::size_t ca = curve + 1 < curves && usable(curve + 1, p) ? curve + 1 : curve;
        const double along =
            slope(z(curve * points + pb), z(curve * points + pa), k.v[pb], k.v[pa]);
        const double across = slope(z(cb * points + p), z(ca * points + p), k.u[cb], k.u[ca]);
        const bool constant_x = family == Family::constant_x;
        const double x = constant_x ? k.u[curve] : k.v[p];
        const double y = constant_x ? k.v[p] : k.u[curve];
        const double dzdx = constant_x ? across : along;
        const double dzdy = constant_x ? along : across;
        // The normal (-dz/dx, -dz/dy, 1) against the way to the eye.
        const double side = -dzdx * (double(eye.x) - x) - dzdy * (double(eye.y) - y) +
                            (double(eye.z) - z(curve * points + p));
        seen[p] = float(side);
    }
}

namespace {

// The strips of a mesh: strip c lies between drawn curves c - 1 and c (c = 0 the nearest;
// `u` the curves' parameters in sampling order, drawn from the last when `reversed`). Each
// of the other family's steps, which run along u from cross_v[j] to cross_v[j + 1], goes to
// the strip its middle lies in; strip c holds steps from[c] .. to[c] - 1 (none when from[c]
// >= to[c]).
void mesh_strips(const std::vector<float>& u, const std::vector<float>& cross_v, bool reversed,
                 std::vector<std::size_t>& from, std::vector<std::size_t>& to)
{
    const std::size_t curves = u.size(), steps = cross_v.empty() ? 0 : cross_v.size() - 1;
    from.assign(curves, steps);
    to.assign(curves, 0);
    if (curves == 0) return;
    for (std::size_t j = 0; j < steps; ++j) {
        const double middle = (double(cross_v[j]) + cross_v[j + 1]) / 2.0;
        std::size_t low = 0, high = curves;  // curves nearer than the middle: a prefix
        while (low < high) {
            const std::size_t c = (low + high) / 2;
            const double at = u[reversed ? curves - 1 - c : c];
            if (reversed ? middle > at : middle < at) {
                low = c + 1;
            } else {
                high = c;
            }
        }
        const std::size_t strip = std::min(low, curves - 1);
        from[strip] = std::min(from[strip], j);
        to[strip] = std::max(to[strip], j + 1);
    }
}

// Where each of a mesh's other family's curves crosses the drawn ones: of the drawn curves'
// points `v` (ascending), the index of the one nearest each other curve's parameter u[b].
std::vector<std::size_t> crossing_points(const std::vector<float>& v, const std::vector<float>& u)
{
    std::vector<std::size_t> nearest(u.size(), 0);
    if (v.empty()) return nearest;
    for (std::size_t b = 0; b < u.size(); ++b) {
        const std::size_t above =
            std::size_t(std::lower_bound(v.begin(), v.end(), u[b]) - v.begin());
        const bool below_nearer = above == v.size() || (above > 0 && double(u[b]) - v[above - 1] <
                                                                         double(v[above]) - u[b]);
        nearest[b] = below_nearer ? above - 1 : above;
    }
    return nearest;
}

// The way a curve placed at `at` runs across the picture at its point p: the sign of its x
// from there to the next point (from the one before at the last), 0 where either is not drawn.
int way_at(const VectorPoint* at, std::size_t count, std::size_t p)
{
    if (count < 2) return 0;
    const std::size_t from = p + 1 < count ? p : p - 1;
    if (!std::isfinite(at[from].x) || !std::isfinite(at[from + 1].x)) return 0;
    const double step = double(at[from + 1].x) - at[from].x;
    return step > 0.0 ? 1 : step < 0.0 ? -1 : 0;
}

// The recorded picture's pieces as polylines of its own, in the colours shown.
class RecordPieces final : public PieceSink {
public:
    explicit RecordPieces(VectorPicture& record) : record_(record) {}
    void piece(int colour, const std::vector<VectorPoint>& points) override
    {
        record_.items.push_back(recorded_line(colour, points));
    }

private:
    VectorPicture& record_;
};

// The pieces drawn anti-aliased on the screen, in their colours.
// A piece of one point, a curve seen at one step: a pixel's length across it, as a vector
// picture's dot is.
struct Drawn {
    const VectorPoint* points;
    std::size_t count;
};
Drawn with_dots_widened(const std::vector<VectorPoint>& points, VectorPoint (&dot)[2])
{
    if (points.size() != 1) return {points.data(), points.size()};
    constexpr float half_pixel = 0.5f;
    dot[0] = {points[0].x - half_pixel, points[0].y};
    dot[1] = {points[0].x + half_pixel, points[0].y};
    return {dot, 2};
}

class SmoothPieces final : public PieceSink {
public:
    void piece(int colour, const std::vector<VectorPoint>& points) override
    {
        setcolor(colour);
        VectorPoint dot[2];
        const Drawn drawn = with_dots_widened(points, dot);
        smooth_polyline(drawn.points, drawn.count);
    }
};

// The same for one strip of columns, beside the other strips' threads.
class StripPieces final : public PieceSink {
public:
    StripPieces(int first, int last) : first_(first), last_(last) {}
    void piece(int colour, const std::vector<VectorPoint>& points) override
    {
        VectorPoint dot[2];
        const Drawn drawn = with_dots_widened(points, dot);
        smooth_polyline_alongside(drawn.points, drawn.count, colour, first_, last_, room_);
    }

private:
    int first_, last_;  // columns
    SmoothRoom room_;
};

}  // namespace

void KeptSurface::draw(const SurfaceColours& colours, DrawRules rules, const DrawnHook* hook)
{
    if (rules.filled) {
        draw_filled_picture(colours, rules, hook);
        return;
    }
    VectorPicture* record = vector_record();
    const bool smooth = !record && rules.smooth && rules.joined && true_colour();
    if (!record && !smooth) {
        draw_pixels(colours, rules, hook);
        return;
    }
    drawn_once_ = false;  // the pieces are placed from the heights kept
    if (smooth) {
        // The mesh's pieces come from one pass, the pixels' horizons from their own; the
        // lines' strips give their horizons for covers() themselves.
        const bool pixels = rules.mesh || hook;
        if (pixels) draw_pixels(colours, rules, hook, false);
        draw_smooth(colours, rules, pixels);
        return;
    }
    {
        const VectorRecordPause pixels_alone;
        draw_pixels(colours, rules, hook);
    }
    RecordPieces sink(*record);
    draw_pieces(colours, rules, sink, vector_sub_columns, vector_tolerance, false);
}

bool KeptSurface::supersampled()
{
    return long(getmaxx() + 1) * long(getmaxy() + 1) <= most_supersampled_pixels;
}

void KeptSurface::draw_filled_picture(const SurfaceColours& colours, DrawRules rules,
                                      const DrawnHook* hook)
{
    drawn_once_ = false;  // the cells are filled from the heights kept
    const bool smooth_fill = rules.smooth && true_colour() && !hook && supersampled();
    {
        const VectorRecordPause pixels_alone;
        // A hook is told of the cells at the screen's own pixels.
        if (smooth_fill) fill_smoothly(colours, rules.shading);
        else draw_filled(colours, rules.shading, nullptr, hook, &fill_reach_);
    }
    if (VectorPicture* record = vector_record()) {
        // The fill as one image beneath the lines, box and text, at twice the picture's
        // resolution where the picture is filled smooth so, else at its own.
        const int f = supersampled() ? fill_supersampling : 1;
        auto image = std::make_shared<VectorImage>();
        image->width = (getmaxx() + 1) * f;
        image->height = (getmaxy() + 1) * f;
        image->pixels.assign(std::size_t(image->width) * std::size_t(image->height), 0);
        const FillImage into{image->pixels.data(), image->width, image->height, float(f)};
        draw_filled(colours, rules.shading, &into, nullptr, nullptr);
        record->items.push_back(image_item(std::move(image)));
    }
    if (rules.joined) {
        SurfaceColours lines = colours;
        if (colours.over_fill >= 0) {
            lines.top = lines.under = colours.over_fill;
            lines.top_by_height = lines.under_by_height = false;
        }
        rules.filled = false;
        draw(lines, rules, hook);
    }
    // covers(): the fill's rows.
    horizons_.reset(screen_columns(), getmaxy() + 1);
    for (std::size_t column = 0; column < fill_reach_.size(); ++column) {
        const RowReach reach = fill_reach_[column];
        if (reach.upper <= reach.lower) horizons_.set_reach(int(column), reach.upper, reach.lower);
    }
}

void KeptSurface::place_curve(const Kept& k, Family family, std::size_t curve, std::size_t slot,
                              const TopColour& top, const TopColour& under, bool side_seen,
                              Placed& out, float* room) const
{
    const std::size_t points = k.v.size();
    const std::size_t row = slot * points;
    const float* heights = k.z.data() + curve * points;  // as sampled, for the bands
    const float* drawn = heights_drawn(k, curve, room);
    if (side_seen) sides_seen(k, family, curve, out.seen.data() + row);
    for (std::size_t j = 0; j < points; ++j) {
        out.top[row + j] = top.colour(heights[j]);
        out.under[row + j] = under.colour(heights[j]);
    }
    place_points(k, family == Family::constant_x, curve, drawn, 1.0f, out.at.data() + row);
}

void KeptSurface::place_points(const Kept& k, bool constant_x, std::size_t curve,
                               const float* drawn, float factor, VectorPoint* at) const
{
    const std::size_t points = k.v.size();
    const float u = k.u[curve];
    for (std::size_t j = 0; j < points; ++j) {
        at[j] = {std::numeric_limits<float>::quiet_NaN(), 0.0f};
        if (!usable(k, curve * points + j)) continue;
        float h = 0.0f, v = 0.0f;
        if (constant_x) project_point(u, k.v[j], drawn[j], h, v);
        else project_point(k.v[j], u, drawn[j], h, v);
        const PicturePosition p = picture_position(h, v);
        if (std::isfinite(p.column) && std::isfinite(p.row))
            at[j] = {float(p.column * factor), float(p.row * factor)};
    }
}

KeptSurface::Placed KeptSurface::placed_room(const Kept& of, std::size_t curves, bool side_seen)
{
    Placed placed;
    placed.at.resize(curves * of.v.size());
    placed.top.resize(placed.at.size());
    placed.under.resize(placed.at.size());
    placed.seen.resize(side_seen ? placed.at.size() : 0);
    placed.room.resize(of.projected_as_kept() ? 0 : of.v.size());
    return placed;
}

void KeptSurface::draw_smooth(const SurfaceColours& colours, DrawRules rules, bool pixels_drawn)
{
    if (rules.mesh) {  // its lines go on from strip to strip of curves: the pieces in one pass
        const int colour = getcolor();
        SmoothPieces sink;
        draw_pieces(colours, rules, sink, smooth_sub_columns, smooth_tolerance, true);
        setcolor(colour);
        return;
    }
    // The curves placed side by side, then their pieces found and drawn in strips of columns
    // side by side, each strip's horizons taking every curve in order (only the stretches
    // that reach its columns and the room beside them) and drawing its own columns.
    const CurveOrder order = curve_order(view_state.view_dir);
    const Kept& k = kept(order.family);
    const std::size_t curves = k.u.size(), points = k.v.size(), chunks = chunk_count(points);
    if (curves == 0 || points == 0) return;
    const TopColour top = colours.side(true, k.lowest, k.highest);
    const TopColour under = colours.side(false, k.lowest, k.highest);
    const int width = getmaxx() + 1, height = getmaxy() + 1;
    // A window of curves placed at a time, as many as hold window_points points: the
    // strips' horizons go on from window to window, so that the pieces are those of one pass.
    const std::size_t window = std::clamp<std::size_t>(smooth_window_points / points, 1, curves);
    const int strips = (width + strip_columns - 1) / strip_columns;
    struct Smooth {
        const KeptSurface& surface;
        const Kept& k;
        Family family;
        bool reversed;
        const TopColour& top;
        const TopColour& under;
        bool side_seen;
        int width, height;
        Placed placed;                       // curve first + i in drawing order in slot i
        std::vector<ColumnBounds> bounds;    // slot i's chunks' at i chunks + j
        std::vector<FineHorizons> horizons;  // each strip's, from curve to curve
        std::size_t first = 0, count = 0;    // the window's curves in drawing order
        int top_way;                         // PointColours' for the curves' way
        // Each slot's heights as projected, where they are not as kept.
        std::vector<float, Unfilled<float>> rooms;
    } job{*this,
          k,
          order.family,
          order.reversed,
          top,
          under,
          rules.side_seen,
          width,
          height,
          placed_room(k, window, rules.side_seen),
          std::vector<ColumnBounds>(window * chunks),
          {},
          0,
          0,
          top_running_right(order.family, order.reversed) ? 1 : -1,
          {}};
    if (!k.projected_as_kept()) job.rooms.resize(window * points);
    job.horizons.reserve(std::size_t(strips));
    for (int s = 0; s < strips; ++s) {
        job.horizons.emplace_back(width, height, smooth_sub_columns, smooth_tolerance);
        job.horizons.back().for_pixels();
        job.horizons.back().keep_to_columns(
            s * strip_columns - smooth_reach,
            std::min((s + 1) * strip_columns, width) - 1 + smooth_reach);
    }
    const auto place = [](void* context, int i) {
        Smooth& j = *static_cast<Smooth*>(context);
        const std::size_t slot = std::size_t(i), length = j.k.v.size();
        const std::size_t drawn = j.first + slot;
        const std::size_t curve = j.reversed ? j.k.u.size() - 1 - drawn : drawn;
        float* room = j.rooms.empty() ? nullptr : j.rooms.data() + slot * length;
        j.surface.place_curve(j.k, j.family, curve, slot, j.top, j.under, j.side_seen, j.placed,
                              room);
        bound_placed(length, j.placed.at.data() + slot * length, j.width,
                     j.bounds.data() + slot * chunk_count(length));
    };
    const auto pass_strip = [](void* context, int s) {
        Smooth& j = *static_cast<Smooth*>(context);
        const int first = s * strip_columns, last = std::min(first + strip_columns, j.width) - 1;
        const int low = first - smooth_reach, high = last + smooth_reach;
        FineHorizons& horizons = j.horizons[std::size_t(s)];
        StripPieces sink(first, last);
        const std::size_t length = j.k.v.size(), per_curve = chunk_count(length);
        for (std::size_t i = 0; i < j.count; ++i) {
            const ColumnBounds* bounds = j.bounds.data() + i * per_curve;
            const auto reaches = [&](std::size_t c) {
                return bounds[c].low <= high && bounds[c].high >= low;
            };
            horizons.start_curve();
            for (std::size_t c = 0; c < per_curve; ++c) {
                if (!reaches(c)) continue;
                std::size_t end = c;
                while (end + 1 < per_curve && reaches(end + 1)) ++end;
                const std::size_t from = i * length + c * chunk_points;
                const std::size_t to = i * length + std::min(length - 1, (end + 1) * chunk_points);
                horizons.join(to - from + 1, j.placed.at.data() + from,
                              j.placed.colours(j.top_way).offset(from));
                c = end;
            }
            horizons.end_curve(sink);
        }
    };
    for (job.first = 0; job.first < curves; job.first += window) {
        job.count = std::min(window, curves - job.first);
        for_each_block(drawing_workers(), int(job.count), place, &job);
        for_each_block(drawing_workers(), strips, pass_strip, &job);
    }
    if (pixels_drawn) return;
    // covers(): each column as its strip's horizons reached it.
    horizons_.reset(screen_columns(), height);
    for (int s = 0; s < strips; ++s) {
        const int first = s * strip_columns, last = std::min(first + strip_columns, width) - 1;
        for (int column = first; column <= last && column < screen_columns(); ++column) {
            int upper = 0, lower = 0;
            if (job.horizons[std::size_t(s)].reach(column, upper, lower))
                horizons_.set_reach(column, upper, lower);
        }
    }
    tell_column_runs();
}

void KeptSurface::draw_pieces(const SurfaceColours& colours, DrawRules rules, PieceSink& sink,
                              int sub_columns, float tolerance, bool for_pixels)
{
    const CurveOrder order = curve_order(view_state.view_dir);
    const Family family = order.family;
    const Kept& k = kept(family);
    const TopColour top = colours.side(true, k.lowest, k.highest);
    const TopColour under = colours.side(false, k.lowest, k.highest);
    FineHorizons horizons(getmaxx() + 1, getmaxy() + 1, sub_columns, tolerance);
    if (for_pixels) horizons.for_pixels();
    const std::size_t curves = k.u.size(), points = k.v.size();
    Placed placed = placed_room(k, 1, rules.side_seen);
    const int top_way = top_running_right(family, order.reversed) ? 1 : -1;  // the curves'

    // A mesh: the other family placed whole, and cut into the strips between this family's
    // curves, as the pixels are.
    const Family other = family == Family::constant_x ? Family::constant_y : Family::constant_x;
    const Kept* cross = rules.mesh ? &kept(other) : nullptr;
    if (cross && (cross->v.empty() || cross->u.empty())) cross = nullptr;
    Placed cross_placed;
    std::vector<std::size_t> strip_from, strip_to, cross_points;
    if (cross) {
        cross_placed = placed_room(*cross, cross->u.size(), rules.side_seen);
        for (std::size_t b = 0; b < cross->u.size(); ++b)
            place_curve(*cross, other, b, b, top, under, rules.side_seen, cross_placed,
                        cross_placed.room.data());
        mesh_strips(k.u, cross->v, order.reversed, strip_from, strip_to);
        cross_points = crossing_points(k.v, cross->u);
    }
    for (std::size_t i = 0; i < curves; ++i) {
        const std::size_t curve = order.reversed ? curves - 1 - i : i;
        place_curve(k, family, curve, 0, top, under, rules.side_seen, placed, placed.room.data());
        horizons.start_curve();
        horizons.join(points, placed.at.data(), placed.colours(top_way));
        if (cross && strip_from[i] < strip_to[i]) {
            const std::size_t first = strip_from[i], count = strip_to[i] - first + 1;
            for (std::size_t b = 0; b < cross->u.size(); ++b) {
                const std::size_t row = b * cross->v.size() + first;
                PointColours crossing = cross_placed.colours(top_way).offset(row);
                crossing.crossing = true;
                crossing.crossed_way = way_at(placed.at.data(), placed.at.size(), cross_points[b]);
                horizons.join(count, cross_placed.at.data() + row, crossing, long(b));
            }
        }
        horizons.end_curve(sink);
    }
    horizons.finish(sink);
}

bool KeptSurface::samples_as_drawn(Family family, const SurfaceColours& colours, DrawRules rules)
{
    if (behind_ && behind_->family == family) settle_behind(true);
    const bool needs_family = colours.top_by_height || colours.under_by_height || rules.side_seen ||
                              rules.mesh;  // bands, neighbours, the strips
    return !needs_family && !families_[family == Family::constant_x ? 0 : 1].sampled;
}

void KeptSurface::draw_pixels(const SurfaceColours& colours, DrawRules rules, const DrawnHook* hook,
                              bool plotted)
{
    const CurveOrder order = curve_order(view_state.view_dir);
    const Family family = order.family;
    // A family not sampled yet, where nothing drawn needs it whole beforehand, is sampled
    // curve by curve where each is located, and kept once the last is drawn; drawn once,
    // where its counts and bounds need no pass over the heights, only those are kept, the
    // heights sampled into the window's room instead of the family's.
    std::vector<CurveSummary> summaries;
    const bool sampling = samples_as_drawn(family, colours, rules);
    const bool keeping = !drawn_once_ || !draws_every_finite(settings_);
    drawn_once_ = false;
    Kept& k = sampling ? families_[family == Family::constant_x ? 0 : 1] : kept(family);
    if (sampling) {
        make_room(k, family, summaries, keeping);
        k.as_sampled = double(settings_.z_scale) == 1.0 && double(settings_.z_offset) == 0.0;
        k.all_usable = false;  // until kept: each point checked where its curve is not whole
    }
    const TopColour top = colours.side(true, k.lowest, k.highest);
    const TopColour under = colours.side(false, k.lowest, k.highest);

    // Curves located side by side on the drawing's workers, a window at a time; the horizons
    // curve by curve in order on this thread alone.
    struct Drawing {
        const KeptSurface& surface;
        const Kept& k;
        Family family;
        bool reversed;
        DrawRules rules;
        float* sampled_into;  // where curves are sampled here: k's heights, or the window's room
        bool into_window;     // the window's room: slot by slot, else curve by curve
        std::vector<CurveSummary>* sampling;  // then one a curve; else nullptr
        const DrawnHook* hook;
        const CurveLocator& locator;
        Pixel* at;               // the window's pixels, slot by slot
        float* seen;             // the window's sides seen, slot by slot, when the rules say
        bool top_running_right;  // DrawSink's, for this family from this side
        Horizons& horizons;
        const TopColour& top;
        const TopColour& under;
        ColumnRuns* runs;  // a joined curve's pixels until it is done
        // With a mesh: the other family, located whole, and the runs of its curves that lie
        // in each strip between a curve and the one before it.
        const Kept* cross = nullptr;
        const Pixel* cross_at = nullptr;
        const float* cross_seen = nullptr;
        const std::vector<std::size_t>* strip_from = nullptr;    // per strip, its first step
        const std::vector<std::size_t>* strip_to = nullptr;      // and one past its last
        const std::vector<std::size_t>* cross_points = nullptr;  // crossing_points'
        bool plotted = true;  // false: the joined pixels dropped, the horizons alone kept

        void put(ColumnRuns& r) const  // a joined curve's pixels, done
        {
            if (plotted) r.put();
            else r.drop();
        }

        std::size_t curve(int c) const
        {
            return reversed ? k.u.size() - 1 - std::size_t(c) : std::size_t(c);
        }
        Pixel* slot(int s) const { return at + std::size_t(s) * k.v.size(); }
        // Curve c's heights as sampled, in slot s.
        const float* heights(int c, int s) const
        {
            if (into_window) return sampled_into + std::size_t(s) * k.v.size();
            return k.z.data() + curve(c) * k.v.size();
        }

        // The sink of curve c, in slot s, from its point `from` on, its pixels kept `into`.
        DrawSink curve_sink(int c, int s, std::size_t from, ColumnRuns* into) const
        {
            const std::size_t point = std::size_t(s) * k.v.size() + from;
            return {top,
                    under,
                    heights(c, s) + from,
                    rules.side_seen ? seen + point : nullptr,
                    hook,
                    c,
                    into,
                    rules.side_seen ? slot(s) : nullptr,
                    top_running_right,
                    k.v.size(),
                    from};
        }
        // The sink of the other family's curve b from `point` on (curve by curve), in strip
        // c, whose curve is in slot s.
        DrawSink cross_sink(int c, int s, std::size_t b, std::size_t point, ColumnRuns* into) const
        {
            return {top,
                    under,
                    cross->z.data() + point,
                    cross_seen ? cross_seen + point : nullptr,
                    hook,
                    c,
                    into,
                    cross_seen ? slot(s) : nullptr,
                    top_running_right,
                    k.v.size(),
                    (*cross_points)[b],
                    0};
        }

        // The other family's runs in strip c (its curve in slot s): its steps there, joined.
        void join_strip(int c, int s) const
        {
            const std::size_t first = (*strip_from)[std::size_t(c)];
            const std::size_t last = (*strip_to)[std::size_t(c)];  // the run's last point
            if (first >= last) return;
            const std::size_t length = cross->v.size();
            for (std::size_t b = 0; b < cross->u.size(); ++b) {
                const std::size_t row = b * length + first;
                const DrawSink sink = cross_sink(c, s, b, row, runs);
                horizons.join(last - first + 1, cross_at + row, sink);
            }
        }
    };
    const std::size_t points = k.v.size();
    const int window = curve_window(points);
    const std::size_t room = std::min(k.u.size(), std::size_t(window)) * points;
    // Kept for the next drawing (at most a window of points; turning draws one after another).
    // Unfilled: a slot is written where its curve is located, before it is passed.
    if (room_at_.size() < room) room_at_.resize(room);
    if (rules.side_seen && room_seen_.size() < room) room_seen_.resize(room);
    std::vector<float, Unfilled<float>> room_z(sampling && !keeping ? room : 0);
    locator_.set_curves(family == Family::constant_x, int(points), k.v.data());
    horizons_.reset(screen_columns(), getmaxy() + 1);
    ColumnRuns runs;
    Drawing drawing{*this,
                    k,
                    family,
                    order.reversed,
                    rules,
                    sampling ? (keeping ? k.z.data() : room_z.data()) : nullptr,
                    sampling && !keeping,
                    sampling ? &summaries : nullptr,
                    hook,
                    locator_,
                    room_at_.data(),
                    room_seen_.data(),
                    top_running_right(family, order.reversed),
                    horizons_,
                    top,
                    under,
                    &runs};
    drawing.plotted = plotted;

    // Joined curves, where the workers have processors of their own, are passed in strips of
    // columns side by side (a hook is told of pixels in order: one pass).
    const int beside = workers_beside(drawing_workers());
    const bool by_strips = rules.joined && !hook && beside > 0 && points > 0;

    // A mesh: the other family's curves, located whole, and cut into the strips between
    // this family's curves (a step of them by where its middle lies).
    const Family other = family == Family::constant_x ? Family::constant_y : Family::constant_x;
    const Kept* cross = rules.mesh ? &kept(other) : nullptr;
    std::vector<std::size_t> strip_from, strip_to;  // per strip, its steps: from .. to - 1
    std::vector<std::size_t> cross_points;
    if (cross && !cross->v.empty() && !cross->u.empty()) {
        // Room kept from draw to draw, as the window's (each point written where located).
        if (cross_at_.size() < cross->z.size()) cross_at_.resize(cross->z.size());
        if (rules.side_seen && cross_seen_.size() < cross->z.size())
            cross_seen_.resize(cross->z.size());
        const std::size_t cross_chunks = chunk_count(cross->v.size());
        if (by_strips && cross_bounds_.size() < cross->u.size() * cross_chunks)
            cross_bounds_.resize(cross->u.size() * cross_chunks);
        cross_locator_.set_curves(other == Family::constant_x, int(cross->v.size()),
                                  cross->v.data());
        struct Locating {
            const KeptSurface& surface;
            const Kept& k;
            Family family;
            const CurveLocator& locator;
            Pixel* at;
            float* seen;
            ColumnBounds* bounds;  // chunk j of each curve b at j curves + b, when in strips
        } job{*this,
              *cross,
              other,
              cross_locator_,
              cross_at_.data(),
              rules.side_seen ? cross_seen_.data() : nullptr,
              by_strips ? cross_bounds_.data() : nullptr};
        const auto locate_cross = [](void* context, int c) {
            const Locating& j = *static_cast<const Locating*>(context);
            const std::size_t length = j.k.v.size(), curve = std::size_t(c);
            j.surface.locate_curve(j.k, j.locator, curve, j.k.z.data() + curve * length,
                                   j.at + curve * length, j.k.all_usable);
            if (j.seen) j.surface.sides_seen(j.k, j.family, curve, j.seen + curve * length);
            if (j.bounds)
                bound_chunks(length, j.at + curve * length, j.bounds + curve, j.k.u.size());
        };
        for_each_block(drawing_workers(), int(cross->u.size()), locate_cross, &job);
        mesh_strips(k.u, cross->v, order.reversed, strip_from, strip_to);
        cross_points = crossing_points(k.v, cross->u);
        drawing.cross = cross;
        drawing.cross_points = &cross_points;
        drawing.cross_at = cross_at_.data();
        drawing.cross_seen = job.seen;
        drawing.strip_from = &strip_from;
        drawing.strip_to = &strip_to;
    }
    const auto locate = [](void* context, int c, int s) {
        const Drawing& d = *static_cast<const Drawing*>(context);
        const std::size_t curve = d.curve(c), length = d.k.v.size();
        const std::size_t slot = std::size_t(s) * length;
        bool all_usable = d.k.all_usable;
        const float* heights = d.heights(c, s);
        if (d.sampling) {
            float* z = d.sampled_into + (d.into_window ? slot : curve * length);
            const CurveSummary summary =
                sample_curve(d.surface.source_, d.family, d.k.u[curve], d.k.v, z);
            (*d.sampling)[curve] = summary;
            const SurfaceSettings& settings = d.surface.settings_;
            all_usable = summary.counts.skipped == 0 &&
                         (draws_every_finite(settings) || all_usable_heights(z, length, settings));
        }
        d.surface.locate_curve(d.k, d.locator, curve, heights, d.slot(s), all_usable);
        if (d.rules.side_seen) d.surface.sides_seen(d.k, d.family, curve, d.seen + slot);
    };
    const auto pass = [](void* context, int c, int s) {
        const Drawing& d = *static_cast<const Drawing*>(context);
        const std::size_t length = d.k.v.size();
        if (!d.rules.joined && !d.rules.side_seen && !d.hook) {
            const PlotSink sink{d.top, d.under, d.heights(c, s)};
            d.horizons.pass(length, d.slot(s), sink);
            return;
        }
        const DrawSink sink = d.curve_sink(c, s, 0, d.runs);
        if (d.cross) {
            d.horizons.start_curve();
            d.horizons.join(length, d.slot(s), sink);
            d.join_strip(c, s);
            d.horizons.end_curve();
            d.put(*d.runs);
        } else if (d.rules.joined) {
            d.horizons.pass_joined(length, d.slot(s), sink);
            d.put(*d.runs);
        } else {
            d.horizons.pass(length, d.slot(s), sink);
        }
    };
    if (by_strips) {
        pass_in_strips(drawing, locate, beside, window);
    } else {
        run_curves(int(k.u.size()), window, {locate, pass, &drawing});
    }
    if (sampling) keep_family(k, summaries);
}

template <class Drawing>
void KeptSurface::pass_in_strips(const Drawing& drawing,
                                 void (*locate)(void* context, int curve, int slot), int workers,
                                 int window)
{
    const std::size_t points = drawing.k.v.size(), chunks = chunk_count(points);
    const int curves = int(drawing.k.u.size());
    if (room_bounds_.size() < std::size_t(window) * chunks)
        room_bounds_.resize(std::size_t(window) * chunks);
    const int columns = screen_columns(), rows = getmaxy() + 1;
    const int strips = (columns + strip_columns - 1) / strip_columns;
    strips_.resize(std::size_t(strips));
    for (int s = 0; s < strips; ++s) {
        ColumnStrip& strip = strips_[std::size_t(s)];
        strip.first = s * strip_columns;
        strip.last = std::min(strip.first + strip_columns, columns) - 1;
        strip.horizons.reset(columns, rows);
        strip.horizons.keep_to_columns(strip.first, strip.last);
    }
    struct Window {
        const Drawing& d;
        void (*locate)(void* context, int curve, int slot);
        int size;                  // curve c has slot c % size
        int first = 0, count = 0;  // the curves in it now
        ColumnBounds* bounds;      // their chunks', slot by slot
        std::size_t chunks;        // a curve's
        std::vector<ColumnStrip>& strips;
        const ColumnBounds*
            cross_bounds;  // a mesh's other family's: chunk j of curve b at
                           // j curves + b (the same steps of every curve side by side)
    } in_window{
        drawing, locate, window, 0, 0, room_bounds_.data(), chunks, strips_, cross_bounds_.data()};
    const auto locate_one = [](void* context, int i) {
        const Window& w = *static_cast<const Window*>(context);
        const int c = w.first + i, slot = c % w.size;
        w.locate(const_cast<void*>(static_cast<const void*>(&w.d)), c, slot);
        bound_chunks(w.d.k.v.size(), w.d.slot(slot), w.bounds + std::size_t(slot) * w.chunks);
    };
    const auto pass_strip = [](void* context, int s) {
        const Window& w = *static_cast<const Window*>(context);
        const Drawing& d = w.d;
        ColumnStrip& strip = w.strips[std::size_t(s)];
        Horizons& h = strip.horizons;
        const std::size_t length = d.k.v.size();
        for (int c = w.first; c < w.first + w.count; ++c) {
            const std::size_t slot = std::size_t(c % w.size);
            const auto sink_from = [&](std::size_t p) {
                return d.curve_sink(c, int(slot), p, &strip.runs);
            };
            h.start_curve();
            join_reaching(h, d.slot(int(slot)), w.bounds + slot * w.chunks, 1, 0, length - 1,
                          strip.first, strip.last, sink_from);
            const std::size_t first = d.cross ? (*d.strip_from)[std::size_t(c)] : 0;
            const std::size_t last = d.cross ? (*d.strip_to)[std::size_t(c)] : 0;
            for (std::size_t b = 0; first < last && b < d.cross->u.size(); ++b) {
                const std::size_t row = b * d.cross->v.size();  // as join_strip joins them
                const auto cross_from = [&](std::size_t p) {
                    return d.cross_sink(c, int(slot), b, row + p, &strip.runs);
                };
                join_reaching(h, d.cross_at + row, w.cross_bounds + b, d.cross->u.size(), first,
                              last, strip.first, strip.last, cross_from);
            }
            h.end_curve();
        }
        if (d.plotted) strip.runs.put_alongside();
        else strip.runs.drop();
    };
    // Located as the ring locates them, a fault reported from this thread as the first in
    // order; the passes do no arithmetic that can fault (the sides seen are finite).
    const auto located = [](void*, int) {};
    for (in_window.first = 0; in_window.first < curves; in_window.first += window) {
        in_window.count = std::min(window, curves - in_window.first);
        for_each_block_in_order(workers, in_window.count, locate_one, located, &in_window);
        for_each_block(workers, strips, pass_strip, &in_window);
    }
    for (const ColumnStrip& strip : strips_)
        horizons_.take_columns(strip.horizons, strip.first, strip.last);
    tell_column_runs();
}

bool KeptSurface::covers(int column, int row) const
{
    if (column > getmaxx()) return false;
    return horizons_.covers(column, row);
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
        if (!finite_height(h) || !finite_height(v)) return;  // behind the eye
        h_low = std::min(h_low, double(h));
        h_high = std::max(h_high, double(h));
        v_low = std::min(v_low, double(v));
        v_high = std::max(v_high, double(v));
    };
    const std::size_t points = k.v.size();
    std::vector<float> fixed(points), h(points), v(points);
    std::vector<float> room(k.projected_as_kept() ? 0 : points);
    const float* xs = family == Family::constant_x ? fixed.data() : k.v.data();
    const float* ys = family == Family::constant_x ? k.v.data() : fixed.data();
    for (std::size_t c = 0; c < k.u.size(); ++c) {
        std::fill(fixed.begin(), fixed.end(), k.u[c]);
        project_points(int(points), xs, ys, heights_drawn(k, c, room.data()), h.data(), v.data());
        for (std::size_t j = 0; j < points; ++j)
            if (usable(k, c * points + j)) include(h[j], v[j]);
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
