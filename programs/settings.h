// A preset picture: what sets eggcrate's or ripple's apart, its view, sampling, scale,
// colours and surface, all fixed.
#pragma once

#include "render/sampling.h"
#include "view/view.h"

using height_fn = double (*)(float x, float y);  // z of the surface at (x, y)
// z[i] = float(fz(x[i], y[i])) for i < count, fz that of the PresetPicture at `context`.
using heights_fn = void (*)(const void* context, int count, const float* x, const float* y,
                            float* z);

struct PresetPicture {
    Vec3 view_dir;              // from the origin towards the eye
    float sample_step;          // increment of y along a curve
    float curve_count;          // steps into which the x range is divided
    float scale;                // pixels per world unit
    float umin, umax;           // x range: curves of constant x from umax down to umin
    float vmin, vmax;           // y range along each curve
    int top_colour;             // the top side's colour index
    int bottom_colour;          // the underside's colour index
    height_fn fz;               // the surface
    heights_fn fill = nullptr;  // fz's heights many at once (heights_of<fz>); nullptr: one by one
};

// fz's heights one by one: a heights_fn for any preset.
void each_height(const void* context, int count, const float* x, const float* y, float* z);

// A preset's fill for the surface f, with f inlined into the loop; a copy of the preset given
// another fz gets that one's, one by one.
template <height_fn f>
void heights_of(const void* context, int count, const float* x, const float* y, float* z)
{
    if (static_cast<const PresetPicture*>(context)->fz != f) {
        each_height(context, count, x, y, z);
        return;
    }
    for (int i = 0; i < count; ++i) z[i] = float(f(x[i], y[i]));
}

extern const PresetPicture eggcrate_settings;  // z = 3 sin x sin y / (sin x sin y + 2)
extern const PresetPicture ripple_settings;    // z = 8 sin(x y^2 - x^2 y) / (x^2 + 1 + y^2)

// The preset's rectangle and sampling, as the renderer takes them.
SurfaceSettings surface_settings(const PresetPicture& preset);
// Its heights, as the renderer samples them: z[i] = float(fz(x[i], y[i])).
HeightSource preset_heights(const PresetPicture& preset);
