// eggcrate's settings and surface: z = 3 sin x sin y / (sin x sin y + 2), green over white.
#include <cmath>

#include "programs/settings.h"

namespace {

// Lies between -3 and 1; the denominator between 1 and 3.
double egg_crate_z(float x, float y)
{
    const float denominator = float(std::sin(double(x)) * std::sin(double(y)) + 2.0);
    const float numerator = float(std::sin(double(x)) * 3.0 * std::sin(double(y)));
    return double(numerator) / denominator;
}

}  // namespace

const PresetPicture eggcrate_settings{
    .view_dir = {3.0f, 1.0f, 0.5f},
    .sample_step = 0.01f,
    .curve_count = 100.0f,
    .scale = 60.0f,
    .umin = -5.0f,
    .umax = 5.0f,
    .vmin = -5.0f,
    .vmax = 5.0f,
    .top_colour = 2,      // green
    .bottom_colour = 15,  // white
    .fz = egg_crate_z,
    .fill = heights_of<egg_crate_z>,
};
