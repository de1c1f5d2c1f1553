// A picture made smaller without losing thin lines: each pixel the colour that stands out most.
#include "shrink.h"

#include <algorithm>
#include <cstdlib>

// Maps each target pixel to a block of source pixels and picks one colour found there instead of
// averaging, so thin lines don't fade. The mapping serves columns and rows alike: shrink_rows
// passes its spans to prominent, and rows_showing searches it backwards for the target rows a
// source change touches. When shrinking, neighbouring spans adjoin, so no source pixel is skipped:
// with 480 rows shown as 200, target row 4 covers source rows 9 to 11.
Span covered(int at, int shown, int source)
{
    const int first = int((long long)at * source / shown);
    const int last = std::max(first + 1, int((long long)(at + 1) * source / shown));
    return {first, std::min(last, source)};
}

int prominent(const IndexedImage& image, Span columns, Span rows)
{
    if (columns.last - columns.first == 1 && rows.last - rows.first == 1)
        return image.at(columns.first, rows.first);
    // Pixel values index this table directly, so each must be below palette_size.
    int count[palette_size] = {};
    for (int y = rows.first; y < rows.last; ++y)
        for (int x = columns.first; x < columns.last; ++x) ++count[image.at(x, y)];
    int best = 0;  // black only when nothing else is there
    // While best is 0 the bar is zero, not black's count: eight black pixels and one of colour 4
    // give 4.
    for (int i = 1; i < palette_size; ++i)
        if (count[i] > (best == 0 ? 0 : count[best])) best = i;
    return best;
}

std::uint32_t prominent(const RgbImage& image, Span columns, Span rows, std::uint32_t background)
{
    const Rgb b = unpacked(background);
    std::uint32_t best = background;
    int farthest = 0;
    for (int y = rows.first; y < rows.last; ++y)
        for (int x = columns.first; x < columns.last; ++x) {
            const std::uint32_t rgb = image.at(x, y);
            const Rgb c = unpacked(rgb);
            const int away = std::abs(c.r - b.r) + std::abs(c.g - b.g) + std::abs(c.b - b.b);
            if (away > farthest) {
                farthest = away;
                best = rgb;
            }
        }
    return best;
}

void shrink_rows(const RgbImage& from, std::uint32_t background, int to_width, int to_height,
                 int first, int last, std::uint32_t* to, int to_stride)
{
    for (int y = std::max(first, 0); y <= std::min(last, to_height - 1); ++y) {
        const Span rows = covered(y, to_height, from.height);
        // `to` points at row 0 of the whole target, not at row `first`; the stride counts pixels
        // here, not bytes.
        std::uint32_t* out = to + std::size_t(y) * std::size_t(to_stride);
        for (int x = 0; x < to_width; ++x)
            out[x] = prominent(from, covered(x, to_width, from.width), rows, background);
    }
}

void shrink_rows(const IndexedImage& from, int to_width, int to_height, int first, int last,
                 std::uint8_t* to, int to_stride)
{
    for (int y = std::max(first, 0); y <= std::min(last, to_height - 1); ++y) {
        const Span rows = covered(y, to_height, from.height);
        std::uint8_t* out = to + std::size_t(y) * std::size_t(to_stride);
        for (int x = 0; x < to_width; ++x)
            out[x] = std::uint8_t(prominent(from, covered(x, to_width, from.width), rows));
    }
}

RowSpan rows_showing(RowSpan source, int from_height, int to_height)
{
    // The estimates below could turn an empty span into a real row.
    if (source.empty()) return source;
    // Near the rows the proportion gives, then exactly those whose covered rows meet the span.
    int first = std::max(0, int((long long)source.first * to_height / from_height) - 1);
    while (first < to_height - 1 && covered(first, to_height, from_height).last <= source.first)
        ++first;
    // Starts a row too far, since the loop only moves inwards: source row 10 of 480, shown as 200,
    // starts at 5 and ends at 4.
    int last =
        std::min(to_height - 1, int((long long)(source.last + 1) * to_height / from_height) + 1);
    while (last > 0 && covered(last, to_height, from_height).first > source.last) --last;
    return {first, last};
}
