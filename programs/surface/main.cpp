// surface: draws z = f(x, y), typed on the command line or read as a grid, from any side.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "data/grid_surface.h"
#include "expr/expr.h"
#include "gfx/console.h"
#include "gfx/graphics.h"
#include "gfx/input.h"
#include "platform/escape.h"
#include "platform/write_all.h"
#include "programs/open_graphics.h"
#include "programs/surface/check.h"
#include "programs/surface/grid_input.h"
#include "programs/surface/live.h"
#include "programs/surface/options.h"
#include "programs/surface/picture.h"
#include "programs/surface/writers.h"
#include "render/kept_surface.h"
#include "render/workers.h"
#include "view/view.h"

namespace {

constexpr int exit_nothing_to_draw = 1;
constexpr int exit_bad_input = 2;

// One message on standard error, "surface: " first: what the user typed is shown with its
// control characters escaped (tabs kept, so that a caret still lines up), and a closed
// stderr costs the message, never the status.
void say(const std::string& message)
{
    std::string shown = "surface: ";
    std::size_t start = 0;
    while (start < message.size()) {
        const std::size_t cut = message.find_first_of("\t\n", start);
        const std::size_t end = cut == std::string::npos ? message.size() : cut;
        shown += escape_controls(std::string_view(message).substr(start, end - start));
        if (cut == std::string::npos) break;
        shown += message[cut];
        start = cut + 1;
    }
    if (!shown.ends_with('\n')) shown += '\n';
    write_text(STDERR_FILENO, shown.c_str());
}

int bad_input(const std::string& message)
{
    say(message);
    return exit_bad_input;
}

// Where the heights come from: a compiled expression, or a grid laid over the ranges.
struct Heights {
    std::optional<expr::Program> program;
    std::optional<data::GridSurface> grid;

    HeightSource source() const
    {
        if (grid) return {&data::GridSurface::fill, &*grid};
        auto fill = [](const void* context, int count, const float* x, const float* y, float* z) {
            expr::evaluate(*static_cast<const expr::Program*>(context), count, x, y, z);
        };
        return {fill, &*program};
    }
};

// The report of a faulty expression, its first line saying how to write a power where the
// expression tried another language's "**".
std::string expression_report(const std::string& expression, const expr::Error& error)
{
    std::string report = expr::error_report(expression, error);
    if (expression.find("**") != std::string::npos)
        report.insert(report.find('\n'), " (a power is written with ^: x^2, not x**2)");
    return report;
}

// Compiles the expression, or reads the grid and fills in the options it brings for the
// family of curves the view draws (needs set_view); false and `message` set when the
// expression or the grid is faulty.
bool make_heights(Options& o, Heights& heights, std::string& message)
{
    if (o.data.empty()) {
        expr::Error error;
        heights.program = expr::compile(o.expression, error);
        if (!heights.program) message = expression_report(o.expression, error);
        return heights.program.has_value();
    }
    std::optional<data::Grid> grid = read_grid(o, message);
    if (!grid) return false;
    apply_grid_defaults(*grid, curve_order(view_state.view_dir).family, o);
    heights.grid.emplace(std::move(*grid), o.x_range.min, o.x_range.max, o.y_range.min,
                         o.y_range.max);
    return true;
}

// The counts of the family's points, sampling it first; nullopt, said on one line, when
// there is not memory enough to keep its heights.
std::optional<PointCounts> sampled(KeptSurface& surface, Family family)
{
    try {
        return surface.counts(family);
    } catch (const std::bad_alloc&) {
        say("not enough memory to keep the heights; give a larger --step or fewer --curves");
        return std::nullopt;
    }
}

// One line on standard error when points were skipped; none when none were.
void report_skipped(const PointCounts& counts, const Options& o)
{
    if (counts.skipped == 0) return;
    say("skipped " + std::to_string(counts.skipped) +
        (counts.skipped == 1 ? " point " : " points ") +
        (o.data.empty() ? "where the function is not finite"
                        : "in cells of the grid with a missing value"));
}

// Says that nothing can be drawn, and why.
void report_nothing_finite(const Options& o)
{
    if (o.data.empty())
        say(o.expression + " is not finite for any x in " + range_text(o.x_range) + ", y in " +
            range_text(o.y_range) + "; nothing drawn");
    else say("every cell of the grid has a missing value; nothing drawn");
}

// The screen the options ask for: their size, and their file before GFX_SCREEN's choice.
// A file that cannot be written is said by the caller, as bad input.
bool open_screen(const Options& o)
{
    set_screen_size(o.width, o.height);
    set_live_input(o.output.empty());
    if (!o.output.empty()) select_screen(output_screen(o.output).c_str());
    report_screen_failure(false);  // said by the caller, with the way to a file
    return open_graphics() == 1;
}

// With no screen, drawing takes the graphics layer's own way out, as eggcrate and ripple
// end: its message and status, after the line that says why and how to get a file.
[[noreturn]] void end_without_screen()
{
    say(std::string(screen_failure()) +
        " (give -o FILE.png to write the picture to a file, or set GFX_SCREEN to " +
        screen_choice_list() + ")");
    putpixel(0, 0, 0);
    std::abort();  // not reached: putpixel ends the program
}

// Running out of memory anywhere once the options are read, the screen open or not: one
// line and status 1. No picture file is left: the image screen writes only as it closes,
// which it never does here; a terminal screen is given back first, so that the line shows.
int out_of_memory()
{
    if (screen_covers_output()) closegraph();
    say("not enough memory to draw the picture; a smaller --size, a larger --step or fewer "
        "--curves need less");
    return exit_nothing_to_draw;
}

// The steps of the program, from its command line to its status.
int draw_surface(int argc, char** argv)
{
    const ParsedCommandLine command = parse_command_line(argc, argv);
    switch (command.request) {
    case Request::help: std::fputs(help_text().c_str(), stdout); return 0;
    case Request::version: std::fputs(version_text().c_str(), stdout); return 0;
    case Request::fault: return bad_input(command.message);
    case Request::draw: break;
    }
    Options o = command.options;
    set_drawing_workers(workers_setting(std::getenv("DRAW_WORKERS")));  // heights sampled on them

    set_view(o);  // before the heights: the family the view draws decides a grid's defaults
    Heights heights;
    if (std::string why; !make_heights(o, heights, why)) return bad_input(why);
    if (const std::string why = check_options(o, curve_order(view_state.view_dir).family);
        !why.empty())
        return bad_input(why);

    KeptSurface surface(heights.source(), surface_settings(o));
    const std::optional<PointCounts> counts =
        sampled(surface, curve_order(view_state.view_dir).family);  // the family drawn
    if (!counts) return exit_nothing_to_draw;
    if (counts->finite == 0) {
        report_nothing_finite(o);
        return exit_nothing_to_draw;
    }
    const HeightBounds bounds = surface.height_bounds(curve_order(view_state.view_dir).family);
    if (const std::string why = check_eye(o, view_state.view_dir, bounds); !why.empty())
        return bad_input(why);
    if (const std::string why = check_precision(geometry_of(o, bounds)); !why.empty())
        return bad_input(why);
    report_skipped(*counts, o);

    if (!open_screen(o)) {
        if (o.output.empty()) end_without_screen();
        return bad_input("--output: " + std::string(screen_failure()));
    }
    draw_picture(o, surface);
    return run_live(o, surface);  // on a screen without input, it ends at once
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return draw_surface(argc, argv);
    } catch (const std::bad_alloc&) {
        return out_of_memory();
    }
}
