// The framebuffer through chafa: images where the terminal takes them, coloured symbols elsewhere.
#include "terminal_picture.h"

#include <chafa.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/framebuffer.h"
#include "gfx/platform/fp_hold.h"

namespace {

constexpr int default_columns = 80;         // cells, when the terminal tells no size
constexpr int default_rows = 24;            // cells
constexpr double default_cell_ratio = 0.5;  // width / height of a cell whose size is unknown
constexpr int bytes_per_rgba = 4;
constexpr int sixel_height = 6;  // pixel rows in one band of sixels
constexpr std::uint8_t opaque = 255;

// Symbols fit for line art: blocks, borders, diagonals, dots and the like. None that are
// double width or from the legacy computing block, which many fonts lack, and no letters
// or digits, which read as text scattered over the picture.
constexpr auto dropped_symbols = ChafaSymbolTags(CHAFA_SYMBOL_TAG_LEGACY | CHAFA_SYMBOL_TAG_WIDE |
                                                 CHAFA_SYMBOL_TAG_ALNUM | CHAFA_SYMBOL_TAG_LATIN);

// Sequences with no counterpart in chafa 1.12's terminal database (xterm's, widely followed).
constexpr char enter_alternate_screen[] = "\033[?1049h";
constexpr char leave_alternate_screen[] = "\033[?1049l";
constexpr char cancel_sequence[] = "\030";  // CAN: ends an escape sequence cut short
constexpr char kitty_delete_images[] = "\033_Ga=d,d=A\033\\";  // every placement, and its data

ChafaCanvasMode canvas_mode(const TerminalAbilities& a)
{
    if (a.picture != PictureKind::symbols) return CHAFA_CANVAS_MODE_TRUECOLOR;
    switch (a.depth) {
    case ColourDepth::truecolor: return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourDepth::indexed_256:  // 240 of them: leaves the 16 a user may have changed
        return CHAFA_CANVAS_MODE_INDEXED_240;
    case ColourDepth::indexed_16: return CHAFA_CANVAS_MODE_INDEXED_16;
    case ColourDepth::indexed_8: return CHAFA_CANVAS_MODE_INDEXED_8;
    case ColourDepth::two_colours: return CHAFA_CANVAS_MODE_FGBG;
    }
    return CHAFA_CANVAS_MODE_INDEXED_16;
}

ChafaPixelMode pixel_mode(PictureKind kind)
{
    switch (kind) {
    case PictureKind::symbols: return CHAFA_PIXEL_MODE_SYMBOLS;
    case PictureKind::kitty: return CHAFA_PIXEL_MODE_KITTY;
    case PictureKind::sixel: return CHAFA_PIXEL_MODE_SIXELS;
    case PictureKind::iterm2: return CHAFA_PIXEL_MODE_ITERM2;
    }
    return CHAFA_PIXEL_MODE_SYMBOLS;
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

// Source pixels [first, last) under drawn pixel `at` when `source` pixels become `drawn`.
struct Span {
    int first, last;
};

Span covered(int at, int drawn, int source)
{
    const int first = int((long long)at * source / drawn);
    const int last = std::max(first + 1, int((long long)(at + 1) * source / drawn));
    return {first, std::min(last, source)};
}

// The colour that stands out among the source pixels: the commonest other than black
// (0). A line one pixel thin so keeps its full colour however much the picture shrinks.
int prominent(const IndexedImage& image, Span columns, Span rows)
{
    constexpr int mask = palette_size - 1;
    if (columns.last - columns.first == 1 && rows.last - rows.first == 1)
        return image.pixels[std::size_t(rows.first) * image.stride + columns.first] & mask;
    int count[palette_size] = {};
    for (int y = rows.first; y < rows.last; ++y) {
        const std::uint8_t* row = image.pixels + std::size_t(y) * image.stride;
        for (int x = columns.first; x < columns.last; ++x) ++count[row[x] & mask];
    }
    int best = 0;  // black only when nothing else is there
    for (int i = 1; i < palette_size; ++i)
        if (count[i] > (best == 0 ? 0 : count[best])) best = i;
    return best;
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
    ChafaCanvas* canvas = nullptr;
};

TerminalPicture::TerminalPicture(const TerminalAbilities& abilities, const PictureLayout& layout,
                                 const char* const* environment)
    : chafa_(std::make_unique<Chafa>()), abilities_(abilities), layout_(layout)
{
    const HeldFloatTraps held;  // chafa's worker threads start under it, and so never trap
    Chafa& c = *chafa_;
    c.term = chafa_term_db_detect(chafa_term_db_get_default(), as_envp(environment));
    c.symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(c.symbols, CHAFA_SYMBOL_TAG_ALL);
    chafa_symbol_map_remove_by_tags(c.symbols, dropped_symbols);
    c.config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(c.config, layout.columns, layout.rows);
    if (layout.cell_width > 0 && layout.cell_height > 0)
        chafa_canvas_config_set_cell_geometry(c.config, layout.cell_width, layout.cell_height);
    chafa_canvas_config_set_pixel_mode(c.config, pixel_mode(abilities.picture));
    chafa_canvas_config_set_canvas_mode(c.config, canvas_mode(abilities));
    chafa_canvas_config_set_symbol_map(c.config, c.symbols);
    // Averaging the colours keeps thin lines visible.
    chafa_canvas_config_set_color_extractor(c.config, CHAFA_COLOR_EXTRACTOR_AVERAGE);
    chafa_canvas_config_set_preprocessing_enabled(c.config, FALSE);  // the palette's own colours
    chafa_canvas_config_set_dither_mode(c.config, CHAFA_DITHER_MODE_NONE);
    c.canvas = chafa_canvas_new(c.config);
}

TerminalPicture::~TerminalPicture()
{
    const HeldFloatTraps held;
    Chafa& c = *chafa_;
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
    std::string s = sequence(chafa_->term, CHAFA_TERM_SEQ_RESET_ATTRIBUTES) +
                    sequence(chafa_->term, CHAFA_TERM_SEQ_CLEAR);
    if (abilities_.picture == PictureKind::kitty) s += kitty_delete_images;
    return s;
}

std::string TerminalPicture::frame(const IndexedImage& image, int first_row, int last_row)
{
    // Symbols get exactly the pixels chafa matches its symbols against, so that chafa
    // scales nothing; an image gets the framebuffer pixel for pixel.
    const bool symbols = abilities_.picture == PictureKind::symbols;
    const int drawn_width = symbols ? layout_.columns * CHAFA_SYMBOL_WIDTH_PIXELS : image.width;
    const int drawn_height = symbols ? layout_.rows * CHAFA_SYMBOL_HEIGHT_PIXELS : image.height;
    const int width = std::max(drawn_width, layout_.padded_width);
    const int height = std::max(drawn_height, layout_.padded_height);
    const std::size_t size = std::size_t(width) * height * bytes_per_rgba;
    if (rgba_.size() != size) {
        rgba_.assign(size, 0);
        for (std::size_t i = bytes_per_rgba - 1; i < size; i += bytes_per_rgba) rgba_[i] = opaque;
        first_row = 0;
        last_row = image.height - 1;
    }
    first_row = std::max(first_row, 0);
    last_row = std::min(last_row, image.height - 1);
    // Drawn rows over the changed rows, one more each side for the rounding.
    const int top = std::max(0, int((long long)first_row * drawn_height / image.height) - 1);
    const int bottom = std::min(drawn_height - 1,
                                int((long long)(last_row + 1) * drawn_height / image.height) + 1);
    for (int y = top; y <= bottom; ++y) {
        const Span rows = covered(y, drawn_height, image.height);
        std::uint8_t* to = rgba_.data() + std::size_t(y) * width * bytes_per_rgba;
        for (int x = 0; x < drawn_width; ++x, to += bytes_per_rgba) {
            const Rgb& colour =
                palette[prominent(image, covered(x, drawn_width, image.width), rows)];
            to[0] = colour.r;
            to[1] = colour.g;
            to[2] = colour.b;
        }
    }

    const HeldFloatTraps held;
    Chafa& c = *chafa_;
    chafa_canvas_draw_all_pixels(c.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(), width,
                                 height, width * bytes_per_rgba);
    GString* printed = chafa_canvas_print(c.canvas, c.term);
    const std::string text(printed->str, printed->len);
    g_string_free(printed, TRUE);

    char position[CHAFA_TERM_SEQ_LENGTH_MAX + 1] = {};
    auto move_to = [&](int column, int row) {
        gchar* end =
            chafa_term_info_emit_cursor_to_pos(c.term, position, guint(column), guint(row));
        return std::string(position, std::size_t(end - position));
    };
    if (abilities_.picture != PictureKind::symbols) {
        std::string out = move_to(layout_.left, layout_.top);
        if (abilities_.picture == PictureKind::kitty) out += kitty_delete_images;
        return out + text;
    }
    const int first_cell = top / CHAFA_SYMBOL_HEIGHT_PIXELS;
    const int last_cell = bottom / CHAFA_SYMBOL_HEIGHT_PIXELS;
    const std::string reset = sequence(c.term, CHAFA_TERM_SEQ_RESET_ATTRIBUTES);
    std::string out;
    std::size_t start = 0;
    for (int row = 0; row < layout_.rows && start <= text.size(); ++row) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (row >= first_cell && row <= last_cell)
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
            chafa_canvas_get_colors_at(chafa_->canvas, x, y, &fg, &bg);
            result.push_back({char32_t(chafa_canvas_get_char_at(chafa_->canvas, x, y)),
                              std::uint32_t(fg), std::uint32_t(bg)});
        }
    return result;
}
