// The floating-horizon renderer: which points are drawn in which colour, and how many.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "drawn_pixels.h"
#include "gfx/graphics.h"
#include "programs/driver.h"
#include "putpixel_log.h"
#include "render/render.h"
#include "render/sampling.h"
#include "render/workers.h"
#include "support.h"
#include "view/view.h"

namespace {

constexpr int top = 2;
constexpr int bottom = 6;

// A view in which world (0, y, z) lands on column y and row -z: the plane is 0.8 of the way
// to the origin and the scale undoes that.
void set_flat_view()
{
    view_state = ViewState{};
    view_state.view_dir = {1.0f, 0.0f, 0.0f};
    view_state.scale = 1.25f;
    setup_view();
}

// One sample of a scripted curve: where it lands.
struct Sample {
    float y, z;
};

Sample at(int column, int row)
{
    return {float(column) + 0.5f, -(float(row) + 0.5f)};
}

std::vector<Sample> script;  // visit k lands on script[k]; u is 0, v runs 0, 1, 2, ...
int z_calls = 0;             // one per visit

double script_x(float, float)
{
    return 0.0;
}
double script_y(float, float v)
{
    return script.at(std::size_t(v)).y;
}
double script_z(float, float v)
{
    ++z_calls;
    return script.at(std::size_t(v)).z;
}

// The fixtures below count their calls, so they draw on the calling thread alone.
class OneThread {
public:
    OneThread() { set_drawing_workers(0); }
    ~OneThread() { set_drawing_workers(-1); }
    OneThread(const OneThread&) = delete;
    OneThread& operator=(const OneThread&) = delete;
};

// Draws the script as one curve and returns the number of plots; each point's z is computed
// once.
int draw_script(const std::vector<Sample>& samples)
{
    const OneThread alone;
    script = samples;
    z_calls = 0;
    set_flat_view();
    start_putpixel_log();
    draw_surface(script_x, script_y, script_z, 0.0f, 0.0f, 0.0f, float(samples.size() - 1),
                 {1.0f, 1.0f}, top, bottom);
    const PutpixelLog plots = stop_putpixel_log();
    EXPECT_EQ(z_calls, int(samples.size()));
    return int(plots.calls);
}

}  // namespace

TEST(Horizon, DrawsOnlyWhatLeavesTheBand)
{
    using Pixels = std::map<std::pair<int, int>, int>;
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        int plots;
        Pixels drawn;  // every pixel that is not black afterwards
    };
    const Case cases[] = {
        {"a column's first point: top, then underside colour", {at(3, 7)}, 2, {{{3, 7}, bottom}}},
        {"above the band is top, below is underside",
         {at(3, 7), at(3, 5), at(3, 9)},
         4,
         {{{3, 7}, bottom}, {{3, 5}, top}, {{3, 9}, bottom}}},
        {"strictly between the horizons: hidden",
         {at(3, 7), at(3, 5), at(3, 9), at(3, 6), at(3, 8)},
         4,
         {{{3, 7}, bottom}, {{3, 5}, top}, {{3, 9}, bottom}}},
        {"on a horizon: hidden, horizons unchanged",
         {at(3, 7), at(3, 7), at(3, 5), at(3, 5), at(3, 6)},
         3,
         {{{3, 7}, bottom}, {{3, 5}, top}}},
        {"columns keep their own horizons",
         {at(3, 7), at(4, 8), at(3, 6), at(4, 9)},
         6,
         {{{3, 7}, bottom}, {{4, 8}, bottom}, {{3, 6}, top}, {{4, 9}, bottom}}},
        {"-0.5 truncates to column 0 and is drawn", {{-0.5f, -7.5f}}, 2, {{{0, 7}, bottom}}},
        {"column -1 is skipped and records nothing",
         {{-1.0f, -7.5f}, at(0, 7)},
         2,
         {{{0, 7}, bottom}}},
        {"last column drawn, one past it skipped",
         {at(639, 7), at(640, 5)},
         2,
         {{{639, 7}, bottom}}},
        {"a row above the screen still raises the horizon",
         {at(3, -20), at(3, 2)},
         3,
         {{{3, 2}, bottom}}},
    };
    for (const Case& c : cases) {
        open_test_screen();
        EXPECT_EQ(draw_script(c.samples), c.plots) << c.what;
        Pixels got;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (getpixel(x, y) != 0) got[{x, y}] = getpixel(x, y);
        EXPECT_EQ(got, c.drawn) << c.what;
        closegraph();
    }
}

