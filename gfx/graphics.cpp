// The graphics operations over the framebuffer, opening and closing the screen, the failure path.
#include "graphics.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console.h"
#include "framebuffer.h"
#include "layer.h"
#include "platform/escape.h"
#include "platform/restore.h"
#include "platform/write_all.h"
#include "screens/screens.h"
#include "vector.h"

// Turns drawing calls into writes to one framebuffer and tells the open screen when pixels have
// changed. initgraph sizes and clears the framebuffer, then opens a screen onto it; until
// closegraph, drawing operations pass require_screen, which ends the program if no screen is open.
// A colour index is masked and looked up in layer.held, a table derived from the colour map, the
// palette and the depth, so a change to one of these has to refresh it. The alongside operations
// write pixels from several threads but only widen an atomic row range, which tell_column_runs
// later hands to the screen.
extern "C" char* program_invocation_short_name;  // set by glibc at start-up

const char EGAVGA[] = "EGAVGA";

namespace {
constexpr int exit_not_initialised = 255;
}  // namespace

LayerState layer;

// The layer's failure path: any drawing without an open screen ends the program.
void require_screen()
{
    if (layer.screen) return;
    restore_text_screen();     // so that the message stays on the text screen
    signal(SIGPIPE, SIG_IGN);  // ending with its status: a closed output must not change it
    // Flushed here so that what the program printed earlier precedes the message; std::exit would
    // flush it only afterwards.
    std::fflush(stdout);
    write_text(STDERR_FILENO, "BGI Error: Graphics not initialized (use 'initgraph')\n");
    std::exit(exit_not_initialised);
}

// The mask brings any int into the table: on 16 colours 17 becomes 1 and -1 becomes 15. Opacity is
// looked up only in true colour, so one set for an earlier true-colour screen has no effect on 16
// colours.
Ink ink_of(int colour)
{
    const unsigned index = unsigned(colour) & layer.colour_mask();
    return {layer.held[index], layer.true_colour ? layer.opacity[index] : unsigned(full_opacity)};
}

void put_screen_pixel(int x, int y, const Ink& ink)
{
    if (ink.opaque()) {
        layer.framebuffer.set(x, y, ink.value);
    } else {
        // The span starts out holding row y, so mark_changed is given that row.
        RowSpan rows{y, y};
        layer.framebuffer.blend(x, y, ink.value, ink.opacity, rows);
        layer.framebuffer.mark_changed(rows);
    }
    layer.screen->pixels_changed();
}

void refresh_held()
{
    for (int i = 0; i < true_colour_palette_size; ++i) {
        // Only the first 16 indices pass through the colour map. With colour_map[0] = 15, held[0]
        // becomes rgb[15] in true colour and plain 15 on 16 colours.
        const int shown = i < palette_size ? layer.colour_map[i] : i;
        layer.held[std::size_t(i)] = layer.true_colour
                                         ? layer.rgb[std::size_t(shown)]
                                         : std::uint32_t(layer.colour_map[i & colour_mask]);
    }
}

bool set_screen_size(int width, int height)
{
    // The upper limits matter elsewhere too: max_screen_height stands for "no row yet" in
    // layer.alongside_first, and column runs keep their coordinates in 16 bits.
    if (width < min_screen_width || width > max_screen_width || height < min_screen_height ||
        height > max_screen_height)
        return false;
    layer.requested_width = width;
    layer.requested_height = height;
    return true;
}

void select_screen(const char* choice)
{
    layer.selected_screen = choice ? choice : "";
}

void report_screen_failure(bool report)
{
    layer.report_failure = report;
}

const char* screen_failure()
{
    // The pointer leads into layer.failure, so it holds only until the next initgraph assigns that
    // string.
    return layer.failure.c_str();
}

const char* screen_choice_list()
{
    // Built once, on the first call, and kept, so the returned pointer stays valid between calls.
    static const std::string list = screen_choices();
    return list.c_str();
}

void set_true_colour(bool on)
{
    // The framebuffer was opened at one depth, and layer.held must go on matching it while the
    // screen is open.
    if (layer.screen) return;
    layer.true_colour = on;
    refresh_held();
}

bool true_colour()
{
    return layer.true_colour;
}

void set_colour_map(const int* map)
{
    for (int i = 0; i < palette_size; ++i) layer.colour_map[i] = map ? map[i] & colour_mask : i;
    refresh_held();
}

int shown_colour(int colour)
{
    const unsigned index = unsigned(colour) & layer.colour_mask();
    return index < palette_size ? layer.colour_map[index] : int(index);
}

