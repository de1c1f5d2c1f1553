// The overlay's box drawn in the 8 x 8 font.
#include "overlay.h"

#include <algorithm>

#include "font.h"

namespace {

constexpr int margin = 4;        // pixels between the picture's edge and the box
constexpr int padding = 4;       // pixels between the box's frame and its text
constexpr int line_height = 10;  // pixels from one line of text to the next
constexpr std::uint8_t box_colour = 0;
constexpr std::uint8_t frame_colour = 8;
constexpr std::uint8_t text_colour = 15;
constexpr unsigned leftmost_pixel = 1u << (glyph_width - 1);  // bit of a glyph row's column 0

}  // namespace

Overlay make_overlay(const std::vector<std::string>& lines)
{
    Overlay o;
    o.lines = lines;
    if (lines.empty()) return o;
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    o.left = margin;
    o.top = margin;
    o.width = int(longest) * glyph_width + 2 * padding;
    o.height = int(lines.size()) * line_height + 2 * padding;
    o.pixels.assign(std::size_t(o.width) * std::size_t(o.height), box_colour);
    auto at = [&o](int x, int y) -> std::uint8_t& {
        return o.pixels[std::size_t(y) * std::size_t(o.width) + std::size_t(x)];
    };
    for (int x = 0; x < o.width; ++x) at(x, 0) = at(x, o.height - 1) = frame_colour;
    for (int y = 0; y < o.height; ++y) at(0, y) = at(o.width - 1, y) = frame_colour;
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (std::size_t i = 0; i < lines[l].size(); ++i)
            for (int r = 0; r < glyph_height; ++r) {
                const unsigned bits = glyph_row(static_cast<unsigned char>(lines[l][i]), r);
                for (int c = 0; c < glyph_width; ++c)
                    if (bits & (leftmost_pixel >> c))
                        at(padding + int(i) * glyph_width + c, padding + int(l) * line_height + r) =
                            text_colour;
            }
    return o;
}
