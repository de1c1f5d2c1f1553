// Floating horizons finer than the picture's pixels: the visible pieces of curves as polylines.
#pragma once

#include <cstddef>
#include <vector>

#include "gfx/vector.h"

// Receives each visible piece of a curve: its colour and its points, in picture coordinates.
class PieceSink {
public:
    virtual ~PieceSink() = default;
    virtual void piece(int colour, const std::vector<VectorPoint>& points) = 0;
};

// Horizons over a picture `width` x `height` pixels, in `sub_columns` columns a pixel, the
// rows unrounded. A curve is followed between its points a step at a time along the longer
// of its axes: at the middle of every sub-column it crosses, or where it is steeper than
// one, of every sub-row of the same size. The horizons hold rows `tolerance` pixels high: a
// step is visible in a row above the upper horizon of its sub-column as it stood before the
// curve (top side) or below the lower (underside), as the pixel horizons decide joined curves
// per pixel, so that a curve peeking out by a hair, as at a grazing crest, mostly stays
// hidden; the curve's reach joins the horizons once it is done. Visible runs shorter than
// `tolerance` are left out, the others simplified to within it.
// Only the picture's sub-columns are stepped, and only a band of rows is seen: the picture
// and two of its heights above and below. A step beyond the band is hidden and reaches its
// sub-column's horizons as a row just beyond the band, which every row within it tells
// from its own as it tells the true one; a steep stretch beyond the band is one such step a
// sub-column it crosses. So a curve costs steps by the picture's size, whatever its own.
// A curve's colours, point by point: top[i] and under[i] the sides' colours at point i;
// seen[i] >= 0 where the eye sees the top there, or seen null: a step takes the top colour
// where it shows above the upper horizon and the underside's below the lower. A step takes
// its nearer point's colour, of the side seen. With seen and a `top_way`, a step past a
// horizon its sub-column had takes the side that horizon and the way the line runs across
// the picture tell, as the pixels do (DrawSink, render/kept_surface.cpp); elsewhere, or
// where the line runs straight down, the side seen (taken linearly between the points).
struct PointColours {
    const int* top;
    const int* under;
    const float* seen = nullptr;
    int top_way = 0;  // 1: a line running right (x growing) above the upper horizon shows
                      // the top, -1: one running left does; 0: the side seen alone
    // A mesh's other family, whose lines run away from the eye: the way (1 right, -1 left,
    // 0 straight down) of the curve they cross, which stands for their own.
    bool crossing = false;
    int crossed_way = 0;
    PointColours offset(std::size_t n) const  // from point n on
    {
        return {top + n, under + n, seen ? seen + n : nullptr, top_way, crossing, crossed_way};
    }
};

class FineHorizons {
public:
    FineHorizons(int width, int height, int sub_columns, float tolerance);

    // One curve, nearest first. at[i]: a point in picture coordinates, x not finite where
    // the curve has no usable point. Hands the curve's top pieces to `sink`, then its
    // underside pieces; where a step shows past both horizons in one colour, the top alone.
    void curve(std::size_t count, const VectorPoint* at, PointColours colours, PieceSink& sink);

    // curve in parts: a curve made of several runs of points (a mesh's strip), each joined
    // as curve joins its points, all against the horizons before start_curve; end_curve
    // merges their reach and hands the pieces ended to `sink`. A run of points given a
    // `line` (0 up) goes on from the last point of that line's previous run, possibly of an
    // earlier curve, and its visible pieces go on with it: they are ended, and handed to
    // the sink, when they stop showing or at finish.
    void start_curve();
    void join(std::size_t count, const VectorPoint* at, PointColours colours, long line = -1);
    void end_curve(PieceSink& sink);
    void finish(PieceSink& sink);  // after the last curve: the lines' pieces still going on
    // From now on only the steps in pixel columns first..last (a strip of the picture and
    // some room beside it) are taken, the others as gaps: those columns' horizons, and the
    // pieces within them, stay the whole picture's, but for pieces cut at the ends.
    void keep_to_columns(int first, int last);
    // The rows pixel column `column` was reached from and to, whole: false where nothing
    // reached it (or it is not kept).
    bool reach(int column, int& upper, int& lower) const;
    // For pixels: every visible run kept as its steps, however short (a run of one step as
    // that one point: a curve that shows for a column is seen), none simplified.
    void for_pixels() { for_pixels_ = true; }

private:
    struct Run {
        int colour = -1;
        long last = -2;  // the step that ended the run; runs join only consecutive steps
        std::vector<VectorPoint> points;
    };
    struct Line {
        long steps = 0;  // the steps taken along it, gaps counting two
        Run top, under;  // its visible runs going on
    };
    void add(Line& line, Run& run, std::vector<Run>& done, int colour, VectorPoint p);
    void close(Run& run, std::vector<Run>& done);
    // The step at p, in sub-column k, a fraction t of the way from point i to point i + 1,
    // on a line running `way` across the picture (its x from point i to i + 1).
    void step(Line& line, VectorPoint p, long k, const PointColours& colours, std::size_t i,
              double t, double way);
    // The steps from a (point i) towards b, both finite.
    void segment(Line& line, VectorPoint a, VectorPoint b, const PointColours& colours,
                 std::size_t i);

    int sub_columns_;
    float band_top_, band_bottom_;       // the rows seen, pixels
    double low_sub_row_, high_sub_row_;  // the band's sub-rows, for steep steps
    float tolerance_;
    bool for_pixels_ = false;  // see for_pixels; false: short runs left out, the rest simplified
    float rows_per_pixel_;     // of the horizons' rows, tolerance_ high
    float beyond_top_row_, beyond_bottom_row_;  // a step's row beyond the band, in those rows
    std::vector<float> upper_, lower_;          // smallest and largest row reached, per sub-column,
                                                // in rows tolerance_ high
    std::vector<float> next_upper_, next_lower_;  // with the curve being passed
    long touched_low_ = 0, touched_high_ = -1;    // the sub-columns it reached
    long kept_low_ = 0, kept_high_ = -1;          // the sub-columns taken; low > high: all
    std::vector<Line> lines_;                     // by the number join was given
    std::vector<Run> tops_, unders_;              // the pieces ended, until end_curve
};

// The points of `line` Douglas and Peucker's way: no point left out lies farther than
// `tolerance` from the polyline kept; the ends are kept.
std::vector<VectorPoint> simplified(const std::vector<VectorPoint>& line, float tolerance);
