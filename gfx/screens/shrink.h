// A picture made smaller without losing thin lines: each pixel the colour that stands out most.
#pragma once

#include <cstdint>

#include "gfx/framebuffer.h"

// Source pixels [first, last) under pixel `at` when `source` pixels become `shown`; at least
// one, so that enlarging repeats pixels.
struct Span {
    int first, last;
};
Span covered(int at, int shown, int source);

// The colour that stands out among the pixels of `image` in `columns` x `rows`: the commonest
// other than black (0), the lowest index on a tie; black only when all of them are black.
int prominent(const IndexedImage& image, Span columns, Span rows);

// The same in true colour: the pixel farthest from `background` (the sum of its channels'
// differences), the first in row order on a tie; `background` only when all of them are it.
std::uint32_t prominent(const RgbImage& image, Span columns, Span rows, std::uint32_t background);
// shrink_rows in true colour, each pixel the prominent colour of those it covers.
void shrink_rows(const RgbImage& from, std::uint32_t background, int to_width, int to_height,
                 int first, int last, std::uint32_t* to, int to_stride);

// Rows first..last of `to` (to_width x to_height colour indices, `to_stride` bytes a row)
// made from `from`, each pixel the prominent colour of the source pixels it covers.
void shrink_rows(const IndexedImage& from, int to_width, int to_height, int first, int last,
                 std::uint8_t* to, int to_stride);

// The rows of a picture `from_height` pixels high shown `to_height` high that show some of
// source rows first..last: exactly those whose covered rows meet them.
RowSpan rows_showing(RowSpan source, int from_height, int to_height);
