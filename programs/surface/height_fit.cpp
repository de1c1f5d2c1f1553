// Fitting heights to the rectangle, and finding poles among them.
#include "programs/surface/height_fit.h"

#include <algorithm>
#include <cmath>

namespace {

// The q-quantile of `values` (not empty), reordering them.
double quantile(std::vector<float>& values, double q)
{
    const auto at = std::size_t(q * double(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

}  // namespace

HeightFit fit_heights(float lowest, float highest, const Range& x, const Range& y)
{
    const double tallest = double(highest) - lowest;
    const double wider = std::max(double(x.max) - x.min, double(y.max) - y.min);
    HeightFit fit;
    fit.offset = float((double(lowest) + highest) / 2.0);
    if (tallest > 0.0) fit.scale = float(wider * fitted_height_share / tallest);
    return fit;
}

std::optional<Range> pole_clip(std::vector<float> sample, float lowest, float highest)
{
    if (sample.empty()) return std::nullopt;
    const double median = quantile(sample, 0.5);
    const double spread =
        std::max(quantile(sample, 0.99) - median, median - quantile(sample, 0.01));
    const double reach = std::max(double(highest) - median, median - double(lowest));
    if (!(spread > 0.0) || !(reach > pole_ratio * spread)) return std::nullopt;
    const double low = quantile(sample, clip_low_quantile);
    const double high = quantile(sample, clip_high_quantile);
    const double width = std::max(high - low, spread);
    // Outwards to two significant digits of the clip's width, so that its line is short.
    const double unit = std::pow(10.0, std::floor(std::log10(3.0 * width)) - 1.0);
    return Range{float(std::floor((low - width) / unit) * unit),
                 float(std::ceil((high + width) / unit) * unit)};
}
