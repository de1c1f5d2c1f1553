// The framebuffer through chafa: images where the terminal takes them, coloured symbols elsewhere.
#include "terminal_picture.h"

#include <chafa.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "gfx/framebuffer.h"
#include "gfx/screens/png/png_encoder.h"
#include "gfx/screens/shrink.h"
#include "platform/fp_hold.h"

namespace {

constexpr int default_columns = 80;         // cells, when the terminal tells no size
constexpr int default_rows = 24;            // cells
constexpr double default_cell_ratio = 0.5;  // width / height of a cell whose size is unknown
constexpr int bytes_per_rgba = 4;
constexpr int sixel_height = 6;  // pixel rows in one band of sixels
constexpr std::uint8_t opaque = 255;
constexpr int dark_grey = 8;               // palette index
constexpr int ansi_primaries = 8;          // ANSI colours 0..7, without their bright forms
constexpr std::size_t kitty_chunk = 4096;  // bytes of base 64 in one kitty sequence, at most

// Symbols fit for line art: blocks, borders, diagonals, dots and the like. None that are
// double width or from the legacy computing block, which many fonts lack, and no letters
// or digits, which read as text scattered over the picture.
constexpr auto dropped_symbols = ChafaSymbolTags(CHAFA_SYMBOL_TAG_LEGACY | CHAFA_SYMBOL_TAG_WIDE |
                                                 CHAFA_SYMBOL_TAG_ALNUM | CHAFA_SYMBOL_TAG_LATIN);
// The horizontal scan lines (U+23BA..U+23BD), which few fonts have: without them a line one
// pixel thin is drawn with eighth blocks and the like instead.
constexpr gunichar first_scan_line = 0x23ba;
constexpr gunichar last_scan_line = 0x23bd;

// Sequences with no counterpart in chafa 1.12's terminal database (xterm's, widely followed).
constexpr char enter_alternate_screen[] = "\033[?1049h";
constexpr char leave_alternate_screen[] = "\033[?1049l";
constexpr char cancel_sequence[] = "\030";  // CAN: ends an escape sequence cut short
constexpr char kitty_delete_images[] = "\033_Ga=d,d=A\033\\";  // every placement, and its data
// Sixels: pixels of colour 0 kept as sent (1), the raster attributes giving the size; the
// colours in percent of full.
constexpr char begin_sixels[] = "\033P0;1;0q";
constexpr char end_sixels[] = "\033\\";
constexpr int sixel_offset = 63;     // '?': no pixel of the six
constexpr int rgb_colour_space = 2;  // a sixel colour given as red, green, blue
constexpr int shortest_repeat = 4;   // sixels: a run this long or longer is written !N

ChafaCanvasMode canvas_mode(ColourDepth depth)
{
    switch (depth) {
    case ColourDepth::truecolor: return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourDepth::indexed_256:  // 240 of them: leaves the 16 a user may have changed
        return CHAFA_CANVAS_MODE_INDEXED_240;
    case ColourDepth::indexed_16: return CHAFA_CANVAS_MODE_INDEXED_16;
    case ColourDepth::indexed_8: return CHAFA_CANVAS_MODE_INDEXED_8;
    case ColourDepth::two_colours: return CHAFA_CANVAS_MODE_FGBG;
    }
    return CHAFA_CANVAS_MODE_INDEXED_16;
}

std::string sequence(ChafaTermInfo* term, ChafaTermSeq seq)
{
    char buffer[CHAFA_TERM_SEQ_LENGTH_MAX + 1] = {};
    gchar* end = nullptr;
    switch (seq) {
    case CHAFA_TERM_SEQ_RESET_ATTRIBUTES:
        end = chafa_term_info_emit_reset_attributes(term, buffer);
        break;
    case CHAFA_TERM_SEQ_CLEAR: end = chafa_term_info_emit_clear(term, buffer); break;
    case CHAFA_TERM_SEQ_ENABLE_CURSOR:
        end = chafa_term_info_emit_enable_cursor(term, buffer);
        break;
    case CHAFA_TERM_SEQ_DISABLE_CURSOR:
        end = chafa_term_info_emit_disable_cursor(term, buffer);
        break;
    case CHAFA_TERM_SEQ_ENABLE_WRAP: end = chafa_term_info_emit_enable_wrap(term, buffer); break;
    case CHAFA_TERM_SEQ_DISABLE_WRAP: end = chafa_term_info_emit_disable_wrap(term, buffer); break;
    default: break;
    }
    return end ? std::string(buffer, end) : std::string();
}

// The ANSI colour number of each palette colour: the same 16 colours in another order.
constexpr int ansi_number[palette_size] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
constexpr int ansi_grey = 7;  // with 8 colours, dark grey: black would hide it

// The 240 colours above the first 16 in xterm's 256: a 6 x 6 x 6 cube of these levels,
// then 24 greys from 8 in steps of 10.
constexpr int cube_levels[] = {0, 95, 135, 175, 215, 255};
constexpr int cube_size = 6;
constexpr int first_cube_colour = 16;
constexpr int first_grey = 232;
constexpr int grey_count = 24;
constexpr int darkest_grey = 8;
constexpr int grey_step = 10;

constexpr int full_percent = 100;
constexpr int full_level = 255;

constexpr int percent(int level)
{
    return (level * full_percent + full_level / 2) / full_level;
}

constexpr int square(int v)
{
    return v * v;
}

constexpr int distance(Rgb a, int r, int g, int b)
{
    return square(a.r - r) + square(a.g - g) + square(a.b - b);
}

constexpr int distance(Rgb a, Rgb b)
{
    return distance(a, b.r, b.g, b.b);
}

// The nearest of the 240 to `c`.
constexpr int nearest_of_240(Rgb c)
{
    int best = first_cube_colour;
    int best_distance = distance(c, 0, 0, 0);
    for (int i = 0; i < cube_size * cube_size * cube_size; ++i) {
        const int d = distance(c, cube_levels[i / (cube_size * cube_size)],
                               cube_levels[i / cube_size % cube_size], cube_levels[i % cube_size]);
        if (d < best_distance) best = first_cube_colour + i, best_distance = d;
    }
    for (int i = 0; i < grey_count; ++i) {
        const int level = darkest_grey + grey_step * i;
        const int d = distance(c, level, level, level);
        if (d < best_distance) best = first_grey + i, best_distance = d;
    }
    return best;
}

// Colour `c` as chafa's canvas of this depth holds a colour: packed RGB in true colour, else
// the terminal's colour number: the nearest of xterm's 240, or of the palette's 16 as ANSI
// numbers them.
int raw_colour(ColourDepth depth, Rgb c)
{
    switch (depth) {
    case ColourDepth::truecolor: return int(packed(c));
    case ColourDepth::indexed_256: return nearest_of_240(c);
    case ColourDepth::indexed_16: return ansi_number[nearest_palette_entry(c)];
    case ColourDepth::indexed_8: {
        const int index = nearest_palette_entry(c);
        return index == dark_grey ? ansi_grey : ansi_number[index] % ansi_primaries;
    }
    case ColourDepth::two_colours: break;
    }
    return 0;
}

// The distance of chafa's packed RGB `colour` (negative: the terminal's own, taken as black)
// from `c`.
int distance_from(int colour, std::uint32_t c)
{
    return distance(unpacked(c), unpacked(std::uint32_t(std::max(colour, 0))));
}

// Whether chafa's symbol draws the ink in its foreground: chafa's colours for the two are
// mixtures of what the symbol's strokes and the rest cover, nearer the ink where it drew it.
bool ink_in_foreground(int foreground, int background, CellColours c)
{
    return distance_from(foreground, c.ink) + distance_from(background, c.ground) <=
           distance_from(foreground, c.ground) + distance_from(background, c.ink);
}

// `ink`, the commonest colour in a cell other than black (black when it has none), and
// `ground`, the commonest of the rest; a cell of one colour is drawn in it alone.
CellColours cell_colours(const int (&count)[palette_size])
{
    int ink = 0;
    for (int i = 1; i < palette_size; ++i)
        if (count[i] > 0 && (ink == 0 || count[i] > count[ink])) ink = i;
    int ground = ink;
    int ground_count = 0;
    for (int i = 0; i < palette_size; ++i)
        if (i != ink && count[i] > ground_count) ground = i, ground_count = count[i];
    return {packed(palette[ink]), packed(palette[ground])};
}

// The same in true colour: `ink` the colour that stands out most from `background` (as a
// picture shrinks), `ground` the commonest of the rest, the lowest 0xRRGGBB on a tie.
// `others` is room for the cell's pixels.
CellColours cell_colours(const RgbImage& image, Span columns, Span rows, std::uint32_t background,
                         std::vector<std::uint32_t>& others)
{
    CellColours c;
    c.ink = prominent(image, columns, rows, background);
    others.clear();
    for (int y = rows.first; y < rows.last; ++y)
        for (int x = columns.first; x < columns.last; ++x)
            if (image.at(x, y) != c.ink) others.push_back(image.at(x, y));
    std::sort(others.begin(), others.end());
    c.ground = c.ink;
    std::size_t most = 0;
    for (std::size_t i = 0, run = 0; i < others.size(); i += run) {
        run = std::size_t(
                  std::upper_bound(others.begin() + std::ptrdiff_t(i), others.end(), others[i]) -
                  others.begin()) -
              i;
        if (run > most) c.ground = others[i], most = run;
    }
    return c;
}

// Pixel `rgb` in a cell drawn in `c`: on the background, every other colour as the ink;
// else the ink as itself and the rest as the ground, or (`nearer`, for true colour's
// shades) each as whichever of the two it is nearer, the ink on a tie.
std::uint32_t two_colour(std::uint32_t rgb, CellColours c, std::uint32_t background, bool nearer)
{
    if (c.ground == background) return rgb == background ? background : c.ink;
    if (rgb == c.ink || !nearer) return rgb == c.ink ? c.ink : c.ground;
    const Rgb p = unpacked(rgb);
    return distance(p, unpacked(c.ink)) <= distance(p, unpacked(c.ground)) ? c.ink : c.ground;
}

// Sixel colours for a picture of more than 256: the palette's 16, a cube of 6 even levels
// of each channel (0, 51, ..., 255), then xterm's 24 greys. The 16 (the help box, and what
// is drawn in them) are exact, and every colour lies within 44 (25.5 each channel) of the
// cube; each pixel is the nearest of them, the first on a tie.
constexpr int sixel_cube_step = 51;  // levels 0..255 between the cube's levels
constexpr int first_sixel_cube = palette_size;
constexpr int first_sixel_grey = first_sixel_cube + cube_size * cube_size * cube_size;
constexpr std::size_t sixel_registers = 256;  // at most, as terminals have them
constexpr unsigned register_mask = sixel_registers - 1;

constexpr int cube_level(int v)  // the nearest of the cube's levels, as 0..5
{
    return (v + sixel_cube_step / 2) / sixel_cube_step;
}

const std::vector<std::uint32_t>& fixed_sixel_colours()
{
    static const std::vector<std::uint32_t> colours = [] {
        std::vector<std::uint32_t> c;
        for (const Rgb& p : palette) c.push_back(packed(p));
        for (int i = 0; i < cube_size * cube_size * cube_size; ++i)
            c.push_back(packed({std::uint8_t(i / (cube_size * cube_size) * sixel_cube_step),
                                std::uint8_t(i / cube_size % cube_size * sixel_cube_step),
                                std::uint8_t(i % cube_size * sixel_cube_step)}));
        for (int i = 0; i < grey_count; ++i) {
            const auto level = std::uint8_t(darkest_grey + grey_step * i);
            c.push_back(packed({level, level, level}));
        }
        return c;
    }();
    return colours;
}

// The register of fixed_sixel_colours() nearest `rgb`.
int nearest_sixel_colour(std::uint32_t rgb)
{
    const Rgb c = unpacked(rgb);
    const std::vector<std::uint32_t>& colours = fixed_sixel_colours();
    int best = first_sixel_cube + (cube_level(c.r) * cube_size + cube_level(c.g)) * cube_size +
               cube_level(c.b);
    int best_distance = distance(c, unpacked(colours[std::size_t(best)]));
    auto consider = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const int d = distance(c, unpacked(colours[std::size_t(i)]));
            if (d < best_distance || (d == best_distance && i < best)) best = i, best_distance = d;
        }
    };
    consider(0, first_sixel_cube);
    consider(first_sixel_grey, int(colours.size()));
    return best;
}

