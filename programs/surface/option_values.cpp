// Reading and printing the values of surface's options.
#include "programs/surface/option_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "expr/number_text.h"
#include "platform/escape.h"
#include "programs/surface/colours.h"

std::optional<float> real_from_text(std::string_view text)
{
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // With one '+' already dropped, "+" leaves nothing and "++2" leaves "+2"; both are refused
    // here.
    if (text.empty() || text.front() == '+') return std::nullopt;
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [rest, fault] = read_number(text.data(), end, value);  // below a float: 0
    // Stopping short of the end refuses "0.5x", and the finite test refuses an infinity or a NaN.
    if (fault != std::errc() || rest != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<long long> whole_from_text(std::string_view text)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes a leading '-' but no '+' or space, so "-3" gives -3; limits are the
    // caller's to check.
    const auto [rest, fault] = std::from_chars(text.data(), end, value);
    if (text.empty() || fault != std::errc() || rest != end) return std::nullopt;
    return value;
}

std::string printed_number(float value)
{
    char text[32];
    // Nine significant digits tell any two floats apart: 0.1f prints as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

std::string printed_range(Range r)
{
    return printed_number(r.min) + ":" + printed_number(r.max);
}

std::string printed_colour(int colour)
{
    // This marker is -1, not a colour, so it is caught before colour_text.
    if (colour == colour_by_height) return "height";
    return colour_text(colour);
}

std::string quoted_argument(std::string_view text)
{
    return quoted_word(text, longest_quoted);
}
