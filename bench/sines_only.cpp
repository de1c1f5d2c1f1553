// A process that computes only ripple's heights at every point the picture visits: the
// floor against which the whole ripple process is timed.
#include <cstdio>

#include "heights_only.h"

int main()
{
    constexpr float sample_step = 0.001f;
    constexpr float curve_count = 90.0f;
    std::printf("%.17g\n", sum_of_heights(sample_step, curve_count));
    return 0;
}
