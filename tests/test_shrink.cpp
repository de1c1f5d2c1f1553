// Pictures made smaller for the screens: every pixel the commonest colour other than black.
#include "gfx/screens/shrink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Rows of colour indices written as hexadecimal digits, one string a row.
using Rows = std::vector<std::string>;

struct Shrinking {
    const char* name;
    Rows from;
    int width, height;  // shrunk to
    Rows expected;
};

std::vector<std::uint8_t> pixels_of(const Rows& rows)
{
    std::vector<std::uint8_t> pixels;
    for (const std::string& row : rows)
        for (char c : row)
            pixels.push_back(std::uint8_t(std::stoi(std::string(1, c), nullptr, 16)));
    return pixels;
}

Rows rows_of(const std::vector<std::uint8_t>& pixels, int width)
{
    Rows rows;
    for (std::size_t i = 0; i < pixels.size(); i += std::size_t(width)) {
        std::string row;
        for (int x = 0; x < width; ++x) row += "0123456789abcdef"[pixels[i + std::size_t(x)]];
        rows.push_back(row);
    }
    return rows;
}

std::string text(const Rows& rows)
{
    std::string t;
    for (const std::string& row : rows) t += row + "\n";
    return t;
}

TEST(Shrink, EachPixelTheCommonestColourOtherThanBlack)
{
    const Shrinking cases[] = {
        // Halved: one lit pixel of four is enough; black only where all four are.
        {"one_of_four", {"f000", "0000", "0020", "0000"}, 2, 2, {"f0", "02"}},
        // The commonest wins over a brighter one; on a tie, the lower index.
        {"commonest", {"2f22", "2f0e", "0000", "0000"}, 2, 2, {"22", "00"}},
        {"tie_lowest", {"6fef", "0000", "a0e0", "0a0e"}, 2, 2, {"6e", "ae"}},
        // A one-pixel line across and one down, a third the size: both still there.
        {"thin_lines",
         {"000000", "000100", "000000", "666666", "000100", "000000"},
         2,
         2,
         {"01", "66"}},
        // Not a whole divisor: 5 x 3 to 2 x 2 covers columns 0-1 and 2-4, rows 0 and 1-2.
        {"uneven", {"00009", "30000", "00700"}, 2, 2, {"09", "37"}},
        // Enlarging repeats pixels.
        {"enlarged", {"12", "30"}, 4, 2, {"1122", "3300"}},
    };
    for (const Shrinking& c : cases) {
        const std::vector<std::uint8_t> from = pixels_of(c.from);
        const int from_width = int(c.from[0].size());
        const IndexedImage image{from.data(), from_width, int(c.from.size()), from_width};
        std::vector<std::uint8_t> to(std::size_t(c.width * c.height), 0xe);
        shrink_rows(image, c.width, c.height, 0, c.height - 1, to.data(), c.width);
        EXPECT_EQ(text(rows_of(to, c.width)), text(c.expected)) << c.name << "\nfrom\n"
                                                                << text(c.from);
    }
}

TEST(Shrink, OnlyTheRowsAskedForAreWritten)
{
    const std::vector<std::uint8_t> from = pixels_of({"22", "22", "ff", "ff"});
    const IndexedImage image{from.data(), 2, 4, 2};
    std::vector<std::uint8_t> to(4, 0xe);
    shrink_rows(image, 2, 2, 1, 1, to.data(), 2);
    EXPECT_EQ(text(rows_of(to, 2)), text({"ee", "ff"}));
}

struct Showing {
    RowSpan source;
    int from_height, to_height;
    RowSpan expected;  // the rows whose pixels cover some of the source rows
};

TEST(Shrink, RowsShowingChangedRows)
{
    const Showing cases[] = {
        {{0, 0}, 480, 240, {0, 0}},
        {{479, 479}, 480, 240, {239, 239}},
        {{100, 101}, 480, 240, {50, 50}},
        {{10, 20}, 480, 320, {7, 13}},  // row 7 covers 10 and 11, row 13 covers 19 and 20
        {{1, 1}, 2, 4, {2, 3}},         // enlarged: two rows show row 1
        {{5, 4}, 480, 240, {5, 4}},     // none
    };
    for (const Showing& c : cases) {
        const RowSpan got = rows_showing(c.source, c.from_height, c.to_height);
        EXPECT_TRUE(got.first == c.expected.first && got.last == c.expected.last)
            << c.source.first << ".." << c.source.last << " of " << c.from_height << " to "
            << c.to_height << ": expected " << c.expected.first << ".." << c.expected.last
            << ", got " << got.first << ".." << got.last;
    }
}

}  // namespace