std::uint32_t shown_rgb(int colour)
{
    const int shown = shown_colour(colour);
    // On 16 colours the mask keeps the index below 16, so `shown` is a colour map entry and fits
    // the palette. Larger values occur only in true colour, where rgb has an entry for each.
    return layer.true_colour ? layer.rgb[std::size_t(shown)] : packed(palette[shown]);
}

void setrgbpalette(int colour, int red, int green, int blue)
{
    if (!layer.true_colour) return;
    const auto channel = [](int c) { return std::uint32_t(std::clamp(c, 0, 255)); };
    const unsigned index = unsigned(colour) & layer.colour_mask();
    // Clamped, not masked: (300, -5, 16) gives channels 255, 0 and 16, so 0xFF0010.
    layer.rgb[index] = channel(red) << 16 | channel(green) << 8 | channel(blue);
    // An index from 16 up is shown by itself alone, so one entry suffices. A lower one may stand
    // behind several colours: with colour_map[3] = 5, changing 5 changes held[3] as well.
    if (index >= palette_size) layer.held[index] = layer.rgb[index];
    else refresh_held();  // the colours the colour map shows in it
}

void set_colour_opacity(int colour, int opacity)
{
    if (!layer.true_colour) return;
    const unsigned index = unsigned(colour) & layer.colour_mask();
    const auto now = std::uint8_t(std::clamp(opacity, 0, full_opacity));
    // Counts the change before the old opacity is overwritten: 255 to 100 adds 1, 100 to 50 adds
    // 0, 50 to 255 takes 1 away. any_translucent relies on this count to choose the drawing path.
    layer.translucent_colours += int(now < full_opacity) - int(layer.opacity[index] < full_opacity);
    layer.opacity[index] = now;
}

std::uint8_t shown_opacity(int colour)
{
    return std::uint8_t(ink_of(colour).opacity);
}

VectorItem recorded_line(int colour, std::vector<VectorPoint> points)
{
    // The record takes 0xRRGGBB from shown_rgb, because layer.held has only a palette entry's
    // number on 16 colours.
    return {VectorItem::Kind::polyline,
            shown_rgb(colour),
            std::move(points),
            {},
            shown_opacity(colour)};
}

int registerbgidriver(const void*)
{
    return VGA;
}

void initgraph(int* graphdriver, int* graphmode, const char*)
{
    // The old screen goes first, because the framebuffer it was opened on is about to be resized
    // and cleared for the new one.
    if (layer.screen) closegraph();
    layer.framebuffer.open(layer.requested_width, layer.requested_height, layer.true_colour);
    layer.framebuffer.clear(layer.held[0]);
    layer.current_colour = LayerState::default_colour;
    std::string why;
    // getenv yields nullptr when the variable is unset, and open_screen receives that as it is.
    const char* choice =
        layer.selected_screen.empty() ? std::getenv("GFX_SCREEN") : layer.selected_screen.c_str();
    layer.screen = open_screen(choice, {layer.framebuffer, "", program_invocation_short_name}, why);
    layer.failure = layer.screen ? "" : why;
    if (layer.screen && layer.live_input) layer.screen->start_live();
    if (!layer.screen) {
        if (layer.report_failure) {
            // What the user set is part of the reason: shown with its control characters
            // escaped.
            const std::string line = std::string(program_invocation_short_name) + ": " +
                                     escape_controls(layer.failure) + " (set GFX_SCREEN to " +
                                     screen_choices() + ")\n";
            write_text(STDERR_FILENO, line.c_str());
        }
        layer.last_result = grNotDetected;
        // On failure *graphmode keeps its old value; only the driver and graphresult carry the
        // error. Either pointer may be null.
        if (graphdriver) *graphdriver = grNotDetected;
        return;
    }
    set_restore_hook(layer.screen->restore_hook());
    layer.last_result = grOk;
    if (graphdriver) *graphdriver = VGA;
    if (graphmode) *graphmode = VGAHI;
}

int graphresult()
{
    // Reading clears the result, so a second call gives grOk even after a failed initgraph.
    const int result = layer.last_result;
    layer.last_result = grOk;
    return result;
}

void closegraph()
{
    if (!layer.screen) return;
    layer.screen->close();
    // The hook came from this screen, so it is withdrawn before reset() destroys the object.
    set_restore_hook(nullptr);
    layer.screen.reset();
}

int getmaxx()
{
    // Asks for the screen and not the width, since closegraph leaves the framebuffer as it is.
    return layer.screen ? layer.framebuffer.width() - 1 : 0;
}

