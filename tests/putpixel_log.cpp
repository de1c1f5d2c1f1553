// The putpixel log: the linker sends every putpixel call here first (--wrap on its symbol).
#include "putpixel_log.h"

// putpixel's own definition, under the name the linker gives it when it is wrapped.
extern "C" void __real__Z8putpixeliii(int x, int y, int colour);  // NOLINT

namespace {

constexpr std::uint64_t fnv_offset = 14695981039346656037ull;
constexpr std::uint64_t fnv_prime = 1099511628211ull;

bool logging = false;
PutpixelLog log_so_far;

void mix(std::uint64_t& hash, int value)
{
    const auto bits = std::uint32_t(value);
    for (int shift = 0; shift < 32; shift += 8) {
        hash ^= (bits >> shift) & 0xffu;
        hash *= fnv_prime;
    }
}

}  // namespace

extern "C" void __wrap__Z8putpixeliii(int x, int y, int colour)  // NOLINT
{
    if (logging) {
        ++log_so_far.calls;
        mix(log_so_far.hash, x);
        mix(log_so_far.hash, y);
        mix(log_so_far.hash, colour);
    }
    __real__Z8putpixeliii(x, y, colour);
}

void start_putpixel_log()
{
    log_so_far = {0, fnv_offset};
    logging = true;
}

PutpixelLog stop_putpixel_log()
{
    logging = false;
    return log_so_far;
}
