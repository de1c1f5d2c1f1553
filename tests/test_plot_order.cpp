// The order in which eggcrate and ripple plot their points: every putpixel call, recorded.
#include <gtest/gtest.h>

#include <cstdint>

#include "gfx/graphics.h"
#include "programs/driver.h"
#include "render/workers.h"
#include "support.h"

// Linked with --wrap on putpixel's symbol: every call the renderer makes comes here first.
extern "C" void __real__Z8putpixeliii(int x, int y, int colour);  // NOLINT

namespace {

// The calls seen: how many, and an FNV-1a hash of their columns, rows and colours in order.
struct Recording {
    bool on = false;
    std::uint64_t calls = 0;
    std::uint64_t hash = 0;
};
Recording recording;

constexpr std::uint64_t fnv_offset = 14695981039346656037ull;
constexpr std::uint64_t fnv_prime = 1099511628211ull;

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
    if (recording.on) {
        ++recording.calls;
        mix(recording.hash, x);
        mix(recording.hash, y);
        mix(recording.hash, colour);
    }
    __real__Z8putpixeliii(x, y, colour);
}

namespace {

Recording record_program(const ProgramSettings& settings, int workers)
{
    set_drawing_workers(workers);
    open_test_screen();
    set_program_view(settings, getmaxx(), getmaxy());
    recording = {true, 0, fnv_offset};
    draw_program_surface(settings);
    Recording got = recording;
    recording.on = false;
    closegraph();
    set_drawing_workers(-1);
    return got;
}

// Each program's calls as the renderer first made them, one point at a time.
struct Case {
    const char* name;
    const ProgramSettings& settings;
    std::uint64_t calls, hash;
};

const Case cases[] = {
    {"eggcrate", eggcrate_settings, 24528, 0x463afe8f17e42f4bull},
    {"ripple", ripple_settings, 26788, 0xa8525fbc1d031308ull},
};

}  // namespace

TEST(PlotOrder, EachProgramPlotsItsPointsInTheFirstOrderOnAnyWorkers)
{
    for (const Case& c : cases) {
        for (int workers : {0, 1, 4}) {
            const Recording got = record_program(c.settings, workers);
            EXPECT_TRUE(got.calls == c.calls && got.hash == c.hash)
                << c.name << " on " << workers << " workers: expected " << c.calls
                << " calls hashing to " << std::hex << c.hash << ", got " << std::dec << got.calls
                << " hashing to " << std::hex << got.hash;
        }
    }
}
