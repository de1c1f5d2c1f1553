// A process that computes only ripple's heights at every point the picture visits: the
// floor against which the whole ripple process is timed.
#include <cstdio>

#include "programs/surface.h"

int main()
{
    constexpr float umin = -5.0f, umax = 5.0f, vmin = -5.0f, vmax = 5.0f;
    constexpr float sample_step = 0.001f;
    constexpr float curve_count = 90.0f;
    double sum = 0.0;
    auto curve = [&](float u) {
        for (float v = vmin; v < vmax; v = v + sample_step) sum += surface_z(u, v);
        sum += surface_z(u, vmax);
    };
    float u = umax;
    while (u > umin) {
        curve(u);
        u = float(double(u) - (double(umax) - umin) / curve_count);
    }
    curve(umin);
    std::printf("%.17g\n", sum);
    return 0;
}