int getmaxy()
{
    return layer.screen ? layer.framebuffer.height() - 1 : 0;
}

void cleardevice()
{
    require_screen();
    layer.framebuffer.clear(layer.held[0]);
    layer.screen->pixels_changed();
}

int getcolor()
{
    return layer.current_colour;
}

void setcolor(int colour)
{
    require_screen();
    // Stored already masked, so getcolor may differ from what was passed: 20 on 16 colours reads
    // back as 4.
    layer.current_colour = int(unsigned(colour) & layer.colour_mask());
}

void putpixel(int x, int y, int colour)
{
    require_screen();
    if (x < 0 || x >= layer.framebuffer.width() || y < 0 || y >= layer.framebuffer.height()) return;
    put_screen_pixel(x, y, ink_of(colour));
    if (vector_record()) record_shape(recorded_line(colour, {pixel_centre(x, y)}));
}

void blend_screen_pixel(int x, int y, const Ink& ink, int coverage, RowSpan& changed)
{
    constexpr int half_coverage = 128;
    // Opacity scales the coverage, rounded to nearest: coverage 128 at opacity 128 gives (16384 +
    // 127) / 255 = 64.
    if (!ink.opaque())  // only in true colour
        coverage = int((unsigned(coverage) * ink.opacity + full_opacity / 2) / full_opacity);
    else if (!layer.true_colour || coverage >= full_coverage) {
        // Decides only on 16 colours, where 127 draws nothing and 128 the whole pixel; in true
        // colour this branch is reached with full coverage alone.
        if (coverage < half_coverage) return;
        // A run of one pixel with colour 0, looked up under mask 0 in a table of one entry, so
        // what is written is ink.value itself.
        const ColumnRun run{std::int16_t(x), std::int16_t(y), std::int16_t(y), 0};
        layer.framebuffer.write_columns(&run, 1, &ink.value, 0, changed);
        return;
    }
    if (coverage > 0) layer.framebuffer.blend(x, y, ink.value, unsigned(coverage), changed);
}

void blend_pixel(int x, int y, int colour, int coverage)
{
    require_screen();
    if (x < 0 || x >= layer.framebuffer.width() || y < 0 || y >= layer.framebuffer.height()) return;
    // An empty span, first below last on the screen: the first changed row replaces both ends. If
    // it is still empty afterwards, the screen is not told.
    RowSpan rows{layer.framebuffer.height(), -1};
    blend_screen_pixel(x, y, ink_of(colour), std::clamp(coverage, 0, full_coverage), rows);
    if (rows.empty()) return;
    layer.framebuffer.mark_changed(rows);
    layer.screen->pixels_changed();
}

namespace {

// The runs' pixels on the open screen, each in its colour's ink: set, or mixed where some
// colour is translucent; the rows widen `rows`. Whether any lay on the screen.
bool write_column_runs(const ColumnRun* runs, std::size_t count, RowSpan& rows)
{
    if (!layer.any_translucent())
        return layer.framebuffer.write_columns(runs, count, layer.held.data(), layer.colour_mask(),
                                               rows);
    return layer.framebuffer.mix_columns(runs, count, layer.held.data(), layer.opacity.data(),
                                         layer.colour_mask(), rows);
}

}  // namespace

void put_column_runs(const ColumnRun* runs, std::size_t count)
{
    require_screen();
    Framebuffer& pixels = layer.framebuffer;
    // With neither a record nor translucent colours, all runs go down in one call. A record needs
    // the loop below, which visits the visible pixels one by one.
    if (!vector_record() && !layer.any_translucent()) {
        if (pixels.set_columns(runs, count, layer.held.data(), layer.colour_mask()))
            layer.screen->pixels_changed();
        return;
    }
    RowSpan rows{pixels.height(), -1};
    if (!vector_record()) {
        if (!write_column_runs(runs, count, rows)) return;
        pixels.mark_changed(rows);
        layer.screen->pixels_changed();
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const ColumnRun& run = runs[i];
        if (run.x < 0 || run.x >= pixels.width()) continue;
        // On 480 rows a run -3..2 is cut to 0..2, and 500..510 to 500..479, which the next test
        // drops. The cut ends serve the record; the run itself is passed on whole.
        const int first = std::max<int>(run.first, 0);
        const int last = std::min<int>(run.last, pixels.height() - 1);
        if (first > last) continue;
        write_column_runs(&run, 1, rows);
        for (int y = first; y <= last; ++y)
            record_shape(recorded_line(run.colour, {pixel_centre(run.x, y)}));
    }
    if (rows.empty()) return;
    pixels.mark_changed(rows);
    layer.screen->pixels_changed();
}

