// Text in the default 8 x 8 font, clipped at the screen's edges.
#include <algorithm>
#include <cstdint>

#include "font.h"
#include "framebuffer.h"
#include "graphics.h"
#include "layer.h"
#include "vector.h"

namespace {

constexpr unsigned leftmost_pixel = 1u << (glyph_width - 1);  // bit of a glyph row's column 0

// The part first..last of 0..glyph_size-1 that lies on a screen `size` wide, from `start`.
struct Span {
    int first, last;
};

Span visible(std::int64_t start, int glyph_size, int size)
{
    return {int(std::max<std::int64_t>(0, -start)),
            int(std::min<std::int64_t>(glyph_size - 1, size - 1 - start))};
}

}  // namespace

void outtextxy(int x, int y, const char* text)
{
    require_screen();
    const int colour = getcolor();
    if (vector_record() && *text != '\0')
        record_shape({VectorItem::Kind::text,
                      shown_rgb(colour),
                      {{float(x), float(y)}},
                      text,
                      shown_opacity(colour)});
    const Ink ink = ink_of(colour);
    const int width = layer.framebuffer.width();
    const Span rows = visible(y, glyph_height, layer.framebuffer.height());
    if (rows.first > rows.last) return;
    for (std::int64_t left = x; *text != '\0'; ++text, left += glyph_width) {
        if (left >= width) return;  // this character and all after it lie to the right
        if (left + glyph_width <= 0) continue;
        const Span cols = visible(left, glyph_width, width);
        for (int r = rows.first; r <= rows.last; ++r) {
            const unsigned bits = glyph_row(static_cast<unsigned char>(*text), r);
            for (int c = cols.first; c <= cols.last; ++c)
                if (bits & (leftmost_pixel >> c)) put_screen_pixel(int(left + c), y + r, ink);
        }
    }
}
