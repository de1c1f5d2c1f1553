// The palette's colours by name.
#include "colours.h"

#include <array>
#include <charconv>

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

}  // namespace

std::optional<int> colour_from_text(std::string_view text)
{
    int index = 0;
    const char* end = text.data() + text.size();
    const auto [rest, fault] = std::from_chars(text.data(), end, index);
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

std::string colour_names()
{
    std::string list;
    for (const std::string_view name : names) {
        if (!list.empty()) list += ", ";
        list += name;
    }
    return list;
}
