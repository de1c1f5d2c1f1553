// The time the screens pace their redraws by.
#pragma once

#include <time.h>

constexpr long long nanoseconds_per_second = 1'000'000'000;

// Nanoseconds on a monotonic clock; the coarse one is cheap enough to read for every pixel.
inline long long now_ns(clockid_t clock = CLOCK_MONOTONIC_COARSE)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<long long>(t.tv_sec) * nanoseconds_per_second + t.tv_nsec;
}
