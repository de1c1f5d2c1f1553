// The values of surface's options as text, both ways: read exactly, printed so that they read
// back to the same floats.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "programs/surface/options.h"

// A finite float written in full ("0.5", "-5", "1e-3", "+2"): nothing before or after it; a
// number too small for a float reads as its nearest float, a zero or a subnormal.
std::optional<float> real_from_text(std::string_view text);

// A whole number written in decimal digits only.
std::optional<long long> whole_from_text(std::string_view text);

// The parts of `text` between `separator`s; exactly `count` of them or nullopt.
template <std::size_t count>
std::optional<std::array<std::string_view, count>> split(std::string_view text, char separator)
{
    std::array<std::string_view, count> parts;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = i + 1 < count ? text.find(separator) : std::string_view::npos;
        if (i + 1 < count && at == std::string_view::npos) return std::nullopt;
        parts[i] = text.substr(0, at);
        text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    }
    if (parts[count - 1].find(separator) != std::string_view::npos) return std::nullopt;
    return parts;
}

std::string printed_number(float value);  // "%.9g": reads back to the same float
std::string printed_range(Range r);       // "MIN:MAX", each as printed_number
std::string printed_colour(int colour);   // its name, #rrggbb or "height"

// A word the user gave, as an error line quotes it (quoted_word): at most longest_quoted
// characters of it.
constexpr std::size_t longest_quoted = 80;  // characters of the word shown, at most
std::string quoted_argument(std::string_view text);
