// A turn of the live view, as surface does it: the picture cleared and drawn again from the
// kept heights, one degree further round, then presented; the window's presentation alone;
// and the frame a terminal is sent for a turn, with its size in bytes, for each kind.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "gfx/input.h"
#include "gfx/screens/terminal/terminal_picture.h"
#include "programs/driver.h"
#include "render/kept_surface.h"
#include "render/workers.h"
#include "view/view.h"

namespace {

constexpr double pi = 3.14159265358979323846;

void program_heights(const void* context, int count, const float* x, const float* y, float* z)
{
    const PresetPicture& s = *static_cast<const PresetPicture*>(context);
    for (int i = 0; i < count; ++i) z[i] = float(s.fz(x[i], y[i]));
}

KeptSurface kept_surface(const PresetPicture& s)
{
    SurfaceSettings k;
    k.curve_count = s.curve_count;
    k.sample_step = s.sample_step;
    KeptSurface kept({program_heights, &s}, k);
    kept.sample(Family::constant_x);
    kept.sample(Family::constant_y);
    return kept;
}

SurfaceColours colours(const PresetPicture& s)
{
    return {s.top_colour, s.bottom_colour, false};
}

// The program's view turned `degrees` about z, under the any-side rules.
void set_view(const PresetPicture& s, double degrees)
{
    const double a = degrees * pi / 180.0;
    const Vec3 d = s.view_dir;
    PresetPicture turned = s;
    turned.view_dir = {float(d.x * std::cos(a) - d.y * std::sin(a)),
                       float(d.x * std::sin(a) + d.y * std::cos(a)), d.z};
    set_program_view(turned, getmaxx(), getmaxy(), ViewRules::any_side);
}

std::string png_choice()
{
    return "png:/tmp/bench-live-" + std::to_string(getpid()) + ".png";
}

bool open_screen(const std::string& choice)
{
    select_screen(choice.c_str());
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    return graphresult() == grOk;
}

void close_screen(const std::string& choice)
{
    closegraph();
    if (choice.rfind("png:", 0) == 0) std::remove(choice.c_str() + 4);
}

// turn_fitted_drawn_as's heights drawn: shifted by so much, at scale 1, so that the picture
// is nearly turn_drawn_as's but every height is worked out as projected, as a fit has it.
constexpr float fitted_offset = 0.25f;
constexpr float fitted_scale = 1.0f;

// One live turn after another, the view one degree further each time. The benchmark's
// argument is the number of drawing workers: 0, one core alone.
void turn(benchmark::State& state, const PresetPicture& s, const std::string& choice,
          DrawRules rules = {}, bool fitted = false)
{
    set_drawing_workers(int(state.range(0)));
    set_true_colour(rules.filled);  // the fill's shades
    if (!open_screen(choice)) {
        state.SkipWithError("no such screen here");
        return;
    }
    KeptSurface kept = kept_surface(s);
    if (fitted) {
        const float infinity = std::numeric_limits<float>::infinity();
        kept.set_heights_drawn(fitted_offset, fitted_scale, -infinity, infinity);
    }
    double degrees = 0.0;
    for (auto _ : state) {
        set_view(s, degrees += 1.0);
        hold_presentation();
        cleardevice();
        kept.draw(colours(s), rules);
        present();
    }
    close_screen(choice);
}

void turn_without_screen(benchmark::State& state, const PresetPicture* s)
{
    turn(state, *s, png_choice());
}

// surface's ways of drawing the same samples: points in the horizons' colours, joined lines
// in the colour of the side seen, the mesh of both families, and the cells filled and
// shaded, smooth (as surface's default) alone and with the mesh over them, and a pixel at a
// time (the classic look's --style=filled).
constexpr DrawRules points{}, lines{true, true, false}, mesh{true, true, true};
constexpr DrawRules filled{.smooth = true, .filled = true};
constexpr DrawRules filled_mesh{
    .joined = true, .side_seen = true, .mesh = true, .smooth = true, .filled = true};
constexpr DrawRules filled_pixels{.filled = true};

void turn_drawn_as(benchmark::State& state, const PresetPicture* s, DrawRules rules)
{
    turn(state, *s, png_choice(), rules);
}

// The same with the heights drawn shifted, worked out as projected as surface's fit has them.
void turn_fitted_drawn_as(benchmark::State& state, const PresetPicture* s, DrawRules rules)
{
    turn(state, *s, png_choice(), rules, true);
}

// About 100 x 100 samples, as the sample count surface's lines make solid.
const PresetPicture hundred_by_hundred = [] {
    PresetPicture s = eggcrate_settings;
    s.curve_count = 99.0f;
    s.sample_step = float(10.0 / 99);
    return s;
}();

void turn_in_window(benchmark::State& state, const PresetPicture* s)
{
    turn(state, *s, "window");
}

// surface's points, lines and mesh turned in the window, where every change to the picture is
// told.
void turn_in_window_drawn_as(benchmark::State& state, const PresetPicture* s, DrawRules rules)
{
    turn(state, *s, "window", rules);
}

// Presenting a picture whose every row changed, in the window: conversion, upload, copy.
void present_in_window(benchmark::State& state)
{
    if (!open_screen("window")) {
        state.SkipWithError("no window here");
        return;
    }
    for (auto _ : state) {
        hold_presentation();
        cleardevice();
        putpixel(int(state.iterations() % 640), 240, 15);
        present();
    }
    close_screen("window");
}

struct TerminalKind {
    const char* name;
    PictureKind picture;
    ColourDepth depth;
    std::vector<const char*> environment;
    int columns, rows;  // the terminal's cells
    CellSize cell;      // pixels; 0: unknown
};

const TerminalKind terminal_kinds[] = {
    {"symbols_truecolor",
     PictureKind::symbols,
     ColourDepth::truecolor,
     {"TERM=xterm-256color", "COLORTERM=truecolor", nullptr},
     120,
     40,
     {}},
    {"symbols_256",
     PictureKind::symbols,
     ColourDepth::indexed_256,
     {"TERM=xterm", nullptr},
     120,
     40,
     {}},
    {"symbols_16",
     PictureKind::symbols,
     ColourDepth::indexed_16,
     {"TERM=linux", nullptr},
     120,
     40,
     {}},
    {"symbols_truecolor_80x24",
     PictureKind::symbols,
     ColourDepth::truecolor,
     {"TERM=xterm-256color", "COLORTERM=truecolor", nullptr},
     80,
     24,
     {}},
    {"kitty",
     PictureKind::kitty,
     ColourDepth::truecolor,
     {"TERM=xterm-kitty", nullptr},
     120,
     40,
     {9, 17}},
    {"sixel", PictureKind::sixel, ColourDepth::truecolor, {"TERM=foot", nullptr}, 120, 40, {9, 17}},
    {"iterm2",
     PictureKind::iterm2,
     ColourDepth::truecolor,
     {"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app", nullptr},
     120,
     40,
     {9, 17}},
};

// The frame a turn sends: the whole picture, turned a degree, as the terminal takes it.
void terminal_turn(benchmark::State& state, const PresetPicture& s, const TerminalKind& kind)
{
    set_drawing_workers(0);
    const std::string choice = png_choice();
    open_screen(choice);
    KeptSurface kept = kept_surface(s);
    TerminalAbilities abilities;
    abilities.picture = kind.picture;
    abilities.depth = kind.depth;
    abilities.usable = true;
    const int width = getmaxx() + 1, height = getmaxy() + 1;
    const PictureLayout layout =
        lay_out(kind.picture, width, height, kind.columns, kind.rows, kind.cell);
    TerminalPicture picture(abilities, layout, kind.environment.data());
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height));
    double degrees = 0.0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        set_view(s, degrees += 1.0);
        cleardevice();
        kept.draw(colours(s));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[std::size_t(y) * width + x] = std::uint8_t(getpixel(x, y));
        state.ResumeTiming();
        const IndexedImage image{pixels.data(), width, height, width};
        bytes += picture.frame(image, 0, height - 1).size();
    }
    state.counters["bytes_per_turn"] =
        benchmark::Counter(double(bytes) / double(state.iterations()));
    close_screen(choice);
}