// Threads only read the colour tables here and write pixels in separate columns; the row range is
// what they share, and it is atomic. Colours must therefore not be changed meanwhile.
void put_column_runs_alongside(const ColumnRun* runs, std::size_t count)
{
    require_screen();
    RowSpan rows{layer.framebuffer.height(), -1};
    if (write_column_runs(runs, count, rows)) widen_alongside(rows);
}

void put_rgb_runs_alongside(const RgbRun* runs, std::size_t count)
{
    require_screen();
    RowSpan rows{layer.framebuffer.height(), -1};
    if (layer.framebuffer.write_rgb_columns(runs, count, rows)) widen_alongside(rows);
}

void put_image_alongside(const std::uint32_t* argb, int x, int y, int width, int height,
                         std::ptrdiff_t x_step, std::ptrdiff_t y_step)
{
    require_screen();
    constexpr int half_coverage = 128;
    Framebuffer& pixels = layer.framebuffer;
    RowSpan rows{pixels.height(), -1};
    // Clips the image: x = -2 with width 10 leaves columns 0..7, and column 0 reads the image's
    // third column through c - x. Wholly off the screen, first exceeds last and the loops do
    // nothing.
    const int first_x = std::max(x, 0), last_x = std::min(x + width, pixels.width()) - 1;
    const int first_y = std::max(y, 0), last_y = std::min(y + height, pixels.height()) - 1;
    for (int c = first_x; c <= last_x; ++c) {
        const std::uint32_t* column = argb + std::ptrdiff_t(c - x) * x_step;
        RgbRun run{std::int16_t(c), 0, -1, 0};  // opaque pixels of one colour, put together
        // Writes the pending run, if there is one, and empties it again by putting last below
        // first.
        const auto put_run = [&] {
            if (run.first <= run.last) pixels.write_rgb_columns(&run, 1, rows);
            run.last = -1;
        };
        for (int r = first_y; r <= last_y; ++r) {
            const std::uint32_t value = column[std::ptrdiff_t(r - y) * y_step];
            const unsigned alpha = value >> 24;
            const std::uint32_t rgb = value & 0xffffffu;
            const bool covers =
                alpha >= full_coverage || (!pixels.true_colour() && alpha >= half_coverage);
            if (covers) {
                // Grows the run only for the next row in the same colour. Rows 4 and 5 in one
                // colour and 6 in another give a run 4..5, written when row 6 is reached.
                if (run.first <= run.last && run.rgb == rgb && run.last + 1 == r) {
                    run.last = std::int16_t(r);
                    continue;
                }
                put_run();
                run = {std::int16_t(c), std::int16_t(r), std::int16_t(r), rgb};
                continue;
            }
            put_run();
            if (alpha > 0 && pixels.true_colour()) pixels.blend(c, r, rgb, alpha, rows);
        }
        // The column's last run is still pending when the rows end.
        put_run();
    }
    if (!rows.empty()) widen_alongside(rows);
}

void widen_alongside(RowSpan rows)
{
    int first = layer.alongside_first.load(std::memory_order_relaxed);
    // A failed exchange reloads `first`, so the loop ends once this row is stored or another
    // thread has stored one as low. From 100, threads bringing 40 and 60 leave 40 in either order.
    while (rows.first < first && !layer.alongside_first.compare_exchange_weak(
                                     first, rows.first, std::memory_order_relaxed)) {}
    int last = layer.alongside_last.load(std::memory_order_relaxed);
    while (rows.last > last && !layer.alongside_last.compare_exchange_weak(
                                   last, rows.last, std::memory_order_relaxed)) {}
}

void tell_column_runs()
{
    require_screen();
    // After the threads that put runs have ended (the pool's hand-back orders their stores).
    const RowSpan rows{layer.alongside_first.exchange(max_screen_height),
                       layer.alongside_last.exchange(-1)};
    if (rows.empty()) return;
    layer.framebuffer.mark_changed(rows);
    layer.screen->pixels_changed();
}

int getpixel(int x, int y)
{
    if (x < 0 || x >= layer.framebuffer.width() || y < 0 || y >= layer.framebuffer.height())
        return 0;
    // This is the value held, not the index drawn with: on 16 colours with colour_map[1] = 4, a
    // pixel put in colour 1 reads as 4.
    return int(layer.framebuffer.at(x, y));
}

int getch()
{
    // Without a screen this returns at once instead of ending the program as drawing does.
    if (!layer.screen) return 0;
    return layer.screen->wait_key();
}
