// The box round the data with numbered ticks, the colour key, the title, and their fit.
#include "programs/surface/box.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "gfx/font.h"
#include "gfx/graphics.h"
#include "gfx/vector.h"
#include "programs/surface/check.h"
#include "programs/surface/label_text.h"
#include "programs/surface/live.h"
#include "programs/surface/picture.h"
#include "render/colour_maps.h"
#include "view/view.h"

namespace {

constexpr int turn_samples = 72;            // views about z the first fit holds, 5 degrees apart
constexpr double degrees_per_turn = 360.0;  // a whole turn
constexpr int key_swatch = 8;               // pixels of the colour bar across
constexpr double bar_share = 0.5;           // of the picture's height: the colour bar's, at most
constexpr int flat_digits = 6;  // significant digits of the one height of a flat surface
// One text_gap above the glyphs and one below: draw_title writes text_gap under the margin, and
// fit_box keeps the box below these rows.
constexpr int title_rows = glyph_height + 2 * text_gap;
// This limit also keeps the length draw_ticks divides by away from zero, as an edge seen end on
// would have both ends in one pixel.
constexpr int shortest_edge = 12;  // pixels an edge must span on the screen to carry ticks

// The box in world units: x, y and the heights as drawn.
struct Box {
    // low[2] is never above high[2], even when the heights are drawn upside down; faces_eye counts
    // on that order.
    std::array<double, 3> low, high;
};

// From a height in the data to world z. With an offset of 10 and a scale of 2, height 13 is drawn
// at 6. Ticks on the z axis must pass through here too, or they would not line up with the box.
double drawn_height(const Options& o, double z)
{
    return (z - double(o.z_offset)) * double(o.z_scale);
}

// A negative z_scale swaps the ends, hence the min and max: heights 1 to 4 with offset 0 and scale
// -2 give -2 and -8, stored as low -8 and high -2.
Box box_of(const Options& o, const HeightBounds& heights)
{
    const double a = drawn_height(o, heights.lowest), b = drawn_height(o, heights.highest);
    const Range x = about_middle(o.x_range), y = about_middle(o.y_range);
    return {{x.min, y.min, std::min(a, b)}, {x.max, y.max, std::max(a, b)}};
}

// A place on the screen in fractions of a pixel, or a direction there of length 1; y grows
// downwards.
struct Screen {
    double x, y;
};

// Projects with the view in force, so the view must be set before anything here is drawn or
// measured.
Pixel pixel_at(const std::array<double, 3>& p)
{
    return project_to_pixel(float(p[0]), float(p[1]), float(p[2]));
}

bool on_screen(const Pixel& p)
{
    return p.column != off_screen && p.row != off_screen;
}

// Every pixel of the line from a to b, Bresenham's.
template <class Visit>
void each_line_pixel(Pixel a, Pixel b, Visit visit)
{
    // dy is kept negative, so that one error term serves both directions. Both ends are visited,
    // and a line of one pixel is visited once. From (0,0) to (3,1) the error starts at 2 and the
    // pixels are (0,0), (1,0), (2,1), (3,1).
    int x = a.column, y = a.row;
    const int dx = std::abs(b.column - x), dy = -std::abs(b.row - y);
    const int sx = x < b.column ? 1 : -1, sy = y < b.row ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        visit(x, y);
        if (x == b.column && y == b.row) return;
        // Taken once before either step, so that both tests judge the same error; when both hold,
        // the step is diagonal.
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
}

// Whether the face of the box at `side` (0 low, 1 high) of `axis` faces the eye.
bool faces_eye(const Box& box, int axis, int side)
{
    // The tests are strict and low is not above high, so at most one of the two faces of an axis
    // faces the eye. For a box from -5 to 5, an eye at 8 sees the high face, and an eye at 2
    // neither.
    const double eye = axis == 0   ? view_state.eye.x
                       : axis == 1 ? view_state.eye.y
                                   : view_state.eye.z;
    return side == 1 ? eye > box.high[std::size_t(axis)] : eye < box.low[std::size_t(axis)];
}

// A corner: side 0 or 1 of each axis.
std::array<double, 3> corner(const Box& box, int sx, int sy, int sz)
{
    return {sx ? box.high[0] : box.low[0], sy ? box.high[1] : box.low[1],
            sz ? box.high[2] : box.low[2]};
}

// An edge along `axis`, at `sides` of the other two axes in order.
struct Edge {
    // The sides mean low (0) or high (1) and follow the order of others(): for axis 1, side_a is
    // the side of x and side_b that of z.
    int axis;
    int side_a, side_b;  // of the first and second other axis
};

std::array<int, 2> others(int axis)
{
    return axis == 0 ? std::array{1, 2} : axis == 1 ? std::array{0, 2} : std::array{0, 1};
}

std::array<double, 3> edge_point(const Box& box, const Edge& e, double along)
{
    // `along` is a world coordinate on the edge's own axis, not a fraction of its length; the two
    // other coordinates come from the sides.
    const auto [a, b] = others(e.axis);
    std::array<double, 3> p{};
    p[std::size_t(e.axis)] = along;
    p[std::size_t(a)] = e.side_a ? box.high[std::size_t(a)] : box.low[std::size_t(a)];
    p[std::size_t(b)] = e.side_b ? box.high[std::size_t(b)] : box.low[std::size_t(b)];
    return p;
}

// Behind the surface: neither face it borders faces the eye.
bool behind(const Box& box, const Edge& e)
{
    // An edge borders two faces. If either faces the eye, the edge lies on the near side or the
    // outline, and draw_edge then draws it without asking what the surface covers.
    const auto [a, b] = others(e.axis);
    return !faces_eye(box, a, e.side_a) && !faces_eye(box, b, e.side_b);
}

void draw_edge(const Box& box, const Edge& e, const KeptSurface& surface, int colour)
{
    const Pixel from = pixel_at(edge_point(box, e, box.low[std::size_t(e.axis)]));
    const Pixel to = pixel_at(edge_point(box, e, box.high[std::size_t(e.axis)]));
    // An edge with one end off the screen is left out whole, not clipped.
    if (!on_screen(from) || !on_screen(to)) return;
    const bool hidden_behind = behind(box, e);
    // A vector picture has each stretch shown as one straight line, from the centre of its
    // first pixel to its last's, in place of its pixels.
    const bool recorded = vector_record() != nullptr;
    std::vector<std::vector<VectorPoint>> stretches;
    bool showing = false;
    {
        // Keeps the single pixels out of the vector picture. The pause must end with this block,
        // before the stretches are recorded below, or they would be lost as well.
        const VectorRecordPause pixels_alone;
        each_line_pixel(from, to, [&](int x, int y) {
            // A covered pixel ends the current stretch, so an edge that passes behind a hump comes
            // out as separate lines with the gap between them.
            if (hidden_behind && surface.covers(x, y)) {
                showing = false;
                return;
            }
            putpixel(x, y, colour);
            if (!recorded) return;
            const VectorPoint centre = pixel_centre(x, y);
            // The first pixel opens a stretch, the second gives it an end, and later ones move
            // that end. A stretch thus holds two points at most, and just one when a single pixel
            // shows.
            if (!showing) stretches.push_back({centre});
            else if (stretches.back().size() == 1) stretches.back().push_back(centre);
            else stretches.back().back() = centre;
            showing = true;
        });
    }
    for (std::vector<VectorPoint>& s : stretches) record_shape(recorded_line(colour, std::move(s)));
}

int text_width(const std::string& text)
{
    return int(text.size()) * glyph_width;
}

int widest(const std::vector<std::string>& labels)
{
    int w = 0;
    for (const std::string& l : labels) w = std::max(w, text_width(l));
    return w;
}

struct Rect {
    int left, top, width, height;
    bool overlaps(const Rect& r, int gap) const
    {
        // Rectangles nearer than `gap` count as overlapping, those exactly `gap` apart do not:
        // with a gap of 2, one from column 0, 10 wide, clashes with one at column 11 but not at
        // 12.
        return left < r.left + r.width + gap && r.left < left + width + gap &&
               top < r.top + r.height + gap && r.top < top + height + gap;
    }
};

// Where text width x height goes to lie beyond `anchor` in the direction `out`.
Rect placed(Screen anchor, Screen out, int width, int height)
{
    // `out` has length 1, so at least one of its parts is beyond 0.5 in size and moves the text
    // clear of the anchor; a smaller part centres it. For out (1, 0) the text starts at the
    // anchor's column, centred on its row.
    const double left = out.x > 0.5    ? anchor.x
                        : out.x < -0.5 ? anchor.x - width
                                       : anchor.x - width / 2.0;
    const double top = out.y > 0.5    ? anchor.y
                       : out.y < -0.5 ? anchor.y - height
                                      : anchor.y - height / 2.0;
    return {int(std::lround(left)), int(std::lround(top)), width, height};
}

// The ticks, numbers and name of one edge, outwards from the box's centre on the screen.
void draw_ticks(const Box& box, const Edge& e, const Ticks& ticks, const Options& o,
                const std::string& name, bool numbers, int colour, std::vector<Rect>& taken)
{
    const std::size_t axis = std::size_t(e.axis);
    const Pixel from = pixel_at(edge_point(box, e, box.low[axis]));
    const Pixel to = pixel_at(edge_point(box, e, box.high[axis]));
    const std::array<double, 3> middle{(box.low[0] + box.high[0]) / 2,
                                       (box.low[1] + box.high[1]) / 2,
                                       (box.low[2] + box.high[2]) / 2};
    const Pixel centre = pixel_at(middle);
    // The centre is needed as well as the ends: without it there is no telling which side of the
    // edge is outwards.
    if (!on_screen(from) || !on_screen(to) || !on_screen(centre)) return;
    const double dx = to.column - from.column, dy = to.row - from.row;
    const double length = std::hypot(dx, dy);
    if (length < shortest_edge) return;
    // The edge's direction turned by a right angle: an edge 30 across and 40 down has length 50
    // and gives (-0.8, 0.6).
    Screen out{-dy / length, dx / length};
    const Screen mid{(from.column + to.column) / 2.0, (from.row + to.row) / 2.0};
    // Of the two perpendiculars, takes the one pointing from the box's centre towards the edge's
    // middle, so that the numbers stay outside the box.
    if (out.x * (mid.x - centre.column) + out.y * (mid.y - centre.row) < 0) out = {-out.x, -out.y};

    // Both lists run parallel to ticks.values, with entries for points off the screen too, so that
    // one index serves all of them.
    std::vector<Pixel> at;
    std::vector<Rect> rects;
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
        // Ticks hold values of the data while the box is in world units, x and y being measured
        // from the middle of their ranges. The :: is needed because the local array `middle` hides
        // the function.
        const double v = e.axis == 2   ? drawn_height(o, ticks.values[i])
                         : e.axis == 0 ? ticks.values[i] - ::middle(o.x_range)
                                       : ticks.values[i] - ::middle(o.y_range);
        const Pixel p = pixel_at(edge_point(box, e, v));
        at.push_back(p);
        const Screen anchor{p.column + out.x * (tick_length + text_gap),
                            p.row + out.y * (tick_length + text_gap)};
        rects.push_back(placed(anchor, out, text_width(ticks.labels[i]), glyph_height));
    }
    // Every other number left out while neighbours overlap.
    std::size_t every = 1;
    // The step doubles until numbers that far apart no longer touch. With 7 numbers it tries 1, 2
    // and 4; if 4 is still crowded it ends at 8, which leaves the first number alone.
    for (bool crowded = true; crowded && every < rects.size(); every *= 2) {
        crowded = false;
        for (std::size_t i = every; i < rects.size(); i += every)
            crowded = crowded || rects[i].overlaps(rects[i - every], text_gap);
        if (!crowded) break;
    }
    // Taken after the early returns, so that each way out leaves the caller's colour as it was.
    const int previous = getcolor();
    setcolor(colour);
    double reach = 0.0;  // of the numbers outwards from the edge
    for (std::size_t i = 0; i < at.size(); ++i) {
        const Pixel p = at[i];
        if (!on_screen(p)) continue;
        line(p.column, p.row, int(std::lround(p.column + out.x * tick_length)),
             int(std::lround(p.row + out.y * tick_length)));
        // The tick itself is already drawn: leaving out a number never leaves out its mark.
        if (!numbers || i % every != 0) continue;
        const auto clash = [&](const Rect& r) { return r.overlaps(rects[i], text_gap); };
        if (std::any_of(taken.begin(), taken.end(), clash)) continue;  // another edge's
        taken.push_back(rects[i]);
        outtextxy(rects[i].left, rects[i].top, ticks.labels[i].c_str());
        // How far the number extends along `out`: its full width for an edge with text at its
        // side, the glyph height for one with text below. Numbers left out do not count.
        reach =
            std::max(reach, std::fabs(out.x) * rects[i].width + std::fabs(out.y) * glyph_height);
    }
    if (numbers) {
        const std::string shown = font_text(name);
        // Starts past the longest number written, so the name cannot run into this edge's own
        // numbers; if it meets other text it is left out.
        const double beyond = tick_length + text_gap + reach + text_gap;
        const Rect r = placed({mid.x + out.x * beyond, mid.y + out.y * beyond}, out,
                              text_width(shown), glyph_height);
        if (std::none_of(taken.begin(), taken.end(),
                         [&](const Rect& t) { return t.overlaps(r, text_gap); })) {
            taken.push_back(r);
            outtextxy(r.left, r.top, shown.c_str());
        }
    }
    setcolor(previous);
}

