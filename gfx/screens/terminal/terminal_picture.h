// The framebuffer as a terminal shows it: an image (kitty, sixel, iTerm2) or coloured symbols.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class PictureKind { symbols, kitty, sixel, iterm2 };
enum class ColourDepth { truecolor, indexed_256, indexed_16, indexed_8, two_colours };

struct TerminalAbilities {
    PictureKind picture = PictureKind::symbols;
    ColourDepth depth = ColourDepth::indexed_16;  // of symbols; images are always true colour
    bool usable = false;  // false: a terminal with no cursor addressing, or none named
};

// From TERM, COLORTERM and the like, through chafa's terminal database.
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

struct IndexedImage {
    const std::uint8_t* pixels;  // colour indices 0..15 into the default palette
    int width, height;           // pixels
    int stride;                  // bytes from one row to the next
};

struct SymbolCell {
    char32_t symbol;
    std::uint32_t foreground;  // 0xRRGGBB
    std::uint32_t background;  // 0xRRGGBB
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
    std::string clear_sequence() const;  // an empty screen, before the whole picture is sent again

    // The text that shows `image`. Symbols write only the cell rows over the pixel rows
    // `first_row..last_row`; an image is always sent whole.
    std::string frame(const IndexedImage& image, int first_row, int last_row);

    std::vector<SymbolCell> cells() const;  // after frame(), row by row; symbols only

private:
    struct Chafa;
    std::unique_ptr<Chafa> chafa_;
    TerminalAbilities abilities_;
    PictureLayout layout_;
    std::vector<std::uint8_t> rgba_;
};
