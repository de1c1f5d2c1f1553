// ripple's settings and surface: z = 8 sin(x y^2 - x^2 y) / (x^2 + 1 + y^2), green over brown.
#include <cmath>

#include "programs/settings.h"

namespace {

// The denominator is at least 1; the phase is held as a float.
double ripple_z(float x, float y)
{
    const float phase = float(double(x) * y * y - double(y) * x * x);
    return std::sin(double(phase)) * 8.0 / (double(x) * x + 1.0 + double(y) * y);
}

}  // namespace

const PresetPicture ripple_settings{
    .view_dir = {3.0f, 1.0f, 0.5f},
    .sample_step = 0.001f,
    .curve_count = 90.0f,
    .scale = 65.0f,
    .umin = -5.0f,
    .umax = 5.0f,
    .vmin = -5.0f,
    .vmax = 5.0f,
    .top_colour = 2,     // green
    .bottom_colour = 6,  // brown
    .fz = ripple_z,
    .fill = heights_of<ripple_z>,
};
