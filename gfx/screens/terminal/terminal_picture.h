// The framebuffer as a terminal shows it: an image (kitty, sixel, iTerm2) or coloured symbols.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"

enum class PictureKind { symbols, kitty, sixel, iterm2 };
enum class ColourDepth {
    truecolor,
    indexed_256,
    indexed_16,
    indexed_8,
    two_colours
};  // most first

struct TerminalAbilities {
    PictureKind picture = PictureKind::symbols;
    ColourDepth depth = ColourDepth::indexed_16;  // of symbols; images are always true colour
    bool usable = false;  // false: a terminal with no cursor addressing, or none named
};

// From TERM, COLORTERM and the like, through chafa's terminal database; a TERM ending in
// -16color or -88color has at most 16 colours, in -8color at most 8.
// TERM unset, empty or "dumb" is not usable.
TerminalAbilities detect_abilities(const char* const* environment);

struct CellSize {
    int width = 0;   // pixels; 0: unknown
    int height = 0;  // pixels; 0: unknown
};

struct PictureLayout {
    int left = 0, top = 0;      // the picture's first cell, counted from 0
    int columns = 0, rows = 0;  // cells it covers
    int cell_width = 0;         // pixels of one cell, as chafa is told; 0: chafa's default
    int cell_height = 0;
    int padded_width = 0;  // widened with black to this many pixels first; 0: as it is
    int padded_height = 0;
};

// Where the `image_width` x `image_height` picture goes on a terminal of
// `term_columns` x `term_rows` cells. An image whose cell size is known and that fits
// is shown pixel for pixel on whole cells, padded with black to them (a sixel image only
// to whole bands of 6 rows, never fewer than the picture's); anything
// else is fitted into the terminal, keeping its proportions, and centred.
PictureLayout lay_out(PictureKind kind, int image_width, int image_height, int term_columns,
                      int term_rows, CellSize cell);

struct SymbolCell {
    char32_t symbol;
    int foreground;  // as cells() says
    int background;
};

// The two colours a cell of symbols is drawn in, 0xRRGGBB.
struct CellColours {
    std::uint32_t ink = 0;     // of the symbol's strokes
    std::uint32_t ground = 0;  // around them
};

class TerminalPicture {
public:
    // `environment` names the terminal, as for detect_abilities.
    TerminalPicture(const TerminalAbilities& abilities, const PictureLayout& layout,
                    const char* const* environment);
    ~TerminalPicture();
    TerminalPicture(const TerminalPicture&) = delete;
    TerminalPicture& operator=(const TerminalPicture&) = delete;

    std::string enter_sequence() const;  // clears the screen, hides the cursor, stops line wrap
    std::string leave_sequence() const;  // undoes enter_sequence, leaving no colour behind
    // An empty screen, before the whole picture is sent again; it first ends any sequence
    // a frame left unfinished.
    std::string clear_sequence() const;

    // The text that shows `image`. Symbols write only the cell rows over the pixel rows
    // `first_row..last_row`; an image is always sent whole.
    std::string frame(const IndexedImage& image, int first_row, int last_row);
    // The same in true colour; `background` is the picture's, which shrinking and the
    // symbols' colours let the lines stand out from.
    std::string frame(const RgbImage& image, std::uint32_t background, int first_row, int last_row);

    // After frame(), row by row; symbols only. The colours as the terminal is told them:
    // packed RGB in true colour, else the terminal's colour numbers.
    std::vector<SymbolCell> cells() const;

private:
    struct Chafa;
    struct Shown {  // what goes out for a picture, in pixels
        int width, height;
        RowSpan rows;  // of the picture to redo; all of it when the size changed
        bool copied;   // pixel for pixel (else shrunk or enlarged to fit)
    };
    template <class Pixel>
    Shown prepare(int image_width, int image_height, std::vector<Pixel>& shown, int first_row,
                  int last_row);
    std::string png_frame(int width, int height, bool encoded);  // png_ as it stands
    // `registers[pixel & mask]` is each pixel's colour, at most 256 of them.
    std::string sixel_frame(const std::uint8_t* pixels, int width, int height, unsigned mask,
                            const std::vector<std::uint32_t>& registers);
    std::string sixel_frame(const RgbImage& shown);
    std::string symbol_frame(const IndexedImage& shown, RowSpan rows);
    std::string symbol_frame(const RgbImage& shown, std::uint32_t background, RowSpan rows);
    RowSpan cell_rows(RowSpan rows);            // the cells over pixel rows `rows`, chosen_ sized
    CellColours chosen_at(int x, int y) const;  // of the cell over pixel (x, y)
    std::string symbols(RowSpan cells);         // cell rows `cells` in chosen_'s colours, rgba_
    std::string move_to(int column, int row) const;
    // Rows into rgba_, each pixel `colour(x, y)` as chafa is given it.
    template <class Colour>
    void to_rgba(int width, int height, RowSpan rows, const Colour& colour);

    std::unique_ptr<Chafa> chafa_;
    TerminalAbilities abilities_;
    PictureLayout layout_;
    int source_width_ = 0, source_height_ = 0;  // pixels of the picture last shown
    std::vector<std::uint8_t> shown_;           // colour indices of what goes out, at its own size
    std::vector<std::uint32_t> shown_rgb_;      // or in true colour, 0xRRGGBB
    std::vector<std::uint8_t> registers_;       // sixels in true colour: each pixel's register
    std::vector<std::uint8_t> rgba_;            // symbols: the same for chafa
    std::vector<std::uint8_t> png_;             // an image's PNG file
    std::vector<CellColours> chosen_;           // symbols: each cell's two colours, row by row
};
