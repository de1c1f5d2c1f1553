// A process that computes only ripple's heights, on DRAW_WORKERS workers and in drawing
// order: the floor of a whole ripple run on the pool, timed beside the one-thread floor.
#include <cstdio>
#include <cstdlib>

#include "heights_in_order.h"

int main()
{
    set_drawing_workers(workers_setting(std::getenv("DRAW_WORKERS")));
    std::printf("%.17g\n", sum_of_heights_in_order(ripple_settings, drawing_workers()));
    return 0;
}
