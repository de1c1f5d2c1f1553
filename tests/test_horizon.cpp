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
    // Kept in the order of the calls, so a test that compares it checks the order of hand-overs as
    // well as their content.
    std::vector<std::string> seen;
    void note(char side, std::size_t i, Pixel p)
    {
        std::ostringstream out;
        out << side << i << "@(" << p.column << "," << p.row << ")";
        seen.push_back(out.str());
    }
    // Plain passes give the index of a point. Joined passes give an Along, a place on a line
    // between two points, which the overloads below reduce to one index so that both kinds record
    // the same text.
    void top(std::size_t i, Pixel p) { note('T', i, p); }
    void under(std::size_t i, Pixel p) { note('U', i, p); }
    void top(Along a, Pixel p) { note('T', a.nearer(), p); }  // joined: the nearer point
    void under(Along a, Pixel p) { note('U', a.nearer(), p); }
};

// Puts single spaces between items and none at the ends; a sink that was handed nothing gives an
// empty string.
std::string joined(const std::vector<std::string>& items)
{
    std::string all;
    for (const std::string& item : items) all += (all.empty() ? "" : " ") + item;
    return all;
}

}  // namespace

// Rows grow downwards, so a smaller row is higher. A point shows on top when its row is above its
// column's upper horizon, or underneath when it is below the lower one, and then moves that
// horizon.
TEST(HorizonPass, HandsTheSinkWhatShowsCurveAfterCurve)
{
    struct Case {
        const char* what;
        int columns;
        std::vector<std::vector<Pixel>> curves;
        const char* expected;  // every curve's hand-overs, in order
    };
    // In the second case (1,5) sets both horizons of column 1 to row 5. Row 3 then passes the
    // upper one and row 8 the lower one; the second row 3 lies on a horizon and row 6 between
    // them, so neither is handed over.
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
        // New horizons for each case, but the same ones for all its curves, since each curve is
        // judged against those before it.
        Horizons horizons;
        horizons.reset(c.columns);
        Recorder sink;
        for (const std::vector<Pixel>& curve : c.curves)
            horizons.pass(curve.size(), curve.data(), sink);
        EXPECT_EQ(joined(sink.seen), c.expected) << c.what;
    }
}

// The same point is passed twice. Without the second reset it would lie on its own horizon and be
// hidden, so the last two hand-overs show that the reset took effect.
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

// Joined: what a curve's lines show, pixel by pixel, against the horizons before the curve.
TEST(HorizonPass, JoinedLinesShowWhereTheyPassTheHorizonsBeforeTheirCurve)
{
    constexpr Pixel gap{off_screen, off_screen};
    struct Case {
        const char* what;
        // Joined passes fill in the rows between points, so they need the picture's height too, to
        // leave out pixels above and below it.
        int columns, rows;
        std::vector<std::vector<Pixel>> curves;
        const char* expected;  // every curve's hand-overs, in order
    };
    // In the first case the line falls half a row a column: column 1 is at row 1.5, drawn at 2,
    // and column 3 at 2.5, drawn at 3. Column 2 is equally far from both ends and takes the
    // earlier index, 0. In the third case the second line crosses row 5 between columns 1 and 2;
    // that row is on the horizon, so it appears in neither list.
    const Case cases[] = {
        {"a shallow line: a pixel a column, the row rounded half up, the nearer end's index",
         5,
         20,
         {{{0, 1}, {4, 3}}},
         "T0@(0,1) U0@(0,1) T0@(1,2) U0@(1,2) T0@(2,2) U0@(2,2) T1@(3,3) U1@(3,3) T1@(4,3) "
         "U1@(4,3)"},
        {"a steep line: a run of rows a column, split between its ends",
         3,
         20,
         {{{2, 1}, {1, 6}}},
         "T0@(2,1) T0@(2,2) T0@(2,3) U0@(2,1) U0@(2,2) U0@(2,3) T1@(1,4) T1@(1,5) T1@(1,6) "
         "U1@(1,4) U1@(1,5) U1@(1,6)"},
        {"from hidden to visible: drawn from where it crosses the upper horizon",
         4,
         20,
         {{{0, 5}, {3, 5}}, {{0, 8}, {3, 2}}},
         "T0@(0,5) U0@(0,5) T0@(1,5) U0@(1,5) T1@(2,5) U1@(2,5) T1@(3,5) U1@(3,5) U0@(0,8) "
         "U0@(1,6) U0@(1,7) T1@(2,4) T1@(3,2) T1@(3,3)"},
        {"a steep line does not hide its own run: the horizons join after the curve",
         2,
         20,
         {{{0, 9}}, {{0, 2}, {0, 12}, {1, 12}}},
         "T0@(0,9) U0@(0,9) T0@(0,2) T0@(0,3) T0@(0,4) T0@(0,5) T0@(0,6) T0@(0,7) T1@(0,8) "
         "U1@(0,10) U1@(0,11) U1@(0,12) T2@(1,12) U2@(1,12)"},
        {"a gap breaks the line; a point between gaps stands alone",
         6,
         20,
         {{{0, 1}, {1, 1}, gap, {3, 7}, gap, {5, 2}, {4, 2}}},
         "T0@(0,1) U0@(0,1) T1@(1,1) U1@(1,1) T3@(3,7) U3@(3,7) T5@(5,2) U5@(5,2) T6@(4,2) "
         "U6@(4,2)"},
        {"rows beyond the picture are not handed over but still count: the second is hidden",
         1,
         4,
         {{{0, -3}, {0, 5}}, {{0, -1}, {0, 2}}},
         "T0@(0,0) T0@(0,1) T1@(0,2) T1@(0,3) U0@(0,0) U0@(0,1) U1@(0,2) U1@(0,3)"},
        {"columns beyond the picture: the line clipped to them",
         2,
         20,
         {{{-2, 0}, {3, 5}}},
         "T0@(0,2) U0@(0,2) T1@(1,3) U1@(1,3)"},
        {"lines of one step: each its far pixel; a line within a pixel adds none",
         5,
         20,
         {{{0, 5}, {1, 5}, {1, 5}, {1, 6}, {2, 7}, {2, 7}, {3, 6}, {4, 6}},
          {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 8}}},
         "T0@(0,5) U0@(0,5) T1@(1,5) U1@(1,5) T3@(1,6) U3@(1,6) T4@(2,7) U4@(2,7) T6@(3,6) "
         "U6@(3,6) T7@(4,6) U7@(4,6) T0@(0,4) T2@(2,6) U3@(3,7) U4@(4,8)"},
        {"steps off the left edge and a gap beside the 16-bit range's end still break lines",
         3,
         20,
         {{{-32767, 3}, gap, {0, 3}, {1, 4}},
          {{2, 1}, {1, 1}, {0, 2}, {-1, 2}, {-2, 3}, gap, {2, 9}}},
         "T2@(0,3) U2@(0,3) T3@(1,4) U3@(1,4) T0@(2,1) U0@(2,1) T1@(1,1) T2@(0,2) T6@(2,9) "
         "U6@(2,9)"},
        {"long lines clipped on both sides, shallow and steep",
         4,
         30,
         {{{-3, 0}, {8, 11}}, {{-2, 0}, {5, 20}}, {{6, 29}, {-3, 1}}},
         "T0@(0,3) U0@(0,3) T0@(1,4) U0@(1,4) T0@(2,5) U0@(2,5) T1@(3,6) U1@(3,6) U0@(0,5) "
         "U0@(0,6) U0@(0,7) U0@(1,8) U0@(1,9) U0@(2,10) U1@(2,11) U1@(2,12) U1@(3,13) "
         "U1@(3,14) U1@(3,15) U0@(3,19) U0@(3,20) U0@(3,21) U0@(2,16) U0@(2,17) U0@(2,18) "
         "U1@(1,12) U1@(1,13) U1@(1,14) U0@(1,15) U1@(0,9) U1@(0,10) U1@(0,11)"},
    };
    for (const Case& c : cases) {
        Horizons horizons;
        horizons.reset(c.columns, c.rows);
        Recorder sink;
        // One call takes a whole curve. Its lines are judged against the horizons as they were
        // before the call, so splitting a curve over two calls would let its first part hide its
        // second.
        for (const std::vector<Pixel>& curve : c.curves)
            horizons.pass_joined(curve.size(), curve.data(), sink);
        EXPECT_EQ(joined(sink.seen), c.expected) << c.what;
    }
}

