// Fitted heights: the shift and scale that make a surface's heights readable, and the clip
// that leaves out poles.
#pragma once

#include <optional>
#include <vector>

#include "programs/surface/options.h"

// The tallest difference of the heights drawn, as a share of the rectangle's wider side: half
// shows a surface's relief plainly from the default low eye without its front hiding the back
// (a third looks flat on a wide rectangle, three quarters walls it in).
constexpr double fitted_height_share = 0.5;
// A pole: the most extreme height this many times farther from the median than the 1st and
// 99th percentiles are (a sharp peak's top is some 25 times as far).
constexpr double pole_ratio = 1000.0;
// The clip round poles: the 5th to 95th percentiles, widened by their own width each way.
constexpr double clip_low_quantile = 0.05, clip_high_quantile = 0.95;

struct HeightFit {
    float offset = 0.0f;  // drawn heights: (z - offset) scale
    float scale = 1.0f;
};

// The heights' middle at 0 and their tallest difference fitted_height_share of the wider side
// of the ranges; a flat surface keeps scale 1. lowest <= highest.
HeightFit fit_heights(float lowest, float highest, const Range& x, const Range& y);

// A clip that leaves out poles, or none when the heights (a sample of the finite ones, in any
// order; lowest and highest their exact bounds) have none by the pole_ratio rule.
std::optional<Range> pole_clip(std::vector<float> sample, float lowest, float highest);