// The vertical edge at the left of the outline: of the two where one face meets the eye and
// the other does not, the one further left on the screen.
std::optional<Edge> left_vertical(const Box& box)
{
    // Stays empty when no vertical edge is on the outline, as when the eye is straight above the
    // box, within its x and y ranges; the z axis then gets no ticks.
    std::optional<Edge> best;
    int best_column = std::numeric_limits<int>::max();
    for (int sx = 0; sx < 2; ++sx)
        for (int sy = 0; sy < 2; ++sy) {
            if (faces_eye(box, 0, sx) == faces_eye(box, 1, sy)) continue;
            const Pixel p = pixel_at(corner(box, sx, sy, 0));
            if (!on_screen(p) || p.column >= best_column) continue;
            best_column = p.column;
            best = Edge{2, sx, sy};
        }
    return best;
}

// The edges of the bands, each written with the fewest significant digits that keep every
// label apart from the others and within a hundredth of a band of its edge.
std::vector<BarTick> band_edges(double lowest, double highest)
{
    constexpr double shown_within = 0.01;  // of a band
    constexpr int most_digits = 17;
    // Must be above zero, which bar_ticks sees to by handling a flat surface first.
    const double span = highest - lowest;
    std::vector<BarTick> edges;
    // Each round writes all the edges afresh with one digit more. At 17 digits a double reads back
    // unchanged, so the last round loses nothing to rounding.
    for (int digits = 1; digits <= most_digits; ++digits) {
        edges.clear();
        bool apart = true;
        for (int i = 0; i <= height_band_count; ++i) {
            const double value = lowest + span * i / height_band_count;
            // The label is read back as a number to measure what its rounding moved.
            std::string label = with_digits(value, digits);
            apart = apart && std::fabs(std::strtod(label.c_str(), nullptr) - value) <=
                                 shown_within * span / height_band_count;
            // The values rise, so equal labels can only be neighbours, and a look at the last one
            // is enough.
            if (!edges.empty() && edges.back().label == label) apart = false;
            edges.push_back({value, std::move(label)});
        }
        if (apart) break;
    }
    return edges;
}

