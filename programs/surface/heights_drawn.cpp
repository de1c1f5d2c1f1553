// The heights as drawn: their fit and the clip round poles, worked out from those sampled.
#include "programs/surface/heights_drawn.h"

#include <algorithm>
#include <cstdint>

#include "programs/surface/check.h"
#include "programs/surface/height_fit.h"
#include "view/view.h"

namespace {

constexpr std::int64_t pole_sample = 1 << 20;  // heights the search for poles looks at, about

}  // namespace

void fit_heights_drawn(Options& o, KeptSurface& surface, Family family, bool& clipped_poles)
{
    clipped_poles = false;
    if (!o.z_fit) return;
    o.z_fit = false;
    if (!o.clip) {
        const HeightBounds all = surface.height_bounds(family);
        // Checked on a copy at scale 1 and offset 0, so that o keeps its own; poles are looked for
        // only when this check reports a problem.
        Options as_sampled = o;
        as_sampled.z_scale = 1.0f;
        as_sampled.z_offset = 0.0f;
        if (!check_eye(as_sampled, view_state.view_dir, all).empty()) {
            const std::int64_t finite = surface.counts(family).finite;
            // Rounded down: 3,000,000 finite heights give 2, and fewer than 1,048,576 give 0,
            // which is raised to 1.
            const auto every = std::size_t(std::max<std::int64_t>(1, finite / pole_sample));
            o.clip = pole_clip(surface.finite_heights(family, every), all.lowest, all.highest);
            clipped_poles = o.clip.has_value();
        }
    }
    // Set before the bounds are read again, so that the fit is worked out with the clip in place.
    if (o.clip) surface.set_heights_drawn(0.0f, 1.0f, o.clip->min, o.clip->max);
    const HeightBounds drawn = surface.height_bounds(family);
    const HeightFit fit = fit_heights(drawn.lowest, drawn.highest, o.x_range, o.y_range);
    o.z_scale = fit.scale;
    o.z_offset = fit.offset;
    const SurfaceSettings& s = surface.settings();
    // The clip is passed on as the settings hold it, since o.clip may be empty here.
    surface.set_heights_drawn(fit.offset, fit.scale, s.clip_min, s.clip_max);
}