// The palette's 16 as sixel colours, in their order.
const std::vector<std::uint32_t>& palette_registers()
{
    static const std::vector<std::uint32_t> colours(fixed_sixel_colours().begin(),
                                                    fixed_sixel_colours().begin() + palette_size);
    return colours;
}

// The pixel rows of cell rows `cells`.
RowSpan pixel_rows(RowSpan cells)
{
    return {cells.first * CHAFA_SYMBOL_HEIGHT_PIXELS,
            (cells.last + 1) * CHAFA_SYMBOL_HEIGHT_PIXELS - 1};
}

// `data` in base 64.
std::string base64(const std::vector<std::uint8_t>& data)
{
    gchar* encoded = g_base64_encode(data.data(), data.size());
    std::string text(encoded);
    g_free(encoded);
    return text;
}

bool ends_with(const char* text, const char* end)
{
    const std::size_t length = std::strlen(text);
    const std::size_t end_length = std::strlen(end);
    return length >= end_length && std::strcmp(text + length - end_length, end) == 0;
}

// Environment variables as chafa wants them.
gchar** as_envp(const char* const* environment)
{
    return const_cast<gchar**>(environment);
}

}  // namespace

TerminalAbilities detect_abilities(const char* const* environment)
{
    TerminalAbilities a;
    const char* term = nullptr;
    for (const char* const* e = environment; e && *e; ++e)
        if (std::strncmp(*e, "TERM=", 5) == 0) term = *e + 5;
    if (!term || !*term || std::strcmp(term, "dumb") == 0) return a;

    const HeldFloatTraps held;
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), as_envp(environment));
    if (!info) return a;
    auto has = [info](ChafaTermSeq seq) { return chafa_term_info_have_seq(info, seq) != FALSE; };
    a.usable = has(CHAFA_TERM_SEQ_CURSOR_TO_POS) && has(CHAFA_TERM_SEQ_CLEAR);
    if (has(CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) a.picture = PictureKind::kitty;
    else if (has(CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) a.picture = PictureKind::iterm2;
    else if (has(CHAFA_TERM_SEQ_BEGIN_SIXELS)) a.picture = PictureKind::sixel;
    if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) a.depth = ColourDepth::truecolor;
    else if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) a.depth = ColourDepth::indexed_256;
    else if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_16)) a.depth = ColourDepth::indexed_16;
    else if (has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_8)) a.depth = ColourDepth::indexed_8;
    else a.depth = ColourDepth::two_colours;
    chafa_term_info_unref(info);
    // A name that tells its colours says more than the database's entry for its family
    // (chafa takes xterm-16color for xterm); 88 colours index another cube than 256.
    if ((ends_with(term, "-16color") || ends_with(term, "-88color")) &&
        a.depth < ColourDepth::indexed_16)
        a.depth = ColourDepth::indexed_16;
    if (ends_with(term, "-8color") && a.depth < ColourDepth::indexed_8)
        a.depth = ColourDepth::indexed_8;
    return a;
}

