// A turn of the live view, as surface does it: the picture cleared and drawn again from the
// kept heights, one degree further round, then presented; the window's presentation alone;
// and the frame a terminal is sent for a turn, with its size in bytes, for each kind.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "gfx/input.h"
#include "gfx/screens/terminal/terminal_picture.h"
#include "programs/settings.h"
#include "render/kept_surface.h"
#include "view/view.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr SurfaceColours colours{2, BENCH_UNDER_COLOUR, false};

void program_heights(const void*, int count, const float* x, const float* y, float* z)
{
    for (int i = 0; i < count; ++i) z[i] = float(BENCH_SETTINGS.fz(x[i], y[i]));
}

SurfaceSettings program_settings()
{
    SurfaceSettings s;
    s.curve_count = BENCH_CURVE_COUNT;
    s.sample_step = BENCH_SAMPLE_STEP;
    return s;
}

// The program's view turned `degrees` about z.
void set_view(double degrees)
{
    const double a = degrees * pi / 180.0;
    view_state = ViewState{};
    view_state.rules = ViewRules::any_side;
    view_state.view_dir = {float(3.0 * std::cos(a) - 1.0 * std::sin(a)),
                           float(3.0 * std::sin(a) + 1.0 * std::cos(a)), 0.5f};
    view_state.centre_x = float(getmaxx() / 2);
    view_state.centre_y = float(getmaxy() / 2);
    view_state.scale = BENCH_SCALE;
    setup_view();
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

// One live turn after another, the view one degree further each time.
void turn(benchmark::State& state, const std::string& choice)
{
    if (!open_screen(choice)) {
        state.SkipWithError("no such screen here");
        return;
    }
    KeptSurface kept({program_heights, nullptr}, program_settings());
    kept.sample(Family::constant_x);
    kept.sample(Family::constant_y);
    double degrees = 0.0;
    for (auto _ : state) {
        set_view(degrees += 1.0);
        hold_presentation();
        cleardevice();
        kept.draw(colours);
        present();
    }
    close_screen(choice);
}

void turn_without_screen(benchmark::State& state)
{
    turn(state, png_choice());
}

void turn_in_window(benchmark::State& state)
{
    turn(state, "window");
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
void terminal_turn(benchmark::State& state, const TerminalKind& kind)
{
    const std::string choice = png_choice();
    open_screen(choice);
    KeptSurface kept({program_heights, nullptr}, program_settings());
    kept.sample(Family::constant_x);
    kept.sample(Family::constant_y);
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
        set_view(degrees += 1.0);
        cleardevice();
        kept.draw(colours);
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

}  // namespace

BENCHMARK(turn_without_screen)->Unit(benchmark::kMillisecond);
BENCHMARK(turn_in_window)->Unit(benchmark::kMillisecond);
BENCHMARK(present_in_window)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    for (const TerminalKind& kind : terminal_kinds)
        benchmark::RegisterBenchmark((std::string("terminal_turn/") + kind.name).c_str(),
                                     [&kind](benchmark::State& s) { terminal_turn(s, kind); })
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