namespace {

// Each curve located once, anywhere, and passed once, in order, after it was located.
struct PipelineLog {
    int window;
    // Atomic because locate may run on several workers at once. The size is fixed by the
    // constructor, as atomics can be neither copied nor moved.
    std::vector<std::atomic<int>> located;
    // Plain ints are enough, as each curve writes its own element; -1 marks a curve not located
    // yet.
    std::vector<int> slot_of;  // the slot each curve was located into
    // Appended to without a lock, which relies on the pass calls never overlapping.
    std::vector<int> passed;   // the curves in the order passed
    // Only ever turned to false, so one bad pass marks the whole run.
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
    // Among these are a window of one slot, no workers at all, more workers than slots (8 for 4),
    // a window wider than the curves (9 for 5) and no curves, where neither function may be
    // called.
    const Case cases[] = {{1, 1, 0}, {7, 3, 0}, {7, 3, 2}, {10, 4, 8}, {5, 9, 3}, {0, 2, 2}};
    for (const Case& c : cases) {
        set_drawing_workers(c.workers);
        PipelineLog run(c.curves, c.window);
        // Both functions capture nothing and reach the log through the context pointer, which is
        // given to run_curves with them.
        const auto locate = [](void* context, int curve, int slot) {
            PipelineLog& r = *static_cast<PipelineLog*>(context);
            // The slot is stored before the count goes up. A pass that reads a count of 1
            // therefore also sees the slot, even if another thread stored it.
            r.slot_of[std::size_t(curve)] = slot;
            r.located[std::size_t(curve)].fetch_add(1);
        };
        const auto pass = [](void* context, int curve, int slot) {
            PipelineLog& r = *static_cast<PipelineLog*>(context);
            r.passed.push_back(curve);
            // The count is tested first, so the slot is read only once the curve is known to be
            // located. The slot must be the one locate was given and lie in 0..window - 1.
            if (r.located[std::size_t(curve)].load() != 1 ||
                r.slot_of[std::size_t(curve)] != slot || slot < 0 || slot >= r.window)
                r.pass_saw_its_slot = false;
        };
        run_curves(c.curves, c.window, {locate, pass, &run});
        // Undoes the case's worker setting, so that it does not carry over to later tests.
        set_drawing_workers(-1);
        std::vector<int> expected;
        expected.reserve(std::size_t(c.curves));
        for (int k = 0; k < c.curves; ++k) expected.push_back(k);
        EXPECT_EQ(run.passed, expected)
            << c.curves << " curves, window " << c.window << ", " << c.workers << " workers";
        EXPECT_TRUE(run.pass_saw_its_slot) << c.curves << " curves, window " << c.window;
        // Counted again after the run: the check inside pass would miss a curve located a second
        // time after it was passed.
        for (int k = 0; k < c.curves; ++k)
            EXPECT_EQ(run.located[std::size_t(k)].load(), 1) << "curve " << k;
    }
}