PictureLayout lay_out(PictureKind kind, int image_width, int image_height, int term_columns,
                      int term_rows, CellSize cell)
{
    if (term_columns <= 0 || term_rows <= 0) {
        term_columns = default_columns;
        term_rows = default_rows;
    }
    // An image leaves the cursor below itself: keep the last row free so nothing scrolls.
    const int usable_rows = kind == PictureKind::symbols ? term_rows : std::max(1, term_rows - 1);
    const bool cell_known = cell.width > 0 && cell.height > 0;

    PictureLayout l;
    if (cell_known) {
        l.cell_width = cell.width;
        l.cell_height = cell.height;
    }
    if (kind != PictureKind::symbols && cell_known) {
        // Sixels come in bands of 6 rows: enough cells for the bands that hold the picture.
        const int tall = kind == PictureKind::sixel
                             ? (image_height + sixel_height - 1) / sixel_height * sixel_height
                             : image_height;
        const int columns = (image_width + cell.width - 1) / cell.width;
        const int rows = (tall + cell.height - 1) / cell.height;
        if (columns <= term_columns && rows <= usable_rows) {
            l.columns = columns;
            l.rows = rows;
            l.padded_width = columns * cell.width;
            l.padded_height = rows * cell.height;
            // Chafa makes a sixel image a whole number of sixels tall, cutting the rest off by
            // scaling: give it that height, which still holds every band of the picture.
            if (kind == PictureKind::sixel) l.padded_height -= l.padded_height % sixel_height;
            l.left = (term_columns - columns) / 2;
            l.top = (usable_rows - rows) / 2;
            return l;
        }
    }
    // Fitted: as wide as the terminal, or as tall, whichever comes first.
    const double ratio = cell_known ? double(cell.width) / cell.height : default_cell_ratio;
    int columns = term_columns;
    int rows = int(std::lround(double(columns) * ratio * image_height / image_width));
    if (rows > usable_rows) {
        rows = usable_rows;
        columns = int(std::lround(double(rows) / ratio * image_width / image_height));
    }
    l.columns = std::clamp(columns, 1, term_columns);
    l.rows = std::clamp(rows, 1, usable_rows);
    l.left = (term_columns - l.columns) / 2;
    l.top = (usable_rows - l.rows) / 2;
    return l;
}

