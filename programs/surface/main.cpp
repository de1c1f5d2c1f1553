// surface: draws z = f(x, y), typed on the command line or read as a grid, from any side.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "data/grid_surface.h"
#include "expr/expr.h"
#include "gfx/console.h"
#include "gfx/graphics.h"
#include "gfx/input.h"
#include "gfx/screens/module_loader.h"
#include "platform/escape.h"
#include "platform/restore.h"
#include "platform/write_all.h"
#include "programs/open_graphics.h"
#include "programs/surface/check.h"
#include "programs/surface/colours.h"
#include "programs/surface/grid_input.h"
#include "programs/surface/heights_drawn.h"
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

constexpr std::size_t longest_line_said = 512;  // bytes of a message's line shown, at most
constexpr std::size_t most_bytes_said = 2048;   // bytes of a whole message shown, at most

// `text` cut to at most `most` bytes, "..." after it when cut; a UTF-8 character is never
// split.
std::string_view bounded(std::string_view text, std::size_t most, bool& cut)
{
    cut = text.size() > most;
    if (!cut) return text;
    std::size_t end = most;
    while (end > 0 && continues_character(text[end])) --end;
    return text.substr(0, end);
}

// One message on standard error, "surface: " first: what the user typed is shown with its
// control characters escaped (tabs kept, so that a caret still lines up), each line cut at
// longest_line_said bytes and the whole at most_bytes_said, "..." where cut; a closed stderr
// costs the message, never the status.
void say(const std::string& message)
{
    std::string shown = "surface: ";
    bool whole_cut = false;
    const std::string_view said = bounded(message, most_bytes_said, whole_cut);
    std::size_t start = 0;
    while (start < said.size()) {
        const std::size_t cut = said.find('\n', start);
        const std::size_t end = cut == std::string::npos ? said.size() : cut;
        bool line_cut = false;
        const std::string_view line =
            bounded(said.substr(start, end - start), longest_line_said, line_cut);
        std::size_t from = 0;  // tabs kept, the rest escaped
        while (true) {
            const std::size_t tab = line.find('\t', from);
            shown += escape_controls(line.substr(from, tab - from));
            if (tab == std::string::npos) break;
            shown += '\t';
            from = tab + 1;
        }
        if (line_cut || (whole_cut && cut == std::string::npos)) shown += "...";
        if (cut == std::string::npos) break;
        shown += '\n';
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

// Where the heights come from: a compiled expression, or a grid laid over the ranges; asked
// at x + centre_x, y + centre_y of the points the kept surface samples about the middle.
struct Heights {
    std::optional<expr::Program> program;
    std::optional<data::GridSurface> grid;
    float centre_x = 0.0f, centre_y = 0.0f;

    HeightSource unshifted() const
    {
        if (grid) return {&data::GridSurface::fill, &*grid};
        auto fill = [](const void* context, int count, const float* x, const float* y, float* z) {
            expr::evaluate(*static_cast<const expr::Program*>(context), count, x, y, z);
        };
        return {fill, &*program};
    }

    HeightSource source()
    {
        inner = unshifted();
        if (centre_x == 0.0f && centre_y == 0.0f) return inner;
        auto fill = [](const void* context, int count, const float* x, const float* y, float* z) {
            const Heights& h = *static_cast<const Heights*>(context);
            constexpr int chunk = 256;
            float world_x[chunk], world_y[chunk];
            for (int first = 0; first < count; first += chunk) {
                const int n = std::min(chunk, count - first);
                for (int i = 0; i < n; ++i) {
                    world_x[i] = float(double(x[first + i]) + h.centre_x);
                    world_y[i] = float(double(y[first + i]) + h.centre_y);
                }
                h.inner.fill(h.inner.context, n, world_x, world_y, z + first);
            }
        };
        return {fill, this};
    }

    HeightSource inner{};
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
// family of curves the view draws (needs set_view); 0, else the exit status with `message`
// set: the expression or the grid is faulty, or the grid did not fit in memory.
int make_heights(Options& o, Heights& heights, std::string& message)
{
    if (o.data.empty()) {
        expr::Error error;
        heights.program = expr::compile(o.expression, error);
        if (!heights.program) message = expression_report(o.expression, error);
        return heights.program ? 0 : exit_bad_input;
    }
    bool short_of_memory = false;
    std::optional<DataGrid> data = read_grid(o, message, short_of_memory);
    if (!data) return short_of_memory ? exit_nothing_to_draw : exit_bad_input;
    if (!data->note.empty()) say(data->note);
    apply_grid_defaults(*data, curve_order(view_state.view_dir).family, o);
    heights.grid.emplace(std::move(data->grid), o.x_range.min, o.x_range.max, o.y_range.min,
                         o.y_range.max);
    return 0;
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

// One line when heights were left out by the clip: the one given, or the one round poles.
void report_clipped(const PointCounts& counts, const Options& o, bool clipped_poles)
{
    if (counts.clipped == 0 || !o.clip) return;
    const std::string points =
        std::to_string(counts.clipped) + (counts.clipped == 1 ? " point" : " points");
    if (clipped_poles)
        say("left out " + points + " beyond " + range_text(*o.clip) +
            ", poles that would dwarf the rest (--clip=" + range_text(*o.clip) +
            " draws the same; --clip=MIN:MAX sets another)");
    else say("skipped " + points + " outside the clip " + range_text(*o.clip));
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
    set_true_colour(true);
    set_colour_map(o.white_background ? on_white : nullptr);
    set_live_input(o.output.empty());
    if (!o.output.empty()) select_screen(output_screen(o.output, o.format).c_str());
    report_screen_failure(false);  // said by the caller, with the way to a file
    return open_graphics() == 1;
}

// Whether the picture is drawn before its heights are checked, sampled as it is drawn: it
// goes to a file, whose screen writes nothing until it closes (a check that fails leaves no
// file, as before), and nothing before the surface needs its heights (a scale given, the
// heights drawn as the options say).
bool drawn_before_checks(const Options& o)
{
    return !o.output.empty() && o.scale && !o.z_fit;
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

// Memory running out where its exception cannot be caught (a library's start-up code as it
// is loaded, a worker thread, out_of_memory's own line): one line all the same, allocating
// nothing, and status 1; the text screen given back first. Any other fault aborts as before.
[[noreturn]] void end_at_terminate()
{
    if (const std::exception_ptr fault = std::current_exception()) {
        try {
            std::rethrow_exception(fault);
        } catch (const std::bad_alloc&) {
            // Said once, by the first thread that ran out, which then ends the program; any
            // other waits for it.
            static std::atomic<bool> said{false};
            if (said.exchange(true))
                for (;;) pause();
            restore_text_screen();
            write_text(STDERR_FILENO, "surface: not enough memory to draw the picture\n");
            _exit(exit_nothing_to_draw);
        } catch (...) {}
    }
    std::abort();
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
    if (const std::string why = check_output_not_data(o); !why.empty()) return bad_input(why);
    set_drawing_workers(workers_setting(std::getenv("DRAW_WORKERS")));  // heights sampled on them
    start_drawing_workers();  // up while the expression is compiled or the grid read

    set_view(o);  // before the heights: the family the view draws decides a grid's defaults
    Heights heights;
    if (std::string why; const int status = make_heights(o, heights, why)) {
        say(why);
        return status;
    }
    apply_eye_default(o);  // once a grid's ranges are known
    if (const std::string why = check_options(o, curve_order(view_state.view_dir).family);
        !why.empty())
        return bad_input(why);

    heights.centre_x = middle(o.x_range);
    heights.centre_y = middle(o.y_range);
    KeptSurface surface(heights.source(), surface_settings(o));
    std::optional<bool> screen_open;  // once tried
    if (drawn_before_checks(o)) {
        screen_open = open_screen(o);
        surface.draw_once();  // a file's screen takes no keys: no view after this one
        if (*screen_open) draw_picture(o, surface);  // no faulty heights put anything out
    }
    const std::optional<PointCounts> counts =
        sampled(surface, curve_order(view_state.view_dir).family);  // the family drawn
    if (!counts) return exit_nothing_to_draw;
    if (counts->finite == 0) {
        report_nothing_finite(o);
        return exit_nothing_to_draw;
    }
    const Family drawn = curve_order(view_state.view_dir).family;
    bool clipped_poles = false;
    fit_heights_drawn(o, surface, drawn, clipped_poles);
    const PointCounts clipped = surface.counts(drawn);
    if (clipped.finite == clipped.clipped) {
        say("every height lies outside the clip " + range_text(*o.clip) + "; nothing drawn");
        return exit_nothing_to_draw;
    }
    const HeightBounds bounds = surface.height_bounds(drawn);
    if (const std::string why = check_eye(o, view_state.view_dir, bounds); !why.empty())
        return bad_input(why);
    if (const std::string why = check_precision(geometry_of(o, bounds)); !why.empty())
        return bad_input(why);
    report_skipped(*counts, o);
    report_clipped(clipped, o, clipped_poles);

    const bool drawn_already = screen_open.value_or(false);
    if (!screen_open) screen_open = open_screen(o);
    if (!*screen_open) {
        if (module_failed_for_memory(screen_failure())) {
            say(screen_failure());
            return exit_nothing_to_draw;
        }
        if (o.output.empty()) end_without_screen();
        return bad_input("--output: " + std::string(screen_failure()));
    }
    if (!drawn_already) draw_picture(o, surface);
    return run_live(o, surface);  // on a screen without input, it ends at once
}

}  // namespace

int main(int argc, char** argv)
{
    std::set_terminate(end_at_terminate);
    try {
        return draw_surface(argc, argv);
    } catch (const std::bad_alloc&) {
        return out_of_memory();
    }
}
