// A process that computes only ripple's heights at every point the picture visits: the
// floor against which the whole ripple process is timed.
#include <cstdio>

#include "heights_only.h"

int main()
{
    std::printf("%.17g\n", sum_of_heights(ripple_settings));
    return 0;
}