struct TerminalPicture::Chafa {
    ChafaTermInfo* term = nullptr;
    ChafaSymbolMap* symbols = nullptr;
    ChafaCanvasConfig* config = nullptr;
    ChafaCanvas* canvas = nullptr;  // symbols chosen here, in true colour (two: as they are)
    ChafaCanvasConfig* told_config = nullptr;
    ChafaCanvas* told = nullptr;  // with fewer colours: the symbols in the terminal's numbers
    ChafaCanvas* printed() const { return told ? told : canvas; }
};

TerminalPicture::TerminalPicture(const TerminalAbilities& abilities, const PictureLayout& layout,
                                 const char* const* environment)
    : chafa_(std::make_unique<Chafa>()), abilities_(abilities), layout_(layout)
{
    const HeldFloatTraps held;  // chafa's worker threads start under it, and so never trap
    Chafa& c = *chafa_;
    c.term = chafa_term_db_detect(chafa_term_db_get_default(), as_envp(environment));
    // Images are of our own making: PNG files for kitty and iTerm2, sixels; chafa draws symbols.
    if (abilities.picture != PictureKind::symbols) return;
    c.symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(c.symbols, CHAFA_SYMBOL_TAG_ALL);
    chafa_symbol_map_remove_by_tags(c.symbols, dropped_symbols);
    chafa_symbol_map_remove_by_range(c.symbols, first_scan_line, last_scan_line);
    c.config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(c.config, layout.columns, layout.rows);
    if (layout.cell_width > 0 && layout.cell_height > 0)
        chafa_canvas_config_set_cell_geometry(c.config, layout.cell_width, layout.cell_height);
    chafa_canvas_config_set_pixel_mode(c.config, CHAFA_PIXEL_MODE_SYMBOLS);
    // Chafa matches its symbols against each cell's two colours best in true colour.
    chafa_canvas_config_set_canvas_mode(c.config, abilities.depth == ColourDepth::two_colours
                                                      ? CHAFA_CANVAS_MODE_FGBG
                                                      : CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_symbol_map(c.config, c.symbols);
    chafa_canvas_config_set_color_extractor(c.config, CHAFA_COLOR_EXTRACTOR_AVERAGE);
    chafa_canvas_config_set_preprocessing_enabled(c.config, FALSE);  // the palette's own colours
    chafa_canvas_config_set_dither_mode(c.config, CHAFA_DITHER_MODE_NONE);
    c.canvas = chafa_canvas_new(c.config);
    if (abilities.depth == ColourDepth::truecolor || abilities.depth == ColourDepth::two_colours)
        return;
    c.told_config = chafa_canvas_config_copy(c.config);
    chafa_canvas_config_set_canvas_mode(c.told_config, canvas_mode(abilities.depth));
    c.told = chafa_canvas_new(c.told_config);
    // Chafa makes a canvas's cells when it first draws: once, in black, before they are set.
    const std::vector<std::uint8_t> black(bytes_per_rgba, 0);
    chafa_canvas_draw_all_pixels(c.told, CHAFA_PIXEL_RGBA8_UNASSOCIATED, black.data(), 1, 1,
                                 bytes_per_rgba);
}

TerminalPicture::~TerminalPicture()
{
    const HeldFloatTraps held;
    Chafa& c = *chafa_;
    if (c.told) chafa_canvas_unref(c.told);
    if (c.told_config) chafa_canvas_config_unref(c.told_config);
    if (c.canvas) chafa_canvas_unref(c.canvas);
    if (c.config) chafa_canvas_config_unref(c.config);
    if (c.symbols) chafa_symbol_map_unref(c.symbols);
    if (c.term) chafa_term_info_unref(c.term);
}

std::string TerminalPicture::enter_sequence() const
{
    const HeldFloatTraps held;
    ChafaTermInfo* t = chafa_->term;
    return enter_alternate_screen + sequence(t, CHAFA_TERM_SEQ_DISABLE_CURSOR) +
           sequence(t, CHAFA_TERM_SEQ_DISABLE_WRAP) + sequence(t, CHAFA_TERM_SEQ_RESET_ATTRIBUTES) +
           sequence(t, CHAFA_TERM_SEQ_CLEAR);
}

std::string TerminalPicture::leave_sequence() const
{
    const HeldFloatTraps held;
    ChafaTermInfo* t = chafa_->term;
    std::string s = cancel_sequence;
    if (abilities_.picture == PictureKind::kitty) s += kitty_delete_images;
    return s + sequence(t, CHAFA_TERM_SEQ_RESET_ATTRIBUTES) +
           sequence(t, CHAFA_TERM_SEQ_ENABLE_WRAP) + sequence(t, CHAFA_TERM_SEQ_ENABLE_CURSOR) +
           leave_alternate_screen;
}

std::string TerminalPicture::clear_sequence() const
{
    const HeldFloatTraps held;
    std::string s = cancel_sequence;
    s += sequence(chafa_->term, CHAFA_TERM_SEQ_RESET_ATTRIBUTES);
    s += sequence(chafa_->term, CHAFA_TERM_SEQ_CLEAR);
    if (abilities_.picture == PictureKind::kitty) s += kitty_delete_images;
    return s;
}

template <class Pixel>
TerminalPicture::Shown TerminalPicture::prepare(int image_width, int image_height,
                                                std::vector<Pixel>& shown, int first_row,
                                                int last_row)
{
    const bool symbols = abilities_.picture == PictureKind::symbols;
    // What goes to the terminal, in pixels: for symbols exactly the pixels chafa matches its
    // symbols against; for an image the picture on its whole cells, or made to fit them,
    // or as it is when the cells' size is unknown.
    int width = image_width;
    int height = image_height;
    if (symbols) {
        width = layout_.columns * CHAFA_SYMBOL_WIDTH_PIXELS;
        height = layout_.rows * CHAFA_SYMBOL_HEIGHT_PIXELS;
    } else if (layout_.padded_width > 0) {
        width = layout_.padded_width;
        height = layout_.padded_height;
    } else if (layout_.cell_width > 0 && layout_.cell_height > 0) {
        width = layout_.columns * layout_.cell_width;
        height = layout_.rows * layout_.cell_height;
        if (abilities_.picture == PictureKind::sixel) height -= height % sixel_height;
    }
    const std::size_t size = std::size_t(width) * std::size_t(height);
    if (shown.size() != size || image_width != source_width_ || image_height != source_height_) {
        shown.assign(size, 0);  // black
        source_width_ = image_width;
        source_height_ = image_height;
        first_row = 0;
        last_row = image_height - 1;
    }
    return {width,
            height,
            {std::max(first_row, 0), std::min(last_row, image_height - 1)},
            width >= image_width && height >= image_height && !symbols};
}

std::string TerminalPicture::frame(const IndexedImage& image, int first_row, int last_row)
{
    const Shown s = prepare(image.width, image.height, shown_, first_row, last_row);
    RowSpan rows = s.rows;
    if (s.copied) {
        for (int y = rows.first; y <= rows.last; ++y)
            std::memcpy(&shown_[std::size_t(y) * std::size_t(s.width)],
                        image.pixels + std::size_t(y) * std::size_t(image.stride),
                        std::size_t(image.width));
    } else {
        rows = rows_showing(rows, image.height, s.height);
        shrink_rows(image, s.width, s.height, rows.first, rows.last, shown_.data(), s.width);
    }
    const IndexedImage shown{shown_.data(), s.width, s.height, s.width};

    const HeldFloatTraps held;
    switch (abilities_.picture) {
    case PictureKind::symbols: return symbol_frame(shown, rows);
    case PictureKind::sixel:
        return sixel_frame(shown.pixels, s.width, s.height, colour_mask, palette_registers());
    case PictureKind::kitty:
    case PictureKind::iterm2: break;
    }
    return png_frame(s.width, s.height, encode_png(shown, png_).empty());
}

std::string TerminalPicture::frame(const RgbImage& image, std::uint32_t background, int first_row,
                                   int last_row)
{
    const Shown s = prepare(image.width, image.height, shown_rgb_, first_row, last_row);
    RowSpan rows = s.rows;
    if (s.copied) {
        for (int y = rows.first; y <= rows.last; ++y)
            std::memcpy(&shown_rgb_[std::size_t(y) * std::size_t(s.width)],
                        image.pixels + std::size_t(y) * std::size_t(image.stride),
                        std::size_t(image.width) * sizeof(std::uint32_t));
    } else {
        rows = rows_showing(rows, image.height, s.height);
        shrink_rows(image, background, s.width, s.height, rows.first, rows.last, shown_rgb_.data(),
                    s.width);
    }
    const RgbImage shown{shown_rgb_.data(), s.width, s.height, s.width};

    const HeldFloatTraps held;
    switch (abilities_.picture) {
    case PictureKind::symbols: return symbol_frame(shown, background, rows);
    case PictureKind::sixel: return sixel_frame(shown);
    case PictureKind::kitty:
    case PictureKind::iterm2: break;
    }
    return png_frame(s.width, s.height, encode_png(shown, png_).empty());
}

std::string TerminalPicture::move_to(int column, int row) const
{
    char position[CHAFA_TERM_SEQ_LENGTH_MAX + 1] = {};
    gchar* end =
        chafa_term_info_emit_cursor_to_pos(chafa_->term, position, guint(column), guint(row));
    return std::string(position, std::size_t(end - position));
}

template <class Colour>
void TerminalPicture::to_rgba(int width, int height, RowSpan rows, const Colour& colour)
{
    const std::size_t size = std::size_t(width) * std::size_t(height) * bytes_per_rgba;
    if (rgba_.size() != size) {
        rgba_.assign(size, 0);
        for (std::size_t i = bytes_per_rgba - 1; i < size; i += bytes_per_rgba) rgba_[i] = opaque;
        rows = {0, height - 1};
    }
    for (int y = rows.first; y <= rows.last; ++y) {
        std::uint8_t* to = &rgba_[std::size_t(y) * std::size_t(width) * bytes_per_rgba];
        for (int x = 0; x < width; ++x, to += bytes_per_rgba) {
            const Rgb c = unpacked(colour(x, y));
            to[0] = c.r;
            to[1] = c.g;
            to[2] = c.b;
        }
    }
}

std::string TerminalPicture::png_frame(int width, int height, bool encoded)
{
    std::string out = move_to(layout_.left, layout_.top);
    if (!encoded) return out;  // no memory: nothing to show
    const std::string data = base64(png_);
    Chafa& c = *chafa_;
    char seq[CHAFA_TERM_SEQ_LENGTH_MAX + 1] = {};
    auto emitted = [&](gchar* end) { return std::string(seq, std::size_t(end - seq)); };
    if (abilities_.picture == PictureKind::iterm2) {
        out += emitted(chafa_term_info_emit_begin_iterm2_image(c.term, seq, guint(layout_.columns),
                                                               guint(layout_.rows)));
        return out + data + emitted(chafa_term_info_emit_end_iterm2_image(c.term, seq));
    }
    constexpr guint png_format = 100;  // kitty's f=100: the data is a PNG file
    out += kitty_delete_images;
    out += emitted(chafa_term_info_emit_begin_kitty_immediate_image_v1(
        c.term, seq, png_format, guint(width), guint(height), guint(layout_.columns),
        guint(layout_.rows)));
    for (std::size_t at = 0; at < data.size(); at += kitty_chunk) {
        out += emitted(chafa_term_info_emit_begin_kitty_image_chunk(c.term, seq));
        out.append(data, at, kitty_chunk);
        out += emitted(chafa_term_info_emit_end_kitty_image_chunk(c.term, seq));
    }
    return out + emitted(chafa_term_info_emit_end_kitty_image(c.term, seq));
}

std::string TerminalPicture::sixel_frame(const RgbImage& shown)
{
    // The picture's own colours, in the order they first appear, where it has at most 256;
    // the palette's 16 in their order where it has only those (the frame of the 16-colour
    // picture); else the fixed 256, each pixel the nearest.
    const std::size_t size = std::size_t(shown.width) * std::size_t(shown.height);
    registers_.resize(size);
    std::unordered_map<std::uint32_t, std::uint8_t> number;  // a colour's register
    std::vector<std::uint32_t> colours;
    bool own = true;
    for (std::size_t i = 0; i < size && own; ++i) {
        const std::uint32_t rgb = shown.pixels[i];
        if (i > 0 && rgb == shown.pixels[i - 1]) {
            registers_[i] = registers_[i - 1];
            continue;
        }
        const auto [at, added] = number.try_emplace(rgb, std::uint8_t(colours.size()));
        if (added) {
            own = colours.size() < sixel_registers;
            colours.push_back(rgb);
        }
        registers_[i] = at->second;
    }
    if (own) {
        const std::vector<std::uint32_t>& sixteen = palette_registers();
        std::uint8_t in_palette[sixel_registers] = {};
        bool only_palette = true;
        for (std::size_t r = 0; r < colours.size() && only_palette; ++r) {
            const auto found = std::find(sixteen.begin(), sixteen.end(), colours[r]);
            only_palette = found != sixteen.end();
            if (only_palette) in_palette[r] = std::uint8_t(found - sixteen.begin());
        }
        if (!only_palette)
            return sixel_frame(registers_.data(), shown.width, shown.height, register_mask,
                               colours);
        for (std::uint8_t& r : registers_) r = in_palette[r];
        return sixel_frame(registers_.data(), shown.width, shown.height, register_mask, sixteen);
    }
    number.clear();  // from here a colour's nearest fixed one
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t rgb = shown.pixels[i];
        if (i > 0 && rgb == shown.pixels[i - 1]) {
            registers_[i] = registers_[i - 1];
            continue;
        }
        const auto [at, added] = number.try_emplace(rgb, 0);
        if (added) at->second = std::uint8_t(nearest_sixel_colour(rgb));
        registers_[i] = at->second;
    }
    return sixel_frame(registers_.data(), shown.width, shown.height, register_mask,
                       fixed_sixel_colours());
}