bool by_height(const Options& o)
{
    return top_colour_of(o) == colour_by_height || under_colour_of(o) == colour_by_height;
}

bool banded(const Options& o)
{
    return colour_map_named(colour_map_of(o))->bands();
}

int margin_of(const Options& o)
{
    // A share of the shorter side, but at least one pixel in a tiny picture.
    return std::max(1, int(std::lround(double(fit_margin) * std::min(o.width, o.height))));
}

}  // namespace

std::vector<BarTick> bar_ticks(const Options& o, const HeightBounds& heights)
{
    const double lowest = heights.lowest, highest = heights.highest;
    // Written with ! so that bounds that are not numbers also take this way out, before anything
    // divides by their span.
    if (!(lowest < highest)) return {{lowest, with_digits(lowest, flat_digits)}};
    if (banded(o)) return band_edges(lowest, highest);
    const Ticks z = box_ticks(o, heights).z;
    std::vector<BarTick> ticks;
    // A tick outside the heights has no row of its own; bar_row would push it onto an end of the
    // bar.
    for (std::size_t i = 0; i < z.values.size(); ++i)
        if (z.values[i] >= lowest && z.values[i] <= highest)
            ticks.push_back({z.values[i], z.labels[i]});
    return ticks;
}

int bar_row(double value, const HeightBounds& heights, int bar_height)
{
    // Of a row: a value this near a row's lower edge lies on it, whatever rounding did.
    constexpr double on_edge = 1e-6;
    const double span = double(heights.highest) - heights.lowest;
    if (!(span > 0.0)) return 0;
    // Rows count from the bottom. For heights 0 to 10 on 100 rows, 5 gives row 50, while 10 gives
    // 100 and is clamped to 99. The clamp needs a bar of at least one row.
    const double rows = (value - heights.lowest) / span * bar_height;
    return std::clamp(int(std::floor(rows + on_edge)), 0, bar_height - 1);
}

