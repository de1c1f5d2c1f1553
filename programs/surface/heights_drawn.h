// The heights as drawn: fitted to the rectangle, poles clipped, on a kept surface sampled
// for the family the view draws.
#pragma once

#include "programs/surface/options.h"
#include "render/kept_surface.h"

// With --z-scale=fit, the heights' shift and scale from the heights sampled, and, when no
// --clip is given and the heights would reach past the eye as they are, a clip round their
// poles if they have any (pole_clip). Then the heights are drawn so, and `o` says how (its
// fit taken); `clipped_poles` whether the clip is the one round poles.
void fit_heights_drawn(Options& o, KeptSurface& surface, Family family, bool& clipped_poles);