// The widest screen's last column keeps horizons of its own, like any other.
TEST(Horizon, TheWidestScreenHasAHorizonInEveryColumn)
{
    ASSERT_TRUE(set_screen_size(max_screen_width, min_screen_height));
    open_test_screen();
    const int last = max_screen_width - 1;
    EXPECT_EQ(draw_script({at(last, 7), at(last, 9), at(last, 5), at(last + 1, 3)}), 4);
    EXPECT_EQ(getpixel(last, 7), bottom);
    EXPECT_EQ(getpixel(last, 9), bottom);
    EXPECT_EQ(getpixel(last, 5), top);
    closegraph();
    set_screen_size(default_screen_width, default_screen_height);
}

namespace {

std::vector<std::pair<float, int>> curves;  // each curve's u and its number of visits

double offscreen_x(float, float)
{
    return 0.0;
}
double offscreen_y(float, float)
{
    return 1e4;  // far right of the screen: visited, never plotted
}
double counting_z(float u, float)
{
    if (curves.empty() || curves.back().first != u) curves.emplace_back(u, 0);
    ++curves.back().second;
    return 0.0;
}

float last_v = 0.0f;
double last_v_y(float, float v)
{
    last_v = v;
    return 1e4;
}

}  // namespace

TEST(Sampling, CurveAndPointCountsFollowFloatLoops)
{
    struct Case {
        const char* what;
        float umin, umax, vmin, vmax, curve_count, sample_step;
        std::size_t curves;
        int points;
    };
    const Case cases[] = {
        {"egg-crate settings", -5, 5, -5, 5, 100.0f, 0.01f, 102, 1001},
        {"ripple settings", -5, 5, -5, 5, 90.0f, 0.001f, 91, 10002},
        {"umax = umin: only the closing curve", 1, 1, 0, 1, 10.0f, 0.25f, 1, 5},
        {"umax < umin: only the closing curve", 2, 1, 0, 1, 10.0f, 0.25f, 1, 5},
        {"vmin = vmax: one point per curve", 0, 1, 3, 3, 2.0f, 0.25f, 3, 1},
        {"vmin > vmax: one point per curve", 0, 1, 4, 3, 2.0f, 0.25f, 3, 1},
        // The step 1/3 is taken in double: in float, u reaches 0 a curve early.
        {"u 0..1 in thirds: a curve just above umin", 0, 1, 0, 1, 3.0f, 0.25f, 5, 5},
    };
    const OneThread alone;
    for (const Case& c : cases) {
        open_test_screen();
        set_flat_view();
        curves.clear();
        draw_surface(offscreen_x, offscreen_y, counting_z, c.umin, c.umax, c.vmin, c.vmax,
                     {c.curve_count, c.sample_step}, top, bottom);
        ASSERT_EQ(curves.size(), c.curves) << c.what;
        if (c.umax > c.umin) {
            EXPECT_EQ(curves.front().first, c.umax) << c.what;
        }
        EXPECT_EQ(curves.back().first, c.umin) << c.what << ": the last curve lies exactly at umin";
        for (const auto& [u, points] : curves) EXPECT_EQ(points, c.points) << c.what << ", u " << u;
        closegraph();
    }
}

// A curve's heights are all usable exactly when each one is: read from the bits alone where
// every finite height is drawn as sampled, and height by height otherwise.
TEST(Sampling, AllUsableHeightsWhenEachOneIs)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float biggest = std::numeric_limits<float>::max();
    SurfaceSettings as_sampled, clipped, scaled, shifted;
    clipped.clip_min = -1.0f;
    clipped.clip_max = 1.0f;
    scaled.z_scale = 1e30f;
    shifted.z_offset = 0.5f;
    struct Case {
        const char* what;
        const SurfaceSettings& settings;
        std::vector<float> z;
        bool all;
    };
    const Case cases[] = {
        {"as sampled: every finite height",
         as_sampled,
         {0.0f, -0.0f, biggest, -biggest, 1e-45f},
         true},
        {"as sampled: a NaN last", as_sampled, {1.0f, 2.0f, 3.0f, nan}, false},
        {"as sampled: an infinity first", as_sampled, {-inf, 1.0f}, false},
        {"as sampled: none", as_sampled, {}, true},
        {"clipped: all within", clipped, {-1.0f, 0.0f, 1.0f}, true},
        {"clipped: one above", clipped, {0.0f, 1.5f, 0.0f}, false},
        {"scaled: one no longer a float", scaled, {1.0f, 1e9f}, false},
        {"scaled: all still floats", scaled, {1.0f, -100.0f}, true},
        {"shifted: a NaN", shifted, {nan, 0.0f}, false},
        {"shifted: every finite height", shifted, {biggest, -1.0f}, true},
    };
    for (const Case& c : cases) {
        bool each = true;
        for (const float z : c.z) each = each && usable_height(z, c.settings);
        EXPECT_EQ(each, c.all) << c.what << ": the case itself";
        EXPECT_EQ(all_usable_heights(c.z.data(), c.z.size(), c.settings), c.all) << c.what;
    }
}