BoxTicks box_ticks(const Options& o, const HeightBounds& heights)
{
    // In the data's own units, so that the labels show the user's values; draw_ticks turns them
    // into places on the box.
    BoxTicks t{nice_ticks(o.x_range.min, o.x_range.max), nice_ticks(o.y_range.min, o.y_range.max),
               nice_ticks(heights.lowest, heights.highest)};
    return t;
}

int box_colour(const Options& o)
{
    constexpr int choices[] = {7, 15, 14, 13, 8};  // light grey, white, yellow, magenta, grey
    for (const int c : choices) {
        const bool banded =
            std::find(std::begin(height_band_colours), std::end(height_band_colours), c) !=
            std::end(height_band_colours);
        // Takes the first choice that neither side of the surface uses and, when heights give the
        // colours, that is no band's colour. With plain sides of 7 and 15 the box gets 14.
        if (c != top_colour_of(o) && c != under_colour_of(o) && !(by_height(o) && banded)) return c;
    }
    return 7;
}

// Measures the box's eight corners in every sampled turn, then finds the one scale and centre that
// hold them all in the room the text leaves. The size thus stays the same while the picture turns.
Fit fit_box(const Options& o, const HeightBounds& heights, const PictureText& text)
{
    const Box box = box_of(o, heights);
    // The bounds start inside out: if no corner projects to a finite point, low stays above high
    // and the fit is returned without `ok` being set.
    double h_low = std::numeric_limits<double>::infinity(), h_high = -h_low;
    double v_low = h_low, v_high = -h_low;
    for (int k = 0; k < turn_samples; ++k) {
        set_view(
            hand_options(o, HandView{.turn = degrees_per_turn * k / turn_samples}, std::nullopt));
        for (int c = 0; c < 8; ++c) {
            // The bits of c choose the sides: 5 is binary 101, so high x, low y, high z.
            const std::array<double, 3> p = corner(box, c & 1, (c >> 1) & 1, (c >> 2) & 1);
            float h = 0.0f, v = 0.0f;
            project_point(float(p[0]), float(p[1]), float(p[2]), h, v);
            if (!std::isfinite(h) || !std::isfinite(v)) continue;
            h_low = std::min(h_low, double(h));
            h_high = std::max(h_high, double(h));
            v_low = std::min(v_low, double(v));
            v_high = std::max(v_high, double(v));
        }
    }
    // The loop replaced the shared view at each turn; this puts back the one the options ask for.
    set_view(o);
    const int margin = margin_of(o);
    // The key takes room at the right only and the title at the top only, so the box is centred in
    // what is left, not in the picture.
    const double left = margin + text.pad_x,
                 right = o.width - 1 - margin - text.pad_x - text.key_width;
    const double top = margin + text.pad_y + text.title_height,
                 bottom = o.height - 1 - margin - text.pad_y;
    Fit fit;
    if (!(h_low < h_high) || !(v_low < v_high) || right <= left || bottom <= top) return fit;
    // The tighter direction decides: a room of 400 by 300 for an extent of 2 by 2 allows 200 and
    // 150, so 150.
    const double scale =
        std::min((right - left) / (h_high - h_low), (bottom - top) / (v_high - v_low));
    fit.ok = true;
    fit.scale = float(scale);
    // Brings the middle of the extent to the middle of the room. With the room's middle at 200,
    // scale 100 and h from -1 to 2, the centre is 200 - 50 = 150. The sign differs for v, which
    // grows upwards while rows grow downwards.
    fit.centre_x = float(std::round((left + right) / 2.0 - scale * (h_low + h_high) / 2.0));
    fit.centre_y = float(std::round((top + bottom) / 2.0 + scale * (v_low + v_high) / 2.0));
    return fit;
}