std::string TerminalPicture::sixel_frame(const std::uint8_t* pixels, int width, int height,
                                         unsigned mask, const std::vector<std::uint32_t>& registers)
{
    // Each band of six rows is written colour by colour, each colour from the left edge,
    // in runs; black too, as pixels left out keep what was there.
    std::string out = move_to(layout_.left, layout_.top);
    out += begin_sixels;
    auto put = [&out](char before, int number) {
        out += before;
        out += std::to_string(number);
    };
    out += "\"1;1";
    put(';', width);
    put(';', height);
    const int count = int(registers.size());
    for (int i = 0; i < count; ++i) {
        const Rgb c = unpacked(registers[std::size_t(i)]);
        put('#', i);
        put(';', rgb_colour_space);
        put(';', percent(c.r));
        put(';', percent(c.g));
        put(';', percent(c.b));
    }
    std::vector<std::uint8_t> sixels(std::size_t(width) * std::size_t(count));
    std::vector<char> present(std::size_t(count), 0);
    for (int top = 0; top < height; top += sixel_height) {
        std::fill(present.begin(), present.end(), 0);
        for (int row = 0; row < sixel_height && top + row < height; ++row)
            for (int x = 0; x < width; ++x) {
                const unsigned colour =
                    pixels[std::size_t(top + row) * std::size_t(width) + std::size_t(x)] & mask;
                sixels[colour * std::size_t(width) + std::size_t(x)] |= std::uint8_t(1 << row);
                present[colour] = 1;
            }
        bool first = true;
        for (int colour = 0; colour < count; ++colour) {
            if (!present[std::size_t(colour)]) continue;
            if (!first) out += '$';  // back to the band's left edge
            first = false;
            put('#', colour);
            std::uint8_t* line = &sixels[std::size_t(colour) * std::size_t(width)];
            int end = width;
            while (end > 0 && line[end - 1] == 0) --end;  // nothing to draw after this
            for (int x = 0; x < end;) {
                int run = 1;
                while (x + run < end && line[x + run] == line[x]) ++run;
                const char sixel = char(sixel_offset + line[x]);
                if (run >= shortest_repeat) {
                    put('!', run);
                    out += sixel;
                } else {
                    out.append(std::size_t(run), sixel);
                }
                x += run;
            }
            std::fill(line, line + end, 0);  // for the next band
        }
        out += '-';  // the next band
    }
    return out + end_sixels;
}