TEST(Sampling, EveryCurveEndsExactlyAtVmax)
{
    const OneThread alone;
    open_test_screen();
    set_flat_view();
    const CurveSampling sampling{1.0f, 0.3f};  // 0, 0.3, 0.6, 0.9 fall short of 1
    draw_surface(offscreen_x, last_v_y, offscreen_x, 0.0f, 1.0f, 0.0f, 1.0f, sampling, top, bottom);
    EXPECT_EQ(last_v, 1.0f);
    closegraph();
}

namespace {

// The picture a program's surface gives over the ranges given, on `workers` workers.
PixelMap drawn_with(const PresetPicture& s, float umin, float umax, float vmin, float vmax,
                    int workers)
{
    open_test_screen();
    set_program_view(s, getmaxx(), getmaxy());
    set_drawing_workers(workers);
    PresetPicture over = s;
    over.umin = umin;
    over.umax = umax;
    over.vmin = vmin;
    over.vmax = vmax;
    draw_program_surface(over);
    set_drawing_workers(-1);
    PixelMap drawn = drawn_pixels();
    closegraph();
    return drawn;
}

}  // namespace

namespace {

std::thread::id drawing_thread;
std::mutex late_lock;
std::condition_variable late_came;
bool slept = false;                                    // under late_lock
constexpr auto hang_guard = std::chrono::seconds(60);  // against a hang only

// ripple's height, but the first worker to take a piece stops at its first point for long
// enough that the drawing thread goes on without it. The drawing thread, for its part, waits
// at each of its points until that worker has come: however the threads are scheduled, a
// worker has taken a piece before the drawing thread can take them all.
double late_on_a_worker_z(float u, float v)
{
    std::unique_lock<std::mutex> held(late_lock);
    if (std::this_thread::get_id() == drawing_thread) {
        late_came.wait_for(held, hang_guard, [] { return slept; });
    } else if (!slept) {
        slept = true;
        late_came.notify_all();
        held.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ripple_settings.fz(u, v);
}

}  // namespace

TEST(Workers, ALateWorkerChangesNothing)
{
    PresetPicture late = ripple_settings;
    late.fz = late_on_a_worker_z;
    const PixelMap alone = drawn_with(ripple_settings, -5, 5, -5, 5, 0);
    drawing_thread = std::this_thread::get_id();
    slept = false;
    const PixelMap got = drawn_with(late, -5, 5, -5, 5, 2);
    EXPECT_TRUE(slept) << "no worker took a piece";
    EXPECT_TRUE(got == alone) << describe_difference(alone, got);
}

// Later points overdraw earlier ones, so the same picture also means the same order.
TEST(Workers, DrawTheSamePixelsAsOneThread)
{
    struct Case {
        const char* what;
        const PresetPicture& settings;
        float umin, umax, vmin, vmax;
    };
    const Case cases[] = {
        {"eggcrate: curves shorter than a piece", eggcrate_settings, -5, 5, -5, 5},
        {"ripple: curves of several pieces", ripple_settings, -5, 5, -5, 5},
        {"one curve only", ripple_settings, 1, 1, -5, 5},
        {"one point per curve", eggcrate_settings, -5, 5, 2, 2},
        {"fewer curves than workers", ripple_settings, 4, 5, -5, 5},
    };
    for (const Case& c : cases) {
        const PixelMap alone = drawn_with(c.settings, c.umin, c.umax, c.vmin, c.vmax, 0);
        EXPECT_GT(alone.size(), 0u) << c.what;
        for (const int workers : {1, 2, 3, max_workers}) {
            const PixelMap got = drawn_with(c.settings, c.umin, c.umax, c.vmin, c.vmax, workers);
            EXPECT_TRUE(got == alone)
                << c.what << ", " << workers << " workers:" << describe_difference(alone, got);
        }
    }
}