PictureText picture_text(const Options& o, const HeightBounds& heights)
{
    const BoxTicks t = box_ticks(o, heights);
    const int names = std::max({text_width(font_text(o.x_label)), text_width(font_text(o.y_label)),
                                text_width(font_text(o.z_label))});
    const int numbers_width =
        std::max({widest(t.x.labels), widest(t.y.labels), widest(t.z.labels)});
    PictureText text;
    text.key = by_height(o);
    if (text.key) {
        std::vector<std::string> labels;
        for (const BarTick& b : bar_ticks(o, heights)) labels.push_back(b.label);
        text.key_width = text_gap * 2 + key_swatch + tick_length + widest(labels);
    }
    const std::string title = font_text(o.title);
    const int margin = margin_of(o);
    // Gives up the least needed text first: the title, then the numbers with the names, and after
    // the loop the key.
    for (const auto& [title_shown, numbers_shown] :
         {std::pair{true, true}, std::pair{false, true}, std::pair{false, false}}) {
        text.title = title_shown && !o.title.empty() && text_width(title) <= o.width - 2 * margin;
        text.numbers = numbers_shown;
        text.title_height = text.title ? title_rows : 0;
        // Numbers and names are reckoned side by side at their widest, since any edge may come to
        // lie at the side of the picture as it turns.
        text.pad_x =
            tick_length + (text.numbers ? 2 * text_gap + numbers_width + text_gap + names : 1);
        text.pad_y = tick_length + (text.numbers ? 2 * text_gap + 2 * glyph_height + text_gap : 1);
        const int room_x = o.width - 2 * margin - 2 * text.pad_x - text.key_width;
        const int room_y = o.height - 2 * margin - 2 * text.pad_y - text.title_height;
        // The text may stay if the box keeps at least half the picture each way.
        if (room_x >= o.width / 2 && room_y >= o.height / 2) return text;
    }
    text.key = false;  // not even the key: the box alone
    text.key_width = 0;
    return text;
}

