// The overlay's box: black, a grey frame, white text in the 8 x 8 font.
#include "overlay.h"

#include <algorithm>
#include <cstring>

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

bool Overlay::set(const std::vector<std::string>& lines)
{
    if (lines == lines_) return false;
    lines_ = lines;
    std::size_t longest = 0;
    for (const std::string& line : lines_) longest = std::max(longest, line.size());
    box_width_ = int(longest) * glyph_width + 2 * padding;
    return true;
}

RowSpan Overlay::rows() const
{
    if (lines_.empty()) return {0, -1};
    const int height = int(lines_.size()) * line_height + 2 * padding;
    return {margin, margin + height - 1};
}

void Overlay::compose_row(int y, const std::uint8_t* in, std::uint8_t* out, int width) const
{
    std::memcpy(out, in, std::size_t(width));
    const RowSpan box = rows();
    if (y < box.first || y > box.last) return;
    const int left = margin;
    const int right = std::min(width - 1, margin + box_width_ - 1);
    const bool edge_row = y == box.first || y == box.last;
    for (int x = left; x <= right; ++x)
        out[x] = edge_row || x == left || x == margin + box_width_ - 1 ? frame_colour : box_colour;
    const int inside = y - box.first - padding;
    if (inside < 0) return;
    const std::size_t line = std::size_t(inside / line_height);
    const int glyph_y = inside % line_height;
    if (line >= lines_.size() || glyph_y >= glyph_height) return;
    const std::string& text = lines_[line];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned bits = glyph_row(static_cast<unsigned char>(text[i]), glyph_y);
        const int start = margin + padding + int(i) * glyph_width;
        for (int c = 0; c < glyph_width; ++c)
            if ((bits & (leftmost_pixel >> c)) && start + c < width) out[start + c] = text_colour;
    }
}
