// Blocks filled on workers: each once, in the starting thread's floating-point environment;
// and how many workers the drawing uses.
#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <vector>

#include "render/workers.h"

namespace {

struct Fill {
    std::vector<std::atomic<int>> filled;  // times each block was filled
    std::atomic<int> other_rounding{0};    // blocks filled in another rounding mode
    explicit Fill(int blocks) : filled(std::size_t(blocks)) {}
};

void fill_block(void* context, int block)
{
    Fill& f = *static_cast<Fill*>(context);
    f.filled[std::size_t(block)].fetch_add(1);
    if (std::fegetround() != FE_UPWARD) f.other_rounding.fetch_add(1);
}

}  // namespace

TEST(ForEachBlock, FillsEveryBlockOnceInTheCallersEnvironment)
{
    for (const int workers : {0, 1, 3, max_workers}) {
        for (const int blocks : {0, 1, 7, 1000}) {
            Fill f(blocks);
            std::fesetround(FE_UPWARD);
            for_each_block(workers, blocks, fill_block, &f);
            std::fesetround(FE_TONEAREST);
            int wrong = 0;
            for (const auto& n : f.filled) wrong += n.load() != 1;
            EXPECT_EQ(wrong, 0) << workers << " workers, " << blocks << " blocks";
            EXPECT_EQ(f.other_rounding.load(), 0) << workers << " workers, " << blocks << " blocks";
        }
    }
}

TEST(DrawingWorkers, SetClampedOrTheDefault)
{
    EXPECT_GE(default_workers(), 0);
    EXPECT_LE(default_workers(), max_workers);
    struct Case {
        int set, got;  // got -1: the default
    };
    const Case cases[] = {
        {0, 0},   {1, 1},  {3, 3}, {max_workers, max_workers}, {max_workers + 1, max_workers},
        {-1, -1}, {-7, -1}};
    for (const Case& c : cases) {
        set_drawing_workers(c.set);
        EXPECT_EQ(drawing_workers(), c.got < 0 ? default_workers() : c.got) << "set " << c.set;
    }
    set_drawing_workers(-1);
}
