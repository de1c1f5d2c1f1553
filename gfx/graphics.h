// The graphics operations the programs draw with: a screen of 16 colours (or true colour when
// asked for), 640 x 480 unless set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Driver codes for initgraph. Every driver code opens the same 16-colour screen, 640 x 480
// unless set_screen_size says otherwise; which screen stands behind it is chosen by the
// GFX_SCREEN setting, or by select_screen.
constexpr int DETECT = 0;  // automatic detection
constexpr int VGA = 9;
constexpr int VGAHI = 2;  // the mode initgraph reports: 640 x 480, 16 colours

// Results of graphresult.
constexpr int grOk = 0;
constexpr int grNotDetected = -2;  // no screen could be opened

// The built-in display driver to register; it needs no file.
extern const char EGAVGA[];

constexpr int palette_size = 16;  // the screen's colours: indices 0..15
// A true-colour screen's colour indices: 0..4095, the first 16 the same as a 16-colour
// screen's until setrgbpalette changes them, the others black until it sets them.
constexpr int true_colour_palette_size = 4096;

// The screen's size, in pixels: 640 x 480 unless set_screen_size says otherwise.
constexpr int default_screen_width = 640;
constexpr int default_screen_height = 480;
constexpr int min_screen_width = 64;
constexpr int min_screen_height = 48;
constexpr int max_screen_width = 3840;
constexpr int max_screen_height = 2160;

// Before initgraph: the size of the screen the next initgraph opens; width 64..3840,
// height 48..2160 (false, nothing changed, when out of bounds). Default 640 x 480.
bool set_screen_size(int width, int height);
// Before initgraph: open this screen as if GFX_SCREEN said `choice` ("window", "terminal",
// "png:PATH"), winning over GFX_SCREEN; nullptr or "" gives the choice back to GFX_SCREEN.
void select_screen(const char* choice);
// Before initgraph: whether an initgraph that opens no screen says why on standard error
// (true, the default), or leaves that to the program, which reads screen_failure().
void report_screen_failure(bool report);
// Why the last initgraph opened no screen, in full, one line without the program's name
// ("cannot open the png screen: cannot write a.png: Permission denied"), as it stands:
// escape its control characters before showing it; "" after one that opened, and before any.
const char* screen_failure();
// The screens GFX_SCREEN and select_screen may name, as a user writes them ("window,
// terminal, png:PATH, svg:PATH or pdf:PATH"), for a program's own line about a failure.
const char* screen_choice_list();

// Before initgraph: whether the next screen holds true colour (24-bit RGB a pixel, the colour
// indices 0..4095 of true_colour_palette_size) or 16 colours (false, the default).
void set_true_colour(bool on);
bool true_colour();  // whether the screen open (or the next one) holds true colour

// Before initgraph: the palette entry each colour is drawn in from then on, for a light
// background (map[i] for colour i, each 0..15; colour 0 the background); nullptr: each itself.
// Colours 16 and up are drawn as themselves.
void set_colour_map(const int* map);
int shown_colour(int colour);         // the palette entry a colour is drawn in
std::uint32_t shown_rgb(int colour);  // what it looks like: 0xRRGGBB

// On a true-colour screen: colour 0..4095 (higher bits are ignored) is drawn in red, green,
// blue 0..255 each from then on; what is drawn already keeps its colour. The 16 colours of a
// 16-colour screen stay as they are: there it does nothing.
void setrgbpalette(int colour, int red, int green, int blue);
// On a true-colour screen: everything drawn in colour 0..4095 (higher bits are ignored) from
// then on is mixed over the pixel under it with opacity 0..255 (clamped; 255, every colour's
// own until set: it covers what lies under it), each channel (new a + old (255 - a) + 127) /
// 255 with a the opacity, or a blend_pixel's coverage times it / 255, rounded; what is drawn
// already stays. Kept as the colours setrgbpalette sets are; on a 16-colour screen it does
// nothing.
constexpr int full_opacity = 255;
void set_colour_opacity(int colour, int opacity);
std::uint8_t shown_opacity(int colour);  // what a colour is drawn with: 255 on 16 colours
// The vector record's polyline of `points` in colour's shown_rgb and shown_opacity.
struct VectorItem;
struct VectorPoint;
VectorItem recorded_line(int colour, std::vector<VectorPoint> points);

int registerbgidriver(const void* driver);  // always succeeds; returns the driver's number
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);  // path is unused
int graphresult();  // result of the last initgraph, then grOk again
void closegraph();  // back to the text screen; does nothing when initgraph failed

int getmaxx();  // largest column: width - 1 (639); 0 when no screen is open
int getmaxy();  // largest row: height - 1 (479); 0 when no screen is open

void cleardevice();  // the whole screen colour 0

