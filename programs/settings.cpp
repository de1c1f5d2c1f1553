// What a preset picture gives the renderer: its rectangle, its sampling and its heights.
#include "programs/settings.h"

SurfaceSettings surface_settings(const PresetPicture& preset)
{
    SurfaceSettings s;
    s.x_min = preset.umin;
    s.x_max = preset.umax;
    s.y_min = preset.vmin;
    s.y_max = preset.vmax;
    s.curve_count = preset.curve_count;
    s.sample_step = preset.sample_step;
    return s;
}

void each_height(const void* context, int count, const float* x, const float* y, float* z)
{
    const height_fn height = static_cast<const PresetPicture*>(context)->fz;
    for (int i = 0; i < count; ++i) z[i] = float(height(x[i], y[i]));
}

HeightSource preset_heights(const PresetPicture& preset)
{
    return {preset.fill ? preset.fill : each_height, &preset};
}
