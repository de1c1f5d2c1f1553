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

// Horizons over a picture `width` pixels wide, in `sub_columns` columns a pixel. A curve is
// followed between its points; at the middle of every sub-column it crosses, it is visible
// above everything before it there (top side) or below it (underside), as the pixel
// horizons decide per column. Visible runs are simplified to within `tolerance` pixels.
class FineHorizons {
public:
    FineHorizons(int width, int sub_columns, float tolerance);

    // One curve, nearest first. at[i]: a point in picture coordinates, x not finite where
    // the curve has no usable point; top[i], under[i]: the sides' colours from that point
    // to the next. Hands the curve's top pieces to `sink`, then its underside pieces.
    void curve(std::size_t count, const VectorPoint* at, const int* top, const int* under,
               PieceSink& sink);

private:
    struct Run {
        int colour = -1;
        long last = -2;  // the sample that ended the run; runs join only consecutive samples
        std::vector<VectorPoint> points;
    };
    void add(Run& run, std::vector<Run>& done, int colour, long sample, VectorPoint p);
    void close(Run& run, std::vector<Run>& done);

    int sub_columns_;
    float tolerance_;
    std::vector<float> upper_, lower_;  // smallest and largest row a curve reached, per sub-column
};

// The points of `line` Douglas and Peucker's way: no point left out lies farther than
// `tolerance` from the polyline kept; the ends are kept.
std::vector<VectorPoint> simplified(const std::vector<VectorPoint>& line, float tolerance);