RowSpan TerminalPicture::cell_rows(RowSpan rows)
{
    chosen_.resize(std::size_t(layout_.columns) * std::size_t(layout_.rows));
    return {rows.first / CHAFA_SYMBOL_HEIGHT_PIXELS, rows.last / CHAFA_SYMBOL_HEIGHT_PIXELS};
}

CellColours TerminalPicture::chosen_at(int x, int y) const
{
    return chosen_[std::size_t(y / CHAFA_SYMBOL_HEIGHT_PIXELS) * std::size_t(layout_.columns) +
                   std::size_t(x / CHAFA_SYMBOL_WIDTH_PIXELS)];
}

std::string TerminalPicture::symbol_frame(const IndexedImage& shown, RowSpan rows)
{
    // Each cell's two colours from the colours in it; chafa then chooses the symbol that
    // best draws the cell in those two, and is given them exactly, so that a few pixels of
    // one colour are never mixed into a dimmer one.
    const RowSpan cells = cell_rows(rows);
    const int columns = layout_.columns;
    for (int row = cells.first; row <= cells.last; ++row)
        for (int column = 0; column < columns; ++column) {
            int count[palette_size] = {};
            for (int y = 0; y < CHAFA_SYMBOL_HEIGHT_PIXELS; ++y)
                for (int x = 0; x < CHAFA_SYMBOL_WIDTH_PIXELS; ++x)
                    ++count[shown.at(column * CHAFA_SYMBOL_WIDTH_PIXELS + x,
                                     row * CHAFA_SYMBOL_HEIGHT_PIXELS + y)];
            chosen_[std::size_t(row) * std::size_t(columns) + std::size_t(column)] =
                cell_colours(count);
        }
    to_rgba(shown.width, shown.height, pixel_rows(cells), [&](int x, int y) {
        return two_colour(packed(palette[shown.at(x, y)]), chosen_at(x, y), 0, false);
    });
    return symbols(cells);
}

