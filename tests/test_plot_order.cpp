// The order in which eggcrate and ripple plot their points: every putpixel call, recorded.
#include <gtest/gtest.h>

#include <cstdint>

#include "gfx/graphics.h"
#include "programs/driver.h"
#include "putpixel_log.h"
#include "render/workers.h"
#include "support.h"

namespace {

PutpixelLog record_program(const PresetPicture& settings, int workers)
{
    set_drawing_workers(workers);
    open_test_screen();
    set_program_view(settings, getmaxx(), getmaxy());
    start_putpixel_log();
    draw_program_surface(settings);
    const PutpixelLog got = stop_putpixel_log();
    closegraph();
    set_drawing_workers(-1);
    return got;
}

// Each program's calls as the renderer first made them, one point at a time.
struct Case {
    const char* name;
    const PresetPicture& settings;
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
            const PutpixelLog got = record_program(c.settings, workers);
            EXPECT_TRUE(got.calls == c.calls && got.hash == c.hash)
                << c.name << " on " << workers << " workers: expected " << c.calls
                << " calls hashing to " << std::hex << c.hash << ", got " << std::dec << got.calls
                << " hashing to " << std::hex << got.hash;
        }
    }
}
