// Filled cells' light, and a kept surface drawn filled: strips of columns side by side.
#include "render/filled.h"

#include <cstring>

#include "gfx/graphics.h"
#include "render/column_strips.h"
#include "render/kept_surface.h"
#include "render/unfilled.h"
#include "render/workers.h"

namespace {

// Surface cells are coloured, lit and painted between neighbouring curves, either straight to the
// screen as runs or into an image. draw_filled takes the curves in drawing order, a window at a
// time: place puts a window's curves into slots, then fill_strip goes over them once for each
// strip of columns. Each strip keeps its own horizons through all windows, so curves must stay in
// order while strips may run side by side. A cell's colour comes from its mean kept height, and
// light_cell gives its side and brightness. fill_smoothly draws into an enlarged image by the same
// path, then averages it down to screen pixels.
struct Vec {
    double x, y, z;
};
Vec minus(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec wide(const Vec3& v)
{
    return {double(v.x), double(v.y), double(v.z)};
}

// Columns a strip fills: those of a cache line of the picture's rows (as the lines' strips).
constexpr int fill_strip_columns = 64;
constexpr std::size_t fill_window_points = std::size_t{1} << 17;  // placed at once, at most
constexpr std::uint32_t opaque = 0xff000000u;  // an image pixel's alpha, covering
// Runs a strip holds before it puts them: room taken on this thread, so that the strips'
// threads allocate nothing (a thread's first allocation may find no room for its arena).
constexpr std::size_t strip_run_room = 4096;

}  // namespace

// Turns the light from the viewer's frame to the world's by summing the view's axes weighted by
// its components. Only axis_h is brought to unit length here; axis_v and view_dir go in as they
// stand, so they need to be of unit length already for the direction to be true.
Vec3 world_light(const Vec3& light)
{
    const Vec u = wide(view_state.axis_h), v = wide(view_state.axis_v),
              d = wide(view_state.view_dir);
    const double u_length = std::sqrt(dot(u, u));
    const Vec along{u.x / u_length, u.y / u_length, u.z / u_length};
    const Vec l{double(light.x) * along.x + double(light.y) * v.x + double(light.z) * d.x,
                double(light.x) * along.y + double(light.y) * v.y + double(light.z) * d.y,
                double(light.x) * along.z + double(light.y) * v.z + double(light.z) * d.z};
    const double length = std::sqrt(dot(l, l));
    // Written as a negation so that NaN ends here too, as when axis_h has no length. The zero
    // vector returned makes light_cell's facing 0, which leaves ambient light alone.
    if (!(length > 0.0)) return {0.0f, 0.0f, 0.0f};
    return {float(l.x / length), float(l.y / length), float(l.z / length)};
}

// Works in doubles from the corners in the order of CellCorners: bit 0 of an index picks p or p +
// 1, bit 1 picks curve a or b. The side seen is settled first, because it decides which way the
// normal counts against the light.
CellLight light_cell(const CellCorners& c, const Vec3& eye, const Vec3& light, bool shaded)
{
    Vec p[4] = {{c.x[0], c.y[0], c.z[0]},
                {c.x[1], c.y[1], c.z[1]},
                {c.x[2], c.y[2], c.z[2]},
                {c.x[3], c.y[3], c.z[3]}};
    if (c.missing >= 0) {  // the triangle's plane: the missing corner from the other three
        // Flipping bit 0 gives the neighbour on the same curve, flipping bit 1 the one on the
        // other curve, and 3 - m the corner across. For m = 1 these are 0, 3 and 2, so p[1] = p[0]
        // + p[3] - p[2]. Whatever stood in the missing corner, NaN included, is overwritten before
        // use.
        const int m = c.missing, opposite = 3 - m, beside_a = m ^ 1, beside_b = m ^ 2;
        p[m] = {p[beside_a].x + p[beside_b].x - p[opposite].x,
                p[beside_a].y + p[beside_b].y - p[opposite].y,
                p[beside_a].z + p[beside_b].z - p[opposite].z};
    }
    // The cell's mean tangents across the curves (a to b) and along them, and their normal,
    // turned to the top (+z).
    const Vec across{(p[2].x - p[0].x + p[3].x - p[1].x) / 2,
                     (p[2].y - p[0].y + p[3].y - p[1].y) / 2,
                     (p[2].z - p[0].z + p[3].z - p[1].z) / 2};
    const Vec along{(p[1].x - p[0].x + p[3].x - p[2].x) / 2,
                    (p[1].y - p[0].y + p[3].y - p[2].y) / 2,
                    (p[1].z - p[0].z + p[3].z - p[2].z) / 2};
    Vec n = cross(across, along);
    // The cross product's sign depends on the direction the curves are drawn in; turning it
    // upwards makes top mean the same side for either order.
    if (n.z < 0.0) n = {-n.x, -n.y, -n.z};
    const Vec middle{(p[0].x + p[1].x + p[2].x + p[3].x) / 4,
                     (p[0].y + p[1].y + p[2].y + p[3].y) / 4,
                     (p[0].z + p[1].z + p[2].z + p[3].z) / 4};
    // The eye's position is compared with the cell's own middle, not with one view direction for
    // the whole picture, so under perspective two parallel cells can show different sides.
    const bool top = dot(n, minus(wide(eye), middle)) >= 0.0;
    if (!shaded) return {top, 1.0};
    const double length = std::sqrt(dot(n, n));
    // A cell whose corners fall on a line or a point has no normal; it gets ambient light instead
    // of a division by zero.
    if (!(length > 0.0)) return {top, ambient_light};
    // The normal is reversed for an underside, so the light counts on the side the eye sees.
    // Facing the light squarely gives 0.35 + 0.65 = 1; at 60 degrees from it, 0.35 + 0.65 * 0.5 =
    // 0.675; turned away, the clamp below leaves 0.35.
    const double facing = dot(n, wide(light)) / length * (top ? 1.0 : -1.0);
    return {top, ambient_light + diffuse_light * std::max(facing, 0.0)};
}

// With no image the runs go to the screen; with one, pixels are written into it and nothing is
// put. The hook hears of each visible run in the picture's own columns and rows. reach_out
// receives, for each screen column, the rows covered.
void KeptSurface::draw_filled(const SurfaceColours& colours, const Shading& shading,
                              const FillImage* image, const DrawnHook* hook,
                              std::vector<RowReach>* reach_out)
{
    const CurveOrder order = curve_order(view_state.view_dir);
    const Kept& k = kept(order.family);
    const std::size_t curves = k.u.size(), points = k.v.size(), chunks = chunk_count(points);
    const int width = image ? image->width : getmaxx() + 1;
    const int height = image ? image->height : getmaxy() + 1;
    const float factor = image ? image->factor : 1.0f;
    // Rounded up, so the last strip may be narrower: a width of 1000 makes 16 strips, the last
    // with 40 columns.
    const int strips = (width + fill_strip_columns - 1) / fill_strip_columns;
    // Upper 1 above lower 0 stands for no rows. It is set before the early return, so a caller
    // reads a valid answer even when there is nothing to draw.
    if (reach_out) reach_out->assign(std::size_t(screen_columns()), {1, 0});
    if (curves < 2 || points < 2) return;

    const TopColour top = colours.side(true, k.lowest, k.highest);
    const TopColour under = colours.side(false, k.lowest, k.highest);
    const Vec3 light = world_light(shading.light);
    // Curves of 1000 points go 131 at a time; curves longer than the whole allowance still go one
    // at a time. The return above keeps both the divisor and the upper bound of the clamp above
    // zero.
    const std::size_t window = std::clamp<std::size_t>(fill_window_points / points, 1, curves);

    struct Strip {
        FillHorizons horizons;
        std::vector<RgbRun> runs;
    };
    // Shared by both stages. During a pass, place writes only its own slot and fill_strip only its
    // own strip; first, count and the carried slot change only between passes, on the calling
    // thread.
    struct Filling {
        const KeptSurface& surface;
        const Kept& k;
        bool constant_x, reversed;
        const TopColour& top;
        const TopColour& under;
        bool shaded;
        Vec3 light, eye;
        int width, height;
        float factor;
        const FillImage* image;
        std::size_t row_step, column_step;  // pixels from one to the next in the image
        const DrawnHook* hook;
        // Slot s holds drawn curve first + s - 1: slot 0 the curve before the window's.
        std::vector<VectorPoint, Unfilled<VectorPoint>> at;
        std::vector<float, Unfilled<float>> rooms;  // heights as projected, where not as kept
        std::vector<const float*> drawn;            // a slot's heights as projected
        std::vector<ColumnBounds> bounds;
        std::vector<Strip> strips;
        std::size_t first = 0, count = 0;
        // From a place in drawing order to an index into the kept curves; with 10 curves reversed,
        // the first drawn is curve 9.
        std::size_t curve(std::size_t drawn_index) const
        {
            return reversed ? k.u.size() - 1 - drawn_index : drawn_index;
        }
    } job{*this,
          k,
          order.family == Family::constant_x,
          order.reversed,
          top,
          under,
          shading.on,
          light,
          view_state.eye,
          width,
          height,
          factor,
          image,
          image && image->column_major ? 1 : std::size_t(width),
          image && image->column_major ? std::size_t(height) : 1,
          hook,
          {},
          {},
          std::vector<const float*>(window + 1),
          std::vector<ColumnBounds>((window + 1) * chunks),
          std::vector<Strip>(std::size_t(strips))};
    job.at.resize((window + 1) * points);
    // Left empty when the kept heights are already as projected; place and the carrying step below
    // take emptiness as the sign of that.
    if (!k.projected_as_kept()) job.rooms.resize((window + 1) * points);
    for (int s = 0; s < strips; ++s) {
        const int first = s * fill_strip_columns;
        if (!image) job.strips[std::size_t(s)].runs.reserve(strip_run_room);
        // Reset once for the whole drawing, not for each window: later windows must still be
        // hidden by what earlier ones covered.
        job.strips[std::size_t(s)].horizons.reset(
            first, std::min(first + fill_strip_columns, width) - 1, height);
    }

    // Fills slot i + 1 with the window's curve i: its heights as projected, its points in the
    // picture and its chunks' column bounds. fill_strip reads all three, so the whole window is
    // placed before any strip is filled.
    const auto place = [](void* context, int i) {
        Filling& j = *static_cast<Filling*>(context);
        const std::size_t slot = std::size_t(i) + 1, length = j.k.v.size();
        const std::size_t curve = j.curve(j.first + std::size_t(i));
        float* room = j.rooms.empty() ? nullptr : j.rooms.data() + slot * length;
        const float* drawn = j.surface.heights_drawn(j.k, curve, room);
        j.drawn[slot] = drawn;
        VectorPoint* at = j.at.data() + slot * length;
        j.surface.place_points(j.k, j.constant_x, curve, drawn, j.factor, at);
        bound_placed(length, at, j.width, j.bounds.data() + slot * chunk_count(length));
    };
    // Goes through the window's pairs of neighbouring curves in drawing order, painting only this
    // strip's columns. Every strip reads the same slots, but horizons and runs are its own.
    const auto fill_strip = [](void* context, int s) {
        Filling& j = *static_cast<Filling*>(context);
        Strip& strip = j.strips[std::size_t(s)];
        FillHorizons& horizons = strip.horizons;
        const int low = s * fill_strip_columns;
        const int high = std::min(low + fill_strip_columns, j.width) - 1;
        const std::size_t length = j.k.v.size(), per_curve = chunk_count(length);
        // Slot 0 is empty in the first window, so its first pair is slots 1 and 2; later it holds
        // the carried curve. With 200 curves and a window of 131, the windows give 130 and 69
        // pairs, 199 in all.
        for (std::size_t slot = j.first == 0 ? 2 : 1; slot <= j.count; ++slot) {
            const VectorPoint* a = j.at.data() + (slot - 1) * length;
            const VectorPoint* b = j.at.data() + slot * length;
            const ColumnBounds* bounds_a = j.bounds.data() + (slot - 1) * per_curve;
            const ColumnBounds* bounds_b = j.bounds.data() + slot * per_curve;
            const std::size_t drawn_b = j.first + slot - 1;  // b's place in drawing order
            const std::size_t curve_a = j.curve(drawn_b - 1), curve_b = j.curve(drawn_b);
            // A cell's colour, worked out where it first shows.
            std::size_t coloured = length;
            std::uint32_t rgb = 0;
            // One remembered cell is enough, because horizons.cell makes all of a cell's calls to
            // show before the next cell starts. Starting from length, which is no cell's index,
            // means nothing is remembered for a new pair of curves.
            const auto colour_of = [&](std::size_t p) {
                if (coloured == p) return rgb;
                CellCorners c;
                const float* za = j.drawn[slot - 1];
                const float* zb = j.drawn[slot];
                const float ua = j.k.u[curve_a], ub = j.k.u[curve_b];
                const float vs[2] = {j.k.v[p], j.k.v[p + 1]};
                for (int q = 0; q < 4; ++q) {
                    const float u = q < 2 ? ua : ub, v = vs[q % 2];
                    c.x[q] = j.constant_x ? u : v;
                    c.y[q] = j.constant_x ? v : u;
                    // A pointer of its own: GCC 12 with -fsanitize=undefined indexes
                    // (q < 2 ? za : zb)[i] wrongly.
                    const float* const heights_of = q < 2 ? za : zb;
                    c.z[q] = heights_of[p + std::size_t(q % 2)];
                }
                // A point not drawn has an x that is not finite. At most one is found here, since
                // horizons.cell shows nothing for a cell lacking two; so the mean below is over
                // three or four heights.
                const VectorPoint placed[4] = {a[p], a[p + 1], b[p], b[p + 1]};
                for (int q = 0; q < 4; ++q)
                    if (!std::isfinite(placed[q].x)) c.missing = q;
                const CellLight lit = light_cell(c, j.eye, j.light, j.shaded);
                // Colour follows the kept heights, while the light above uses the heights as
                // projected; the two can differ.
                const float* sa = j.k.z.data() + curve_a * length;
                const float* sb = j.k.z.data() + curve_b * length;
                const float heights[4] = {sa[p], sa[p + 1], sb[p], sb[p + 1]};
                double sum = 0.0;
                int counted = 0;
                for (int q = 0; q < 4; ++q)
                    if (q != c.missing) {
                        sum += double(heights[q]);
                        ++counted;
                    }
                const double mean = sum / counted;
                const int colour = (lit.top ? j.top : j.under).colour_at(mean);
                rgb = shaded(shown_rgb(colour), lit.intensity);
                coloured = p;
                return rgb;
            };
            for (std::size_t c = 0; c < per_curve; ++c) {
                const auto reaches = [&](const ColumnBounds& bound) {
                    return bound.low <= high && bound.high >= low;
                };
                if (!reaches(bounds_a[c]) && !reaches(bounds_b[c])) continue;
                // A cell also needs point p + 1, so length points make length - 1 cells and the
                // last chunk stops one short.
                const std::size_t last = std::min(length - 1, (c + 1) * chunk_points);
                for (std::size_t p = c * chunk_points; p < last; ++p) {
                    const auto show = [&](int column, int first_row, int last_row) {
                        const std::uint32_t colour = colour_of(p);
                        if (j.hook && j.hook->filled)
                            j.hook->filled(j.hook->context, int(drawn_b), p, column, first_row,
                                           last_row);
                        if (j.image) {  // straight into it: its columns are the strip's own
                            std::uint32_t* at = j.image->pixels +
                                                std::size_t(first_row) * j.row_step +
                                                std::size_t(column) * j.column_step;
                            // The alpha set here is also what marks a pixel as covered when
                            // fill_smoothly averages the image.
                            for (int r = first_row; r <= last_row; ++r, at += j.row_step)
                                *at = opaque | colour;
                            return;
                        }
                        if (!strip.runs.empty()) {
                            RgbRun& end = strip.runs.back();
                            // Rows 10..14 followed by 15..20 in the same column and colour become
                            // one run 10..20. Only the latest run is tried.
                            if (end.x == column && end.last + 1 == first_row && end.rgb == colour) {
                                end.last = std::int16_t(last_row);
                                return;
                            }
                        }
                        // Emptying at capacity keeps push_back from ever growing the vector, which
                        // would allocate on a worker; clear keeps the room.
                        if (strip.runs.size() == strip.runs.capacity()) {  // full: put them
                            put_rgb_runs_alongside(strip.runs.data(), strip.runs.size());
                            strip.runs.clear();
                        }
                        strip.runs.push_back({std::int16_t(column), std::int16_t(first_row),
                                              std::int16_t(last_row), colour});
                    };
                    horizons.cell(a, b, p, show);
                }
            }
            // Only after the pair's last cell: joined sooner, a cell would hide others of the same
            // pair that share its columns.
            horizons.end_strip();
        }
        // What is left goes out at the end of each window, so no run waits for the next one.
        if (!j.image) put_rgb_runs_alongside(strip.runs.data(), strip.runs.size());
        strip.runs.clear();
    };
    // With a hook everything stays on the calling thread, so its calls never overlap.
    const int workers = hook ? 0 : drawing_workers();
    std::size_t carried = 0;  // slot of the last window's last curve
    for (job.first = 0; job.first < curves; job.first += window) {
        job.count = std::min(window, curves - job.first);
        if (job.first > 0) {  // that curve leads this window's
            std::memcpy(job.at.data(), job.at.data() + carried * points,
                        points * sizeof(VectorPoint));
            std::copy_n(job.bounds.begin() + std::ptrdiff_t(carried * chunks), chunks,
                        job.bounds.begin());
            // Kept heights stay where they are, so the pointer is enough. Heights in rooms are
            // about to be overwritten by this window's curves, so they are copied to slot 0 and
            // the pointer moved there.
            job.drawn[0] = job.drawn[carried];
            if (!job.rooms.empty()) {
                std::memcpy(job.rooms.data(), job.rooms.data() + carried * points,
                            points * sizeof(float));
                job.drawn[0] = job.rooms.data();
            }
        }
        for_each_block(workers, int(job.count), place, &job);
        for_each_block(workers, strips, fill_strip, &job);
        carried = job.count;
    }
    if (!image) tell_column_runs();
    if (!reach_out) return;
    // The rows covered, column by column of the screen: of an image, its sub-columns' and
    // sub-rows' (factor a whole number) taken together.
    const int f = std::max(1, int(factor));
    // floor, not integer division, because covered rows may lie above the picture: with f = 2, row
    // -1 belongs to screen row -1, while -1 / 2 would give 0. Rows 5..8 become 2..4.
    const auto screen_row = [f](int row) { return int(std::floor(double(row) / f)); };
    for (int s = 0; s < strips; ++s) {
        const int first = s * fill_strip_columns,
                  last = std::min(first + fill_strip_columns, width) - 1;
        for (int column = first; column <= last; ++column) {
            int upper = 0, lower = 0;
            const std::size_t c = std::size_t(column / f);
            if (c >= reach_out->size() ||
                !job.strips[std::size_t(s)].horizons.reach(column, upper, lower))
                continue;
            RowReach& reach = (*reach_out)[c];
            // The first sub-column with rows replaces the empty marker; the others widen it.
            // Taking the minimum with the marker's 1 would wrongly stretch the range.
            const bool none = reach.upper > reach.lower;
            reach.upper = none ? screen_row(upper) : std::min(reach.upper, screen_row(upper));
            reach.lower = none ? screen_row(lower) : std::max(reach.lower, screen_row(lower));
        }
    }
}

// Draws at f times the width and height, then mixes each f by f block into one screen pixel whose
// alpha is the share covered, which softens the surface's edges.
void KeptSurface::fill_smoothly(const SurfaceColours& colours, const Shading& shading)
{
    constexpr int f = fill_supersampling, samples = f * f;
    const int width = getmaxx() + 1, height = getmaxy() + 1;
    const std::size_t size = std::size_t(width) * f * std::size_t(height) * f;
    // Column after column, each column's rows together, as the cells fill them; clear
    // between drawings (each mixing clears what it read), fresh room being clear.
    if (fill_image_.size() != size) {
        fill_image_ = {};
        fill_image_.resize(size);
    } else if (!fill_image_clear_) {
        std::fill(fill_image_.begin(), fill_image_.end(), 0u);
    }
    // Stays false until the mixing has finished, so a drawing broken off by an exception makes the
    // next call clear the whole image.
    fill_image_clear_ = false;
    const FillImage image{fill_image_.data(), width * f, height * f, float(f), true};
    draw_filled(colours, shading, &image, nullptr, &fill_reach_);
    // Each screen pixel the mean of its image pixels' colours, covering as many of them as
    // the cells do, within the rows the cells reached in its column; a strip of columns at a
    // time, side by side.
    struct Mixing {
        std::uint32_t* image;
        const RowReach* reach;
        int width, height;
    } job{fill_image_.data(), fill_reach_.data(), width, height};
    const auto mix_strip = [](void* context, int s) {
        const Mixing& j = *static_cast<const Mixing*>(context);
        // Counted in screen columns, with the same bounds as the strips filled: for f = 2, strip 3
        // is image columns 192..255 and screen columns 96..127. fill_strip_columns must stay a
        // multiple of f.
        const int first = s * fill_strip_columns / f;
        const int last = std::min(first + fill_strip_columns / f, j.width) - 1;
        const std::size_t image_rows = std::size_t(j.height) * f;
        for (int c = first; c <= last; ++c) {
            const RowReach reach = j.reach[std::size_t(c)];
            // The reach is not clipped to the picture, so it is here. The empty marker 1, 0 also
            // ends with top below bottom and is skipped.
            const int top = std::max(reach.upper, 0), bottom = std::min(reach.lower, j.height - 1);
            if (top > bottom) continue;
            // One pointer for each image column under the screen column. Two are listed, which
            // suits f = 2; a larger f needs as many more.
            std::uint32_t* const columns[f] = {j.image + std::size_t(c) * f * image_rows,
                                               j.image + (std::size_t(c) * f + 1) * image_rows};
            // Indexed by screen row, so the height may not exceed max_screen_height; rows outside
            // top..bottom stay unset and are not put.
            std::uint32_t mixed[max_screen_height];  // the column's, rows top..bottom
            for (int r = top; r <= bottom; ++r) {
                unsigned red = 0, green = 0, blue = 0, covered = 0;
                for (std::uint32_t* column : columns)
                    for (int dr = 0; dr < f; ++dr) {
                        std::uint32_t& v = column[std::size_t(r) * f + std::size_t(dr)];
                        if ((v >> 24) == 0) continue;
                        red += v >> 16 & 0xffu;
                        green += v >> 8 & 0xffu;
                        blue += v & 0xffu;
                        ++covered;
                        v = 0;  // clear for the next drawing
                    }
                // Averages covered samples only, rounding to nearest, so uncovered ones do not
                // darken an edge; their share goes into alpha. A red sum of 301 over 3 samples
                // gives (301 + 1) / 3 = 100, and 3 of 4 covered gives alpha (765 + 2) / 4 = 191.
                // It must not be called with covered at 0, which the choice below ensures.
                const auto mean = [&](unsigned sum) { return (sum + covered / 2) / covered; };
                const unsigned alpha = (255u * covered + samples / 2) / samples;
                mixed[r] = covered == 0
                               ? 0u
                               : alpha << 24 | mean(red) << 16 | mean(green) << 8 | mean(blue);
            }
            put_image_alongside(mixed + top, c, top, 1, bottom - top + 1, max_screen_height, 1);
        }
    };
    const int strips = (width * f + fill_strip_columns - 1) / fill_strip_columns;
    for_each_block(drawing_workers(), strips, mix_strip, &job);
    fill_image_clear_ = true;
    // draw_filled leaves this call out when given an image, so it is made here, once the mixed
    // columns have been put.
    tell_column_runs();
}