std::string TerminalPicture::symbol_frame(const RgbImage& shown, std::uint32_t background,
                                          RowSpan rows)
{
    // As in 16 colours, each cell's two colours from those in it.
    const RowSpan cells = cell_rows(rows);
    const int columns = layout_.columns;
    std::vector<std::uint32_t> others;
    for (int row = cells.first; row <= cells.last; ++row)
        for (int column = 0; column < columns; ++column) {
            const Span across{column * CHAFA_SYMBOL_WIDTH_PIXELS,
                              (column + 1) * CHAFA_SYMBOL_WIDTH_PIXELS};
            const Span down{row * CHAFA_SYMBOL_HEIGHT_PIXELS,
                            (row + 1) * CHAFA_SYMBOL_HEIGHT_PIXELS};
            chosen_[std::size_t(row) * std::size_t(columns) + std::size_t(column)] =
                cell_colours(shown, across, down, background, others);
        }
    to_rgba(shown.width, shown.height, pixel_rows(cells), [&](int x, int y) {
        return two_colour(shown.at(x, y), chosen_at(x, y), background, true);
    });
    return symbols(cells);
}

std::string TerminalPicture::symbols(RowSpan cells)
{
    Chafa& c = *chafa_;
    const int columns = layout_.columns;
    const int width = columns * CHAFA_SYMBOL_WIDTH_PIXELS;
    const int height = layout_.rows * CHAFA_SYMBOL_HEIGHT_PIXELS;
    chafa_canvas_draw_all_pixels(c.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(), width,
                                 height, width * bytes_per_rgba);
    if (abilities_.depth != ColourDepth::two_colours)
        for (int row = 0; row < layout_.rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const CellColours chosen =
                    chosen_[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
                gint fg = 0;
                gint bg = 0;
                chafa_canvas_get_colors_at(c.canvas, column, row, &fg, &bg);
                const bool ink_first = ink_in_foreground(fg, bg, chosen);
                if (c.told)
                    chafa_canvas_set_char_at(c.told, column, row,
                                             chafa_canvas_get_char_at(c.canvas, column, row));
                chafa_canvas_set_raw_colors_at(
                    c.printed(), column, row,
                    raw_colour(abilities_.depth, unpacked(ink_first ? chosen.ink : chosen.ground)),
                    raw_colour(abilities_.depth, unpacked(ink_first ? chosen.ground : chosen.ink)));
            }
    GString* printed = chafa_canvas_print(c.printed(), c.term);
    const std::string text(printed->str, printed->len);
    g_string_free(printed, TRUE);

    const std::string reset = sequence(c.term, CHAFA_TERM_SEQ_RESET_ATTRIBUTES);
    std::string out;
    std::size_t start = 0;
    for (int row = 0; row < layout_.rows && start <= text.size(); ++row) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (row >= cells.first && row <= cells.last)
            out +=
                move_to(layout_.left, layout_.top + row) + reset + text.substr(start, end - start);
        start = end + 1;
    }
    return out + reset;
}

std::vector<SymbolCell> TerminalPicture::cells() const
{
    const HeldFloatTraps held;
    std::vector<SymbolCell> result;
    for (int y = 0; y < layout_.rows; ++y)
        for (int x = 0; x < layout_.columns; ++x) {
            gint fg = 0;
            gint bg = 0;
            ChafaCanvas* canvas = chafa_->printed();
            chafa_canvas_get_raw_colors_at(canvas, x, y, &fg, &bg);
            result.push_back({char32_t(chafa_canvas_get_char_at(canvas, x, y)), fg, bg});
        }
    return result;
}
