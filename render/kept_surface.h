// Heights of z = f(x, y) sampled once and kept, drawn from any side with hidden parts removed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/vector.h"
#include "platform/large_pages.h"
#include "render/column_strips.h"
#include "render/filled.h"
#include "render/fine_horizons.h"
#include "render/horizon.h"
#include "render/plot.h"
#include "render/sampling.h"
#include "render/unfilled.h"
#include "view/view.h"

constexpr int vector_sub_columns = 8;      // horizon columns a pixel for vector pictures
constexpr float vector_tolerance = 0.25f;  // pixels a simplified piece may stray
constexpr int smooth_sub_columns = 1;      // horizon columns a pixel for smooth lines: their rows
                                           // stay unrounded; 8 cost 1.9 x the plain picture's time
constexpr float smooth_tolerance = 0.25f;  // pixels a smooth line's piece may stray
constexpr int fill_supersampling = 2;      // image pixels a picture's pixel, each way, of a smooth
                                           // fill and of a vector file's fill
// Pixels of the largest picture filled so: a larger one's pixels are small enough to be
// filled a pixel at a time, which spares its image's room (4 bytes an image pixel).
constexpr long most_supersampled_pixels = 1920L * 1080L;

struct SurfaceColours {
    int top = 2;                   // colour of the top side
    int under = 15;                // colour of the underside
    bool top_by_height = false;    // true: the top side by height, low to high
    bool under_by_height = false;  // true: the underside the same
    int map_first = 0;             // by height: the lowest of map_levels colours, in order
    int map_levels = 0;            // 0: the bands from blue to red (render/plot.h)
    int over_fill = -1;  // filled, with lines: both sides' lines in this colour (one whose
                         // opacity darkens the fill under it); -1: in the sides' own

    // A side's colours over the heights lowest..highest.
    TopColour side(bool top_side, double lowest, double highest) const
    {
        const double span = highest - lowest;
        const int levels = map_levels > 0 ? map_levels : height_band_count;
        return {top_side ? top : under,
                top_side ? top_by_height : under_by_height,
                lowest,
                span > 0.0 ? levels / span : 0.0,
                map_first,
                map_levels};
    }
};

// How a drawing treats its curves' points.
struct DrawRules {
    bool joined = false;     // each point joined to the next by a line (a gap breaks it)
    bool side_seen = false;  // colour of the side the eye sees there (the surface's normal
                             // against the direction to the eye, a tie to the top; joined,
                             // past a horizon the column had, as that horizon tells); false:
                             // top above the upper horizon, under below the lower
    bool mesh = false;       // joined, with the other family's curves between each curve
                             // and the one before it, against the same horizons
    bool smooth = false;     // joined curves on a true-colour screen keeping no vector
                             // record: their visible pieces drawn anti-aliased at their
                             // sub-pixel positions (gfx smooth_polyline) in place of the
                             // pixels, whose horizons still decide covers()
    bool filled = false;     // each cell between neighbouring curves painted where the
                             // horizons show it, shaded as `shading` says; joined curves then
                             // drawn over it, hidden where the fill hides them; the fill's
                             // horizons decide covers()
    Shading shading = {};
};

// Told of every pixel a drawing plots, in order: which curve (0 the nearest) and colour.
// Filled: told of every run of rows a cell paints, by the curve that ends its strip (as
// `curve`) and the point that begins it along the curves.
struct DrawnHook {
    void (*drawn)(void* context, int curve, Pixel p, int colour);
    void* context;
    void (*filled)(void* context, int curve, std::size_t point, int column, int first,
                   int last) = nullptr;
};

// A picture filled into an image in place of the screen: picture coordinates times `factor`.
struct FillImage {
    std::uint32_t* pixels;  // 0xAARRGGBB row after row, width a row (or column after column);
    int width, height;      // left as they are where no cell shows, a cell's pixels opaque
    float factor;
    bool column_major = false;  // column after column, height a column
};

