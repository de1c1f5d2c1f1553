// The colour maps' tables in 8 bits, made at compile time, and their lookup by name and height.
#include "render/colour_maps.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "render/colour_map_data.h"

namespace {

using Table = std::array<Rgb, colour_map_size>;

constexpr double byte_max = 255.0;  // an 8-bit channel's full intensity

// A published value (0..1) in 8 bits: round(v * 255), halves away from 0 as std::round has it.
constexpr std::uint8_t to_byte(float v)
{
    const double scaled = double(v) * byte_max;
    const auto whole = std::uint8_t(scaled);  // v >= 0: the floor
    return scaled - whole >= 0.5 ? std::uint8_t(whole + 1) : whole;
}

constexpr Table table_of(const float (&published)[colour_map_size][3])
{
    Table table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {to_byte(published[i][0]), to_byte(published[i][1]), to_byte(published[i][2])};
    return table;
}

// Black to white, as matplotlib's "gray": the low end dark, for print.
constexpr Table grey_table()
{
    Table table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto level = to_byte(float(double(i) / (colour_map_size - 1)));
        table[i] = {level, level, level};
    }
    return table;
}

constexpr Table viridis = table_of(viridis_published);
constexpr Table cividis = table_of(cividis_published);
constexpr Table magma = table_of(magma_published);
constexpr Table plasma = table_of(plasma_published);
constexpr Table inferno = table_of(inferno_published);
constexpr Table grey = grey_table();

// The default first; the order of colour_map_names.
constexpr ColourMap maps[] = {
    {"viridis", viridis.data()}, {"cividis", cividis.data()}, {"magma", magma.data()},
    {"plasma", plasma.data()},   {"inferno", inferno.data()}, {"grey", grey.data()},
    {"bands", nullptr},
};

constexpr char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool same_in_any_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

const ColourMap* colour_map_named(std::string_view name)
{
    for (const ColourMap& map : maps)
        if (same_in_any_case(map.name, name)) return &map;
    return nullptr;
}

std::string colour_map_names()
{
    std::string names;
    for (const ColourMap& map : maps) {
        if (!names.empty()) names += ", ";
        names += map.name;
    }
    return names;
}

Rgb colour_map_rgb(const ColourMap& map, double t)
{
    if (!(t > 0.0)) return map.entries[0];  // NaN too
    if (t >= 1.0) return map.entries[colour_map_size - 1];
    return map.entries[int(t * colour_map_size)];
}