int getcolor();             // current drawing colour; 15 after initgraph
void setcolor(int colour);  // colour index 0..15, 0..4095 in true colour (higher bits ignored)

void putpixel(int x, int y, int colour);  // rows grow downwards; off-screen positions are ignored
// Colour at the position, 0 off the screen: the palette entry shown (16 colours), or the
// pixel's 0xRRGGBB (true colour).
int getpixel(int x, int y);
constexpr int full_coverage = 255;  // blend_pixel's whole pixel
// Colour laid over the pixel with coverage 0..255 (255: all of it), mixed with what it shows
// in true colour; on 16 colours, put where the coverage is at least half. Off-screen
// positions are ignored.
void blend_pixel(int x, int y, int colour, int coverage);

// Rows first..last (first <= last) of column x in one colour.
struct ColumnRun {
    std::int16_t x, first, last;
    std::uint16_t colour;  // as putpixel's (higher bits are ignored)
};
// Each run's pixels in turn, as putpixel puts them (off-screen parts ignored), the screen
// told of the change once.
void put_column_runs(const ColumnRun* runs, std::size_t count);
// put_column_runs from several threads at once, for a drawing split into strips of columns:
// each call's runs lie in columns no other thread's runs reach meanwhile, and nothing else
// reaches the screen until tell_column_runs(), on the thread that opened it, tells the
// screen of them all. Not while a vector record is kept (gfx/vector.h).
void put_column_runs_alongside(const ColumnRun* runs, std::size_t count);
void tell_column_runs();

// Rows first..last (first <= last) of column x in a colour of its own, 0xRRGGBB: a shaded
// picture's, beyond any palette.
struct RgbRun {
    std::int16_t x, first, last;
    std::uint32_t rgb;
};
// Each run's pixels in turn (off-screen parts ignored), on a 16-colour screen in the nearest
// palette colour; never recorded in a vector record. From several threads at once, as
// put_column_runs_alongside; tell_column_runs() tells the screen.
void put_rgb_runs_alongside(const RgbRun* runs, std::size_t count);
// 0xAARRGGBB pixels laid over the screen's width x height pixels from column x, row y, the
// pixel for (x + i, y + j) at argb[i x_step + j y_step] (row after row: x_step 1): each
// mixed over what the screen shows by its alpha (255 covers it, 0 leaves it), as blend_pixel
// mixes (on 16 colours put, in the nearest palette colour, where the alpha is at least
// half); off-screen parts ignored, never recorded in a vector record; from several threads
// at once as put_column_runs_alongside, tell_column_runs() telling the screen.
void put_image_alongside(const std::uint32_t* argb, int x, int y, int width, int height,
                         std::ptrdiff_t x_step, std::ptrdiff_t y_step);

// One pixel wide, both ends included, in the current colour; only the part on the screen is
// drawn, at the cost of that part. The pixels are Bresenham's, stepping from (x1, y1) to
// (x2, y2); where the line passes exactly halfway between two pixels, the first end's side wins.
void line(int x1, int y1, int x2, int y2);

// Anti-aliased, one pixel wide, in the current colour, at sub-pixel positions in picture
// coordinates (pixel (x, y)'s centre at x + 0.5, y + 0.5, as gfx/vector.h has them). Wu's
// way: at every pixel centre along the longer axis between the ends, the two pixels whose
// centres the line passes between share it by nearness, each mixed in with blend_pixel: one
// pixel's worth a step, as line sets one pixel a step, so that it weighs the same (an exact
// area of a 1-pixel-wide line would weigh a diagonal more). Only the part on the screen is
// visited.
void smooth_line(float x1, float y1, float x2, float y2);
// The points joined so, each pixel mixed once, with the most coverage any segment gives it
// (a joint is not drawn twice darker); a single point, or a line that reaches no pixel
// centre, is one pixel covered by its length (a point: whole).
void smooth_polyline(const VectorPoint* points, std::size_t count);
// Room a smooth line's samples take, kept by its caller from line to line.
struct SmoothRoom {
    std::vector<std::uint64_t> samples;
};
// smooth_polyline in `colour`, only its pixels in columns first..last, from several threads
// at once as put_column_runs_alongside, each call's columns reached by no other thread's
// meanwhile (and each thread with room of its own); tell_column_runs() tells the screen.
// Not while a vector record is kept.
void smooth_polyline_alongside(const VectorPoint* points, std::size_t count, int colour,
                               int first_column, int last_column, SmoothRoom& room);

// Text in the 8 x 8 font, top-left corner at (x, y), 8 pixels a character, current colour;
// cut off at the screen's edges, never wrapped. Characters outside ' '..'~' show a hollow box.
void outtextxy(int x, int y, const char* text);