struct HeightBounds {
    float lowest = 0.0f, highest = 0.0f;  // of the heights drawn, before z_scale; 0: none
};

constexpr float fit_margin = 0.04f;  // fit's margin on every side, of the smaller picture side

struct Fit {
    bool ok = false;        // false: no finite point to fit, nothing changed
    float scale = 0.0f;     // pixels per unit on the plane
    float centre_x = 0.0f;  // pixel column of the plane centre, a whole number
    float centre_y = 0.0f;  // pixel row of the plane centre, a whole number
};

// The heights of one surface, sampled per family the first time a view needs that family and
// kept; a draw from a new view projects the kept heights again and runs fresh horizons.
class KeptSurface {
public:
    KeptSurface(HeightSource source, const SurfaceSettings& settings);
    ~KeptSurface();                        // a sampling in the background cut short and waited for
    KeptSurface(KeptSurface&&) = default;  // never while sampling in the background
    KeptSurface& operator=(KeptSurface&&) = delete;

    // Samples the family now unless it is kept already; draw, fit and counts do this
    // themselves when they need it.
    void sample(Family family);
    // Starts sampling the family on a pool thread and returns at once, unless it is kept or
    // started already; whatever needs the family later waits for it, or samples it here
    // when no thread has begun. The source is then called from that thread too.
    void sample_in_background(Family family);
    PointCounts counts(Family family);          // of the family's sampled points
    HeightBounds height_bounds(Family family);  // of the family's sampled points
    // The finite heights of the family's points, every `every`-th of them in sampling order.
    std::vector<float> finite_heights(Family family, std::size_t every);
    // Draws the heights kept as (z - offset) scale from now on, leaving out those outside
    // clip_min..clip_max (the settings' other fields stay).
    void set_heights_drawn(float offset, float scale, float clip_min, float clip_max);

    // Draws the family curve_order(view_state.view_dir) gives, nearest curve first, as
    // draw_surface does: both horizon tests for every point, a column's first point ends in
    // the under colour. Holds the pixels of a few curves at a time, in room kept from draw to
    // draw. Needs setup_view and an open screen. A family not kept yet is sampled as it is
    // drawn, each curve where it is located, unless the drawing needs it whole first (bands
    // by height, sides seen, a mesh).
    // `rules` may join the points and colour by the side seen instead; `hook` is told of
    // every pixel.
    // While the graphics layer keeps a vector record (gfx/vector.h), the visible pieces go
    // into it too, decided on horizons vector_sub_columns finer than the pixels', a mesh's
    // strips of the other family's curves with each curve as the pixels have them.
    void draw(const SurfaceColours& colours, DrawRules rules = {}, const DrawnHook* hook = nullptr);
    // The next draw is the only one: heights it samples as it draws, where every finite one
    // is drawn as it is, are then held as their counts and bounds alone, not point by point
    // (anything that needs them after samples them again).
    void draw_once();

    // The largest scale, and the whole-number centre, at which every finite point of the
    // family the view draws, and, when axes_length > 0, the origin and the ends of the axes
    // draw_axes(axes_length, ...) draws, land inside a width x height picture with a small
    // margin, centred. Needs setup_view; reads no scale or centre.
    Fit fit(int width, int height, int axes_length);

    const SurfaceSettings& settings() const { return settings_; }

    // Whether the last draw's horizons cover the pixel: it lies between the highest and the
    // lowest row drawn in its column, where the surface hides what lies behind it.
    bool covers(int column, int row) const;

private:
    // `plotted` false: the horizons alone, no pixel put (joined curves).
    void draw_pixels(const SurfaceColours& colours, DrawRules rules, const DrawnHook* hook,
                     bool plotted = true);
    // The visible pieces, on horizons `sub_columns` finer than the pixels', to `sink`;
    // `for_pixels`: as FineHorizons::for_pixels keeps them.
    void draw_pieces(const SurfaceColours& colours, DrawRules rules, PieceSink& sink,
                     int sub_columns, float tolerance, bool for_pixels);
    // draw_pixels' joined curves, a window at a time: located on `workers` workers and this
    // thread, then passed in strips of columns side by side.
    template <class Drawing>
    void pass_in_strips(const Drawing& d, void (*locate)(void* context, int curve, int slot),
                        int workers, int window);