void draw_box(const Options& o, const KeptSurface& surface, const HeightBounds& heights,
              const PictureText& text, int colour)
{
    const Box box = box_of(o, heights);
    for (int axis = 0; axis < 3; ++axis)
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) draw_edge(box, Edge{axis, a, b}, surface, colour);
    const BoxTicks t = box_ticks(o, heights);
    // The x and y ticks go on the bottom edges when the eye is above the box's middle, else on the
    // top ones, and below on the sides nearer the eye.
    const int z_side = view_state.eye.z > (box.low[2] + box.high[2]) / 2 ? 0 : 1;
    const int x_side = view_state.eye.x > (box.low[0] + box.high[0]) / 2 ? 1 : 0;
    const int y_side = view_state.eye.y > (box.low[1] + box.high[1]) / 2 ? 1 : 0;
    // Shared by the three axes, so their order is a ranking: x places its text first, and z gives
    // way where it would overlap.
    std::vector<Rect> taken;  // the text placed so far
    draw_ticks(box, Edge{0, y_side, z_side}, t.x, o, o.x_label, text.numbers, colour, taken);
    draw_ticks(box, Edge{1, x_side, z_side}, t.y, o, o.y_label, text.numbers, colour, taken);
    if (const std::optional<Edge> z = left_vertical(box))
        draw_ticks(box, *z, t.z, o, o.z_label, text.numbers, colour, taken);
}

