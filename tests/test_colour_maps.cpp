// The colour maps' tables against their published colours, their lookup by height and by name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "render/colour_maps.h"

namespace {

constexpr double byte_max = 255.0;      // an 8-bit channel's full intensity
constexpr double byte_tolerance = 0.5;  // in 8-bit steps: the nearest byte to the published value
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double entry_width = 1.0 / colour_map_size;  // of t

double below(double t)
{
    return std::nextafter(t, 0.0);
}  // the next double toward 0
double grey_level(int entry)
{
    return entry / byte_max;
}

struct Published {
    double r, g, b;  // 0..1
};

std::string text_of(const Published& c)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%.6f, %.6f, %.6f) = (%.2f, %.2f, %.2f)", c.r, c.g, c.b,
                  c.r * byte_max, c.g * byte_max, c.b * byte_max);
    return text;
}

std::string text_of(const Rgb& c)
{
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", c.r, c.g, c.b);
    return text;
}

bool near(std::uint8_t got, double expected)
{
    return std::abs(got - expected * byte_max) <= byte_tolerance;
}

// Entries 0, 128 and 255 (t = 0, 0.5, 1) as matplotlib's _cm_listed.py publishes them, and the
// lookup's edges and clamping, on grey (entry i is i / 255) and on viridis.
struct LookupCase {
    std::string_view map;
    double t;
    Published expected;
};

const LookupCase lookup_cases[] = {
    {"viridis", 0.0, {0.267004, 0.004874, 0.329415}},
    {"viridis", 0.5, {0.127568, 0.566949, 0.550556}},
    {"viridis", 1.0, {0.993248, 0.906157, 0.143936}},
    {"cividis", 0.0, {0.000000, 0.135112, 0.304751}},
    {"cividis", 0.5, {0.488697, 0.485318, 0.471008}},
    {"cividis", 1.0, {0.995737, 0.909344, 0.217772}},
    {"magma", 0.0, {0.001462, 0.000466, 0.013866}},
    {"magma", 0.5, {0.716387, 0.214982, 0.475290}},
    {"magma", 1.0, {0.987053, 0.991438, 0.749504}},
    {"plasma", 0.0, {0.050383, 0.029803, 0.527975}},
    {"plasma", 0.5, {0.798216, 0.280197, 0.469538}},
    {"plasma", 1.0, {0.940015, 0.975158, 0.131326}},
    {"inferno", 0.0, {0.001462, 0.000466, 0.013866}},
    {"inferno", 0.5, {0.735683, 0.215906, 0.330245}},
    {"inferno", 1.0, {0.988362, 0.998364, 0.644924}},
    // Outside 0..1 and NaN: the ends.
    {"viridis", -5.0, {0.267004, 0.004874, 0.329415}},
    {"viridis", nan, {0.267004, 0.004874, 0.329415}},
    {"viridis", inf, {0.993248, 0.906157, 0.143936}},
    {"viridis", 1.5, {0.993248, 0.906157, 0.143936}},
    // grey: black at the low end, white at the high end; entry floor(t * 256).
    {"grey", 0.0, {0.0, 0.0, 0.0}},
    {"grey", 1.0, {1.0, 1.0, 1.0}},
    {"grey", below(entry_width), {0.0, 0.0, 0.0}},
    {"grey", entry_width, {grey_level(1), grey_level(1), grey_level(1)}},
    {"grey", below(0.5), {grey_level(127), grey_level(127), grey_level(127)}},
    {"grey", 0.5, {grey_level(128), grey_level(128), grey_level(128)}},
    {"grey", below(1.0 - entry_width), {grey_level(254), grey_level(254), grey_level(254)}},
    {"grey", 1.0 - entry_width, {1.0, 1.0, 1.0}},
    {"grey", below(1.0), {1.0, 1.0, 1.0}},
    {"grey", -0.0, {0.0, 0.0, 0.0}},
    {"grey", -inf, {0.0, 0.0, 0.0}},
    {"grey", -nan, {0.0, 0.0, 0.0}},
    {"grey", 2.0, {1.0, 1.0, 1.0}},
};

TEST(ColourMaps, PublishedColoursAndLookup)
{
    for (const LookupCase& c : lookup_cases) {
        const ColourMap* map = colour_map_named(c.map);
        ASSERT_NE(map, nullptr) << c.map;
        const Rgb got = colour_map_rgb(*map, c.t);
        EXPECT_TRUE(near(got.r, c.expected.r) && near(got.g, c.expected.g) &&
                    near(got.b, c.expected.b))
            << c.map << " at t = " << c.t << ": expected " << text_of(c.expected) << ", got "
            << text_of(got);
    }
}

// Relative luminance (sRGB), 0..1.
double luminance(const Rgb& c)
{
    const auto linear = [](std::uint8_t v) {
        const double s = v / byte_max;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// Lighter from low to high: grey entry by entry; the published maps over every two entries,
// as rounding to 8 bits leaves two neighbours of viridis and cividis out of order.
TEST(ColourMaps, LightnessRises)
{
    struct Case {
        std::string_view map;
        int step;  // entries
    };
    const Case cases[] = {{"grey", 1},  {"viridis", 2}, {"cividis", 2},
                          {"magma", 2}, {"plasma", 2},  {"inferno", 2}};
    for (const Case& c : cases) {
        const ColourMap* map = colour_map_named(c.map);
        ASSERT_NE(map, nullptr) << c.map;
        for (int i = c.step; i < colour_map_size; ++i)
            EXPECT_GT(luminance(map->entries[i]), luminance(map->entries[i - c.step]))
                << c.map << ": entry " << i << " " << text_of(map->entries[i]) << " against entry "
                << i - c.step << " " << text_of(map->entries[i - c.step]);
    }
}

// Names in any case; "" expected: no map.
TEST(ColourMaps, Names)
{
    struct Case {
        std::string_view name, expected;
    };
    const Case cases[] = {
        {"viridis", "viridis"},
        {"VIRIDIS", "viridis"},
        {"Cividis", "cividis"},
        {"mAgMa", "magma"},
        {"PLASMA", "plasma"},
        {"inferno", "inferno"},
        {"Grey", "grey"},
        {"BANDS", "bands"},
        {"", ""},
        {"gray", ""},
        {"viridi", ""},
        {"viridis ", ""},
        {"viridisx", ""},
        {"jet", ""},
        {std::string_view("grey\0", 5), ""},
    };
    for (const Case& c : cases) {
        const ColourMap* map = colour_map_named(c.name);
        const std::string_view got = map ? map->name : "";
        EXPECT_EQ(got, c.expected) << "name \"" << c.name << "\"";
    }
}

// Every name the list gives is taken back, each once; bands alone has no table.
TEST(ColourMaps, NamesListed)
{
    const std::string names = colour_map_names();
    EXPECT_EQ(names.substr(0, names.find(',')), "viridis") << names;  // the default first
    std::string_view rest = names;
    bool bands_seen = false;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(", ");
        const std::string_view name = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? "" : rest.substr(comma + 2);
        const ColourMap* map = colour_map_named(name);
        ASSERT_NE(map, nullptr) << "\"" << name << "\" in " << names;
        EXPECT_EQ(map->name, name) << names;
        EXPECT_EQ(map->bands(), name == "bands") << name;
        EXPECT_EQ(rest.find(name), std::string_view::npos) << name << " twice in " << names;
        bands_seen = bands_seen || map->bands();
    }
    EXPECT_TRUE(bands_seen) << names;
}

}  // namespace