    struct Kept {
        bool sampled = false;
        std::vector<float> u;  // each curve's parameter, in sampling order (umax first)
        std::vector<float> v;  // the parameter along a curve, the same for every curve
        // Heights, curve by curve: z[curve * v.size() + point], as sampled; left unfilled
        // until then, so that each curve's pages are first touched where it is sampled.
        std::vector<float, Unfilled<float>> z;
        float finite_lowest = 0.0f, finite_highest = 0.0f;  // of the finite heights sampled;
                                                            // lowest > highest when none
        bool heights_kept = true;  // false: z let go once drawn, the counts and bounds kept
        bool as_sampled = true;    // the heights are projected as they are (z_scale 1, z_offset 0)
        bool all_usable = true;    // no point is left out: every height finite, within the clip
                                   // and still a float once drawn
        PointCounts counts;
        float lowest = 0.0f, highest = 0.0f;  // usable heights' range; equal when none

        bool projected_as_kept() const { return as_sampled && all_usable; }  // z needs no room
    };

    void apply_heights(Kept& k);  // as_sampled, all_usable, clipped, lowest and highest from z
    // The family's curve parameters and room for its heights, unfilled, a summary a curve.
    // `keeping`: room for every height; else none, the heights let go as they are drawn.
    void make_room(Kept& k, Family family, std::vector<CurveSummary>& summaries,
                   bool keeping) const;
    // Whether a drawing samples the family itself as it goes: not kept yet (a sampling in
    // the background settled first), and no bands by height, sides seen or mesh, which
    // need the family whole before its first curve.
    bool samples_as_drawn(Family family, const SurfaceColours& colours, DrawRules rules);

