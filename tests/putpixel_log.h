// Every putpixel call the code under test makes, counted and hashed in order, for tests linked
// with putpixel_log's link options (a wrapped putpixel).
#pragma once

#include <cstdint>

struct PutpixelLog {
    std::uint64_t calls = 0;
    std::uint64_t hash = 0;  // FNV-1a of each call's column, row and colour, in order
};

void start_putpixel_log();        // from no calls on
PutpixelLog stop_putpixel_log();  // the calls since start_putpixel_log; none logged after