constexpr int workers_on_four_cores = 3;  // beside the drawing thread, under taskset -c 0-3

// Each benchmark on one core (argument 0), on four cores and on the most workers, in
// milliseconds.
void on_one_core_and_the_workers(benchmark::internal::Benchmark* b)
{
    b->Arg(0)->Arg(workers_on_four_cores)->Arg(max_workers)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(turn_without_screen, eggcrate, &eggcrate_settings)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_without_screen, ripple, &ripple_settings)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_in_window, eggcrate, &eggcrate_settings)->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_in_window, ripple, &ripple_settings)->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_in_window_drawn_as, eggcrate_points, &eggcrate_settings, points)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_in_window_drawn_as, eggcrate_lines, &eggcrate_settings, lines)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_in_window_drawn_as, eggcrate_mesh, &eggcrate_settings, mesh)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_in_window_drawn_as, hundred_points, &hundred_by_hundred, points)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_in_window_drawn_as, hundred_lines, &hundred_by_hundred, lines)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_in_window_drawn_as, hundred_mesh, &hundred_by_hundred, mesh)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK(present_in_window)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(turn_drawn_as, eggcrate_points, &eggcrate_settings, points)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_drawn_as, eggcrate_lines, &eggcrate_settings, lines)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_drawn_as, eggcrate_mesh, &eggcrate_settings, mesh)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_drawn_as, eggcrate_filled, &eggcrate_settings, filled)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_drawn_as, eggcrate_filled_mesh, &eggcrate_settings, filled_mesh)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_drawn_as, eggcrate_filled_pixels, &eggcrate_settings, filled_pixels)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_drawn_as, hundred_filled, &hundred_by_hundred, filled)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_in_window_drawn_as, eggcrate_filled, &eggcrate_settings, filled)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_drawn_as, hundred_points, &hundred_by_hundred, points)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_drawn_as, hundred_lines, &hundred_by_hundred, lines)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_drawn_as, hundred_mesh, &hundred_by_hundred, mesh)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_fitted_drawn_as, eggcrate_lines, &eggcrate_settings, lines)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_fitted_drawn_as, eggcrate_mesh, &eggcrate_settings, mesh)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_fitted_drawn_as, hundred_lines, &hundred_by_hundred, lines)
    ->Apply(on_one_core_and_the_workers);
BENCHMARK_CAPTURE(turn_fitted_drawn_as, hundred_mesh, &hundred_by_hundred, mesh)
    ->Apply(on_one_core_and_the_workers);

int main(int argc, char** argv)
{
    const struct {
        const char* name;
        const PresetPicture* settings;
    } programs[] = {{"eggcrate", &eggcrate_settings}, {"ripple", &ripple_settings}};
    for (const auto& program : programs)
        for (const TerminalKind& kind : terminal_kinds)
            benchmark::RegisterBenchmark(
                (std::string("terminal_turn/") + program.name + "/" + kind.name).c_str(),
                [&program, &kind](benchmark::State& state) {
                    terminal_turn(state, *program.settings, kind);
                })
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