    Kept& kept(Family family);              // the family, sampled now if it is not kept yet
    const Kept& summarised(Family family);  // the same, or its counts and bounds alone
    struct Behind;                          // a family sampled in the background
    // Samples the family's heights into k on `workers` workers and this thread, a summary a
    // curve; false when `stop` was set meanwhile.
    bool fill_family(Kept& k, Family family, int workers, const Behind* stop,
                     std::vector<CurveSummary>& summaries) const;
    void keep_family(Kept& k, const std::vector<CurveSummary>& summaries);  // counts, ranges
    // Ends the sampling in the background: waits for it, or takes it back where no thread
    // has begun; keeps what it sampled when `keep`.
    void settle_behind(bool keep);
    // Whether the point z[i] is drawn, and its height as projected: times z_scale, 0 where
    // it is not drawn.
    bool usable(const Kept& k, std::size_t i) const;
    float height_drawn(const Kept& k, std::size_t i) const;
    // The curve's heights as projected: z itself, or written into room (a curve's length).
    const float* heights_drawn(const Kept& k, std::size_t curve, float* room) const;
    // at[p]: where the curve's point p, of height z[p] as sampled, lands, off_screen where it
    // is not drawn; `all_usable`: every point of this curve is drawn (k.all_usable, or known
    // of the curve).
    void locate_curve(const Kept& k, const CurveLocator& locator, std::size_t curve, const float* z,
                      Pixel* at, bool all_usable) const;
    // seen[p]: the normal at the curve's point p (from its neighbours) against the way from
    // it to the eye; >= 0 where the eye sees the top.
    void sides_seen(const Kept& k, Family family, std::size_t curve, float* seen) const;
    // Curves placed for a vector picture, slot by slot: where each point lands in picture
    // coordinates (x not finite where it is not drawn), its sides' colours and, when the
    // rules say, the side seen there; with room for one curve's heights as projected.
    // place_curve writes slot `slot` of `out`, using `room` (one curve's heights, where
    // they are not projected as kept) for the heights as projected.
    struct Placed {  // each point written as it is placed: the room left unfilled
        std::vector<VectorPoint, Unfilled<VectorPoint>> at;
        std::vector<int, Unfilled<int>> top, under;
        std::vector<float, Unfilled<float>> seen, room;
        PointColours colours(int top_way = 0) const  // top_way: PointColours'
        {
            return {top.data(), under.data(), seen.empty() ? nullptr : seen.data(), top_way};
        }
    };
    void place_curve(const Kept& k, Family family, std::size_t curve, std::size_t slot,
                     const TopColour& top, const TopColour& under, bool side_seen, Placed& out,
                     float* room) const;
    // Room to place `curves` curves of `of`, with their sides seen when `side_seen`.
    static Placed placed_room(const Kept& of, std::size_t curves, bool side_seen);
    // The cells of the family the view draws, filled onto the screen (image null) or into
    // the image; `reach`, when given, the rows they covered in each screen column.
    struct RowReach {
        int upper, lower;  // rows; upper > lower: none
    };
    void draw_filled(const SurfaceColours& colours, const Shading& shading, const FillImage* image,
                     const DrawnHook* hook, std::vector<RowReach>* reach);
    // at[p]: where the curve's point p lands in picture coordinates times `factor`, x not
    // finite where it is not drawn; `drawn` its heights as projected.
    void place_points(const Kept& k, bool constant_x, std::size_t curve, const float* drawn,
                      float factor, VectorPoint* at) const;
    // Whether a picture of the screen's size is filled at fill_supersampling.
    static bool supersampled();
    // The cells filled into fill_image_ at fill_supersampling times the screen's size, then
    // each screen pixel mixed from its image pixels: the fill's edges smooth.
    void fill_smoothly(const SurfaceColours& colours, const Shading& shading);
    // draw with rules.filled: the cells, then any lines over them.
    void draw_filled_picture(const SurfaceColours& colours, DrawRules rules, const DrawnHook* hook);
    // draw's smooth lines (rules.smooth); the horizons covers() reads are theirs unless
    // `pixels_drawn` (the pixels' horizons ran first: a mesh, a hook).
    void draw_smooth(const SurfaceColours& colours, DrawRules rules, bool pixels_drawn);

    HeightSource source_;
    SurfaceSettings settings_;
    Kept families_[2];      // constant_x, constant_y
    CurveLocator locator_;  // the view's tables for the family drawn
    Horizons horizons_;
    std::vector<Pixel, Unfilled<Pixel>> room_at_;     // where a window of curves' points land
    std::vector<float, Unfilled<float>> room_seen_;   // (kept from draw to draw), sides seen there
    CurveLocator cross_locator_;                      // a mesh's other family: its view's tables,
    std::vector<Pixel, Unfilled<Pixel>> cross_at_;    // where its points land
    std::vector<float, Unfilled<float>> cross_seen_;  // and the sides seen there
    // Joined curves passed in strips of columns side by side: the strips, and the columns
    // each chunk of the window's curves and of a mesh's other family reaches.
    std::vector<ColumnStrip> strips_;
    std::vector<ColumnBounds, Unfilled<ColumnBounds>> room_bounds_, cross_bounds_;
    std::shared_ptr<Behind> behind_;    // the sampling in the background, until settled
    bool drawn_once_ = false;           // draw_once: the next draw's heights need not be kept
    std::vector<RowReach> fill_reach_;  // the last fill's rows covered, column by column
    // The last smooth fill, at its image's size, column after column.
    std::vector<std::uint32_t, LargePages<std::uint32_t>> fill_image_;
    bool fill_image_clear_ = true;  // fill_image_ all 0: as it is made, and once mixed
};
