// The horizon pass on its own, at a resolution of the caller's, and the curve pipeline's order.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "render/curve_pipeline.h"
#include "render/horizon.h"
#include "render/workers.h"

namespace {

// What a sink was handed: "T2@(1,5)" is point 2 of its curve at column 1, row 5, top side.
struct Recorder {
    std::vector<std::string> seen;
    void note(char side, std::size_t i, Pixel p)
    {
        std::ostringstream out;
        out << side << i << "@(" << p.column << "," << p.row << ")";
        seen.push_back(out.str());
    }
    void top(std::size_t i, Pixel p) { note('T', i, p); }
    void under(std::size_t i, Pixel p) { note('U', i, p); }
};

std::string joined(const std::vector<std::string>& items)
{
    std::string all;
    for (const std::string& item : items) all += (all.empty() ? "" : " ") + item;
    return all;
}

}  // namespace

TEST(HorizonPass, HandsTheSinkWhatShowsCurveAfterCurve)
{
    struct Case {
        const char* what;
        int columns;
        std::vector<std::vector<Pixel>> curves;
        const char* expected;  // every curve's hand-overs, in order
    };
    const Case cases[] = {
        {"a column's first point goes to both sides", 3, {{{1, 5}}}, "T0@(1,5) U0@(1,5)"},
        {"above, below, on and between the horizons",
         3,
         {{{1, 5}}, {{1, 3}, {1, 8}, {1, 3}, {1, 6}}},
         "T0@(1,5) U0@(1,5) T0@(1,3) U1@(1,8)"},
        {"each column has its own horizons",
         3,
         {{{0, 4}, {2, 9}}, {{2, 7}, {0, 6}}},
         "T0@(0,4) U0@(0,4) T1@(2,9) U1@(2,9) T0@(2,7) U1@(0,6)"},
        {"outside the caller's columns: hidden, nothing changed",
         2,
         {{{2, 1}, {-1, 1}, {off_screen, off_screen}, {1, 4}}, {{1, 2}}},
         "T3@(1,4) U3@(1,4) T0@(1,2)"},
        {"a curve's own earlier points count at once",
         4,
         {{{3, 6}, {3, 2}, {3, 9}}},
         "T0@(3,6) U0@(3,6) T1@(3,2) U2@(3,9)"},
    };
    for (const Case& c : cases) {
        Horizons horizons;
        horizons.reset(c.columns);
        Recorder sink;
        for (const std::vector<Pixel>& curve : c.curves)
            horizons.pass(curve.size(), curve.data(), sink);
        EXPECT_EQ(joined(sink.seen), c.expected) << c.what;
    }
}

TEST(HorizonPass, ResetForgetsEverything)
{
    Horizons horizons;
    horizons.reset(2);
    Recorder sink;
    const Pixel first[] = {{0, 5}};
    horizons.pass(1, first, sink);
    horizons.reset(2);
    horizons.pass(1, first, sink);
    EXPECT_EQ(joined(sink.seen), "T0@(0,5) U0@(0,5) T0@(0,5) U0@(0,5)");
}

namespace {

// Each curve located once, anywhere, and passed once, in order, after it was located.
struct PipelineLog {
    int window;
    std::vector<std::atomic<int>> located;
    std::vector<int> slot_of;  // the slot each curve was located into
    std::vector<int> passed;   // the curves in the order passed
    bool pass_saw_its_slot = true;
    explicit PipelineLog(int curves, int w)
        : window(w), located(std::size_t(curves)), slot_of(std::size_t(curves), -1)
    {}
};

}  // namespace

TEST(CurvePipeline, PassesEachCurveOnceInOrderAfterLocatingIt)
{
    struct Case {
        int curves, window, workers;
    };
    const Case cases[] = {{1, 1, 0}, {7, 3, 0}, {7, 3, 2}, {10, 4, 8}, {5, 9, 3}, {0, 2, 2}};
    for (const Case& c : cases) {
        set_drawing_workers(c.workers);
        PipelineLog run(c.curves, c.window);
        const auto locate = [](void* context, int curve, int slot) {
            PipelineLog& r = *static_cast<PipelineLog*>(context);
            r.slot_of[std::size_t(curve)] = slot;
            r.located[std::size_t(curve)].fetch_add(1);
        };
        const auto pass = [](void* context, int curve, int slot) {
            PipelineLog& r = *static_cast<PipelineLog*>(context);
            r.passed.push_back(curve);
            if (r.located[std::size_t(curve)].load() != 1 ||
                r.slot_of[std::size_t(curve)] != slot || slot < 0 || slot >= r.window)
                r.pass_saw_its_slot = false;
        };
        run_curves(c.curves, c.window, {locate, pass, &run});
        set_drawing_workers(-1);
        std::vector<int> expected;
        expected.reserve(std::size_t(c.curves));
        for (int k = 0; k < c.curves; ++k) expected.push_back(k);
        EXPECT_EQ(run.passed, expected)
            << c.curves << " curves, window " << c.window << ", " << c.workers << " workers";
        EXPECT_TRUE(run.pass_saw_its_slot) << c.curves << " curves, window " << c.window;
        for (int k = 0; k < c.curves; ++k)
            EXPECT_EQ(run.located[std::size_t(k)].load(), 1) << "curve " << k;
    }
}