int bar_height(const Options& o)
{
    // A number is centred on its row, so the ones at the two ends stick out by half a glyph each;
    // one glyph height is kept free for both.
    const int room = o.height - 2 * margin_of(o) - glyph_height;
    const int rows = std::min(int(o.height * bar_share), room);
    // The bands as many rows each, so that every edge falls between two rows.
    return banded(o) ? rows - rows % height_band_count : rows;
}

void draw_key(const Options& o, const SurfaceColours& colours, const HeightBounds& heights,
              const PictureText& text, int colour)
{
    if (!text.key) return;
    const int height = bar_height(o);
    if (height < 1) return;
    const int left = o.width - margin_of(o) - text.key_width + text_gap;
    // Centres the bar: 240 rows in a picture 480 high fill rows 120 to 359.
    const int bottom = (o.height + height) / 2 - 1;  // the bar's lowest row
    const int previous = getcolor();
    // Row i from the bottom shows the colour of the heights at its middle.
    TopColour bar = colours.side(true, heights.lowest, heights.highest);
    // The top side may have a plain colour while only the underside goes by height; the bar must
    // show heights either way.
    bar.by_height = true;
    const double span = double(heights.highest) - heights.lowest;
    for (int i = 0; i < height; ++i) {
        setcolor(bar.colour_at(heights.lowest + span * (i + 0.5) / height));
        line(left, bottom - i, left + key_swatch - 1, bottom - i);
    }
    setcolor(colour);
    // Starts so large that the first number is not held back by the spacing test.
    int last_label = std::numeric_limits<int>::max();  // row of the last number written
    for (const BarTick& t : bar_ticks(o, heights)) {
        const int row = bottom - bar_row(t.value, heights, height);
        line(left + key_swatch, row, left + key_swatch + tick_length - 1, row);
        // The values rise, so rows go up the screen and the difference is the distance from the
        // number below. One too close is skipped, though its tick stays.
        if (!text.numbers || last_label - row < glyph_height + 1) continue;
        outtextxy(left + key_swatch + tick_length + text_gap - 1, row - glyph_height / 2,
                  t.label.c_str());
        last_label = row;
    }
    setcolor(previous);
}

void draw_title(const Options& o, const PictureText& text, int colour)
{
    if (!text.title) return;
    const std::string shown = font_text(o.title);
    const int previous = getcolor();
    setcolor(colour);
    // Centred on the whole picture, not on the box beside the key; picture_text has already
    // checked that the title fits between the margins.
    outtextxy((o.width - text_width(shown)) / 2, margin_of(o) + text_gap, shown.c_str());
    setcolor(previous);
}
