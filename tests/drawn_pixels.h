// Reading back what a test drew: every set pixel of the framebuffer, and a readable difference.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "gfx/layer.h"

using PixelMap = std::map<std::pair<int, int>, int>;  // (column, row) -> colour, colour 0 left out

inline PixelMap drawn_pixels()
{
    PixelMap drawn;
    for (int y = 0; y < layer.framebuffer.height(); ++y)
        for (int x = 0; x < layer.framebuffer.width(); ++x)
            if (layer.framebuffer.at(x, y) != 0) drawn[{x, y}] = int(layer.framebuffer.at(x, y));
    return drawn;
}

// Lists the pixels of each map that the other lacks or holds in another colour.
inline std::string describe_difference(const PixelMap& expected, const PixelMap& got)
{
    std::ostringstream out;
    auto show = [&](const char* what, const PixelMap& a, const PixelMap& b) {
        int shown = 0;
        for (const auto& [at, colour] : a) {
            const auto other = b.find(at);
            if (other != b.end() && other->second == colour) continue;
            if (shown++ == 0) out << "\n  " << what << ":";
            if (shown > 20) {
                out << " ...";
                break;
            }
            out << " (" << at.first << "," << at.second << ")=" << colour;
        }
    };
    show("expected but not drawn so", expected, got);
    show("drawn but not expected so", got, expected);
    out << "\n  expected " << expected.size() << " pixels, got " << got.size();
    return out.str();
}
