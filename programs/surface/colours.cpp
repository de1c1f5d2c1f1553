// The palette's colours by name.
#include "colours.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace {

// Index i is the name of palette colour i.
constexpr std::array<std::string_view, palette_size> names = {
    "black",    "blue",         "green",    "cyan",      "red",        "magenta",
    "brown",    "lightgray",    "darkgray", "lightblue", "lightgreen", "lightcyan",
    "lightred", "lightmagenta", "yellow",   "white"};

// Other spellings: grey as gray; gray alone is light gray, as console palettes call colour 7.
struct Alias {
    std::string_view name;
    int index;
};
constexpr Alias aliases[] = {{"gray", 7}, {"grey", 7}, {"lightgrey", 7}, {"darkgrey", 8}};

constexpr std::string_view height_name = "height";

// Only `text` is folded to lower case, and only A to Z, whatever the locale; `lower_name` must
// already be lower case or it can never match.
bool same_letters(std::string_view text, std::string_view lower_name)
{
    if (text.size() != lower_name.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != lower_name[i]) return false;
    }
    return true;
}

constexpr std::size_t rgb_digits = 6;  // of #rrggbb

std::optional<int> rgb_from_text(std::string_view text)
{
    // The length test comes first, so an empty `text` leaves before text[0] is read.
    if (text.size() != rgb_digits + 1 || text[0] != '#') return std::nullopt;
    int rgb = 0;
    constexpr int hexadecimal = 16;
    const char* end = text.data() + text.size();
    const auto [rest, fault] = std::from_chars(text.data() + 1, end, rgb, hexadecimal);
    if (fault != std::errc() || rest != end) return std::nullopt;
    // "#-00001" has the right length and parses whole, as -1; or-ed with given_rgb it would stay
    // -1, every bit set.
    for (const char c : text.substr(1))  // from_chars takes a sign; a colour has none
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // Six digits reach 0xffffff at most, below the flag bit, so #000000 becomes 0x1000000 and
    // stays distinct from palette index 0.
    return given_rgb | rgb;
}

}  // namespace

std::optional<int> colour_from_text(std::string_view text)
{
    if (const auto rgb = rgb_from_text(text)) return rgb;
    int index = 0;
    const char* end = text.data() + text.size();
    const auto [rest, fault] = std::from_chars(text.data(), end, index);
    // A whole number is settled here: "7" gives 7, "16" and "-1" give nullopt. "7x", or a number
    // too big for int, falls through to the names and matches none.
    if (!text.empty() && fault == std::errc() && rest == end)
        return index >= 0 && index < palette_size ? std::optional<int>(index) : std::nullopt;
    for (int i = 0; i < palette_size; ++i)
        if (same_letters(text, names[std::size_t(i)])) return i;
    for (const Alias& a : aliases)
        if (same_letters(text, a.name)) return a.index;
    return std::nullopt;
}

bool names_height(std::string_view text)
{
    return same_letters(text, height_name);
}

// A colour without the given_rgb flag must be 0 to palette_size - 1, as it indexes `names`
// unchecked.
std::string colour_text(int colour)
{
    if (is_given_rgb(colour)) {
        char text[rgb_digits + 2];
        // The mask drops the given_rgb flag, which would otherwise print as a seventh digit and
        // push the last one out of the buffer.
        std::snprintf(text, sizeof text, "#%06x", unsigned(colour) & 0xffffffu);
        return text;
    }
    return std::string(names[std::size_t(colour)]);
}

std::string colour_names()
{
    std::string list;
    for (const std::string_view name : names) {
        if (!list.empty()) list += ", ";
        list += name;
    }
    return list;
}
