// Arithmetic faults end the program with their report and status 3; library calls trip none.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "gfx/graphics.h"
#include "gfx/screens/terminal/terminal_picture.h"
#include "platform/fp_hold.h"
#include "render/kept_surface.h"
#include "render/render.h"
#include "render/workers.h"
#include "support.h"
#include "view/view.h"

namespace {

constexpr int exit_float_fault = 3;

std::string report(const char* name)
{
    return std::string("Floating point error: ") + name + ".\nAbnormal program termination\n";
}

struct Fault {
    const char* name;
    std::function<void()> body;
    const char* reported;  // the name in the report
};

void PrintTo(const Fault& f, std::ostream* os)
{
    *os << f.name;
}

class Faults : public testing::TestWithParam<Fault> {};

TEST_P(Faults, EndTheProgramWithTheReport)
{
    const Fault& f = GetParam();
    const ChildResult r = run_in_child(f.body);
    EXPECT_EQ(r.status, exit_float_fault) << f.name << "\n" << r.output;
    EXPECT_EQ(r.output, report(f.reported)) << f.name;
}

volatile double zero = 0.0;  // volatile: the compiler must not work the faults out itself
volatile float large = 1e38f;
volatile double minus_one = -1.0;
volatile double result;  // where a faulting result must go, so that it is computed at all

// A surface drawn on workers whose height faults on the curves of u below `faulty_below`.
float faulty_below = 0.0f;
double plane(float u, float)
{
    return u;
}
double faulty_height(float u, float v)
{
    if (u < faulty_below) return 1.0 / zero;
    return double(v) * 0.5;
}
double domain_height(float u, float)
{
    return u < faulty_below ? std::sqrt(minus_one) : 0.0;
}
// Far to the right of the screen, where nothing is drawn, after a fault.
double off_the_screen_after_a_fault(float u, float v)
{
    if (u < faulty_below && std::sqrt(minus_one) != 0.0) return 1e4;
    return v;
}
void draw_faulty(coord_fn fz, float below, coord_fn fy = plane)
{
    open_test_screen();
    view_state.view_dir = {3.0f, 1.0f, 0.5f};
    view_state.scale = 40.0f;
    view_state.centre_x = 319.0f;
    view_state.centre_y = 239.0f;
    setup_view();
    faulty_below = below;
    set_drawing_workers(max_workers);
    draw_surface(plane, fy, fz, -5.0f, 5.0f, -5.0f, 5.0f, {40.0f, 0.001f}, 2, 6);
}

// Blocks filled in order on a worker and the drawing thread, which fill blocks 0 and 1 side
// by side: block 1 takes long and overflows, block 5 divides by zero. While the worker is
// on block 1, the drawing thread fills the next blocks and meets the division first; it
// still reports the first fault in block order, the overflow, as on one thread.
std::atomic<int> arrived{0};
void fill_faulty_block(void*, int block)
{
    if (block < 2) {
        arrived.fetch_add(1);
        while (arrived.load() < 2) std::this_thread::yield();
    }
    volatile double faulty = 0.0;  // a thread's own: blocks are filled side by side
    if (block == 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        faulty = double(large) * 1e300;
    }
    if (block == 5) faulty = 1.0 / zero;
    (void)faulty;
}
void consume_nothing(void*, int) {}

// Joined curves on the workers, their heights sampled as they are located: the nearest
// curves overflow, late; curves farther on divide by zero at once. The report is still the
// first fault in drawing order, the overflow, as on one thread.
void faulty_curve_heights(const void*, int count, const float* x, const float*, float* z)
{
    volatile double faulty = 0.0;  // a thread's own
    if (x[0] > 4.0f) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        faulty = double(large) * 1e300;
    }
    if (x[0] < 0.0f) faulty = 1.0 / zero;
    (void)faulty;
    for (int i = 0; i < count; ++i) z[i] = 0.0f;
}
void draw_joined_with_faults()
{
    open_test_screen();
    view_state.view_dir = {3.0f, 1.0f, 0.5f};  // curves of constant x, x = 5 the nearest
    view_state.scale = 40.0f;
    view_state.centre_x = 319.0f;
    view_state.centre_y = 239.0f;
    setup_view();
    set_drawing_workers(max_workers);
    SurfaceSettings settings;
    settings.curve_count = 40.0f;
    settings.sample_step = 0.1f;
    KeptSurface kept({faulty_curve_heights, nullptr}, settings);
    kept.draw({2, 15, false}, {true, false, false});
}
void fill_blocks_in_order_with_faults()
{
    for_each_block_in_order(1, 40, fill_faulty_block, consume_nothing, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Each, Faults,
    testing::Values(
        // 0 / 0: normalising a zero direction is an invalid operation, not a division by zero.
        Fault{"zero_view_dir",
              [] {
                  view_state.view_dir = {0.0f, 0.0f, 0.0f};
                  setup_view();
              },
              "Domain"},
        // The eye on the projection plane: a finite number divided by zero (a direction
        // for which the plane offset comes out exact).
        Fault{"eye_on_the_plane",
              [] {
                  view_state.view_dir = {1.0f, 0.0f, 1.0f};
                  view_state.eye_distance = view_state.plane_distance;
                  setup_view();
              },
              "Divide by 0"},
        Fault{"division", [] { result = 1.0 / zero; }, "Divide by 0"},
        Fault{"division_in_a_thread", [] { std::thread([] { result = 1.0 / zero; }).join(); },
              "Divide by 0"},
        Fault{"overflow", [] { result = large * large; }, "Overflow"},
        Fault{"square_root_of_minus_one", [] { result = std::sqrt(minus_one); }, "Domain"},
        // An invalid operation raised while held leaves no flag that would name the next fault.
        Fault{"division_after_a_held_invalid",
              [] {
                  {
                      const HeldFloatTraps held;
                      result = zero / zero;
                  }
                  result = 1.0 / zero;
              },
              "Divide by 0"},
        // Curves a worker locates while the drawing thread is still on earlier ones.
        Fault{"division_in_a_drawing_worker", [] { draw_faulty(faulty_height, -2.0f); },
              "Divide by 0"},
        Fault{"domain_in_a_drawing_worker", [] { draw_faulty(domain_height, 0.0f); }, "Domain"},
        // Found by a worker only: the drawing thread would never evaluate it again.
        Fault{"fault_on_a_point_never_drawn",
              [] { draw_faulty(plane, -2.0f, off_the_screen_after_a_fault); }, "Domain"},
        Fault{"first_fault_in_block_order", fill_blocks_in_order_with_faults, "Overflow"},
        Fault{"first_fault_in_order_of_joined_curves", draw_joined_with_faults, "Overflow"},
        // Every worker meets a fault at once: still one report.
        Fault{"every_point_faults_on_the_workers", [] { draw_faulty(faulty_height, 9.0f); },
              "Divide by 0"},
        // A real library call (libpng, writing the picture) in between.
        Fault{"division_after_writing_an_image",
              [] {
                  open_test_screen();
                  putpixel(1, 1, 15);
                  closegraph();
                  result = 1.0 / zero;
              },
              "Divide by 0"}),
    [](const testing::TestParamInfo<Fault>& case_info) {
        return std::string(case_info.param.name);
    });

namespace {

// The processor's own fault is the point here, so UndefinedBehaviorSanitizer, which would
// report the division and end the child first, leaves this one alone.
__attribute__((no_sanitize("integer-divide-by-zero"))) void divide_integers_by_zero()
{
    volatile int dividend = 7;  // not 1: 1 / x compiles to no division at all
    volatile int divisor = 0;
    volatile int quotient = dividend / divisor;  // NOLINT(clang-analyzer-core.DivideZero)
    (void)quotient;
}

}  // namespace

TEST(Faults, IntegerDivisionByZeroIsAnOrdinarySigfpe)
{
    const ChildResult r = run_in_child(divide_integers_by_zero);
    EXPECT_EQ(r.status, 128 + SIGFPE);
    EXPECT_EQ(r.output.find("Floating point error"), std::string::npos) << r.output;
}

class NoFaults : public testing::TestWithParam<Fault> {};

TEST_P(NoFaults, LetTheProgramGoOn)
{
    const Fault& f = GetParam();
    const ChildResult r = run_in_child(f.body);
    EXPECT_EQ(r.status, 0) << f.name << "\n" << r.output;
}

volatile double third = 1.0 / 3.0;
volatile double tiny = 1e-308;

INSTANTIATE_TEST_SUITE_P(Each, NoFaults,
                         testing::Values(Fault{"inexact", [] { result = third * 3.0; }, ""},
                                         Fault{"underflow", [] { result = tiny * 1e-10; }, ""},
                                         Fault{"division_while_held",
                                               [] {
                                                   const HeldFloatTraps held;
                                                   result = 1.0 / zero;
                                               },
                                               ""},
                                         // What keeps a library's worker threads from trapping.
                                         Fault{"division_in_a_thread_started_while_held",
                                               [] {
                                                   const HeldFloatTraps held;
                                                   std::thread([] { result = 1.0 / zero; }).join();
                                               },
                                               ""}),
                         [](const testing::TestParamInfo<Fault>& case_info) {
                             return std::string(case_info.param.name);
                         });

// The libraries behind the screens run with the traps on in the program around them.
TEST(LibrariesWithTrapsOn, TheImageScreenWritesItsPicture)
{
    const std::string path = scratch_dir() + "/traps.png";
    const ChildResult r = run_in_child([&] {
        setenv("GFX_SCREEN", ("png:" + path).c_str(), 1);
        int driver = DETECT;
        int mode = 0;
        initgraph(&driver, &mode, "");
        for (int x = 0; x < 640; ++x) putpixel(x, x * 3 / 4, 2);
        closegraph();
    });
    EXPECT_EQ(r.status, 0) << r.output;
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
}

TEST(LibrariesWithTrapsOn, ChafaAndItsThreadsConvertAPicture)
{
    const ChildResult r = run_in_child([] {
        static std::uint8_t pixels[480][640] = {};
        for (int x = 0; x < 640; ++x) pixels[x * 3 / 4][x] = 15;
        const struct {
            PictureKind kind;
            const char* term;  // one whose sequences chafa needs to send that kind
        } kinds[] = {{PictureKind::symbols, "TERM=xterm-256color"},
                     {PictureKind::sixel, "TERM=foot"},
                     {PictureKind::kitty, "TERM=xterm-kitty"}};
        for (const auto& k : kinds) {
            const char* const environment[] = {k.term, nullptr};
            const TerminalAbilities abilities{k.kind, ColourDepth::truecolor, true};
            TerminalPicture picture(abilities, lay_out(k.kind, 640, 480, 120, 40, {9, 18}),
                                    environment);
            constexpr std::size_t least = 1'000;  // bytes: a picture, not just a cursor move
            if (picture.frame({&pixels[0][0], 640, 480, 640}, 0, 479).size() < least) _exit(1);
        }
        result = 1.0 / zero;  // and the traps are still on afterwards
    });
    EXPECT_EQ(r.status, exit_float_fault) << r.output;
    EXPECT_EQ(r.output, report("Divide by 0"));
}

}  // namespace
