// Greyscale PNG tiles as grids: bit depths, interlacing, pictures that are not greyscale.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/grid.h"
#include "gfx/png_grid.h"
#include "support.h"

namespace {

// Checks the reading of greyscale PNG pictures into levels, and the turning of levels into
// heights. Pictures are written to the scratch folder and read back through one helper, which
// hands the reader an open file and returns its error text and grid together. Accepted tiles must
// return their exact samples, while refused ones must give the expected reason and leave no
// levels. The height check starts from levels in memory and needs no file.
struct Decoded {
    std::string error;
    PngGrid grid;
};

// Decodes the file, after reading `peeked` bytes of it first as a caller telling a PNG does.
Decoded decode(const std::string& path, int peeked, std::int64_t max_pixels = 1000)
{
    Decoded d;
    FILE* file = std::fopen(path.c_str(), "rb");
    // Aborting keeps a fixture that cannot be opened from passing for a refusal by the reader.
    if (!file) std::abort();
    unsigned char head[8];
    // The buffer limits peeked to 8. The file stays positioned after those bytes, and the reader
    // is told the same count, so the two must agree.
    if (std::fread(head, 1, std::size_t(peeked), file) != std::size_t(peeked)) std::abort();
    d.error = read_png_grid(file, peeked, max_pixels, d.grid);
    std::fclose(file);
    return d;
}

}  // namespace

TEST(PngGrid, GreyLevelsComeBackAsWritten)
{
    struct Case {
        const char* what;
        Tile tile;
        // Two to the power of the bit depth, less one: 15 for 4 bits, 3 for 2 bits.
        int max_level;
    };
    const Case cases[] = {
        {"16 bit",
         {3, 2, 16, PNG_COLOR_TYPE_GRAY, false, {0, 1, 65535, 256, 0x1234, 65534}},
         65535},
        {"8 bit, interlaced",
         {5, 4, 8, PNG_COLOR_TYPE_GRAY, true, {0,  1,  2,  3,  4,  10,  20,  30,  40, 50,
                                               99, 98, 97, 96, 95, 255, 128, 127, 64, 32}},
         255},
        {"4 bit: levels kept, not scaled",
         {3, 2, 4, PNG_COLOR_TYPE_GRAY, false, {0, 15, 7, 8, 1, 14}},
         15},
        // Rows that end inside a byte: 9 and 5 samples.
        {"1 bit",
         {9,
          2,
          1,
          PNG_COLOR_TYPE_GRAY,
          false,
          {1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0}},
         1},
        {"2 bit, interlaced",
         {5, 3, 2, PNG_COLOR_TYPE_GRAY, true, {0, 1, 2, 3, 3, 2, 0, 0, 1, 3, 1, 1, 2, 0, 2}},
         3},
    };
    for (const Case& c : cases) {
        const std::string path = write_tile("levels.png", c.tile);
        for (const int peeked : {0, 8}) {
            const Decoded d = decode(path, peeked);
            EXPECT_EQ(d.error, "") << c.what;
            EXPECT_EQ(d.grid.width, c.tile.width) << c.what;
            EXPECT_EQ(d.grid.height, c.tile.height) << c.what;
            EXPECT_EQ(d.grid.max_level, c.max_level) << c.what;
            // Comparing whole vectors also catches padding read as samples: a row of 9 one-bit
            // samples leaves 7 unused bits in its second byte.
            EXPECT_EQ(d.grid.levels, c.tile.samples) << c.what << ", " << peeked << " bytes peeked";
        }
    }
}

TEST(PngGrid, PicturesThatAreNoGreyTileSayWhy)
{
    // 2 x 2 pixels of 3 channels take 12 samples; the grey and alpha tile below takes 8.
    const std::string rgb =
        write_tile("rgb.png", {2, 2, 8, PNG_COLOR_TYPE_RGB, false, std::vector<std::uint16_t>(12)});
    const std::string grey_alpha =
        write_tile("grey_alpha.png",
                   {2, 2, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, std::vector<std::uint16_t>(8)});
    const std::string grey =
        write_tile("grey.png", {3, 2, 16, PNG_COLOR_TYPE_GRAY, false, {1, 2, 3, 4, 5, 6}});

    // The same picture cut short: after the signature, inside the header, after it, inside
    // the data, before the last chunk, a byte short; and a text file.
    std::vector<char> whole(4096);
    {
        FILE* in = std::fopen(grey.c_str(), "rb");
        // Shrinks the buffer to the bytes read, since the cuts near the end count back from its
        // size.
        whole.resize(std::fread(whole.data(), 1, whole.size(), in));
        std::fclose(in);
    }
    const auto cut = [&](std::size_t bytes) {
        std::string path = scratch_dir() + "/cut-" + std::to_string(bytes) + ".png";
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(whole.data(), 1, bytes, out);
        std::fclose(out);
        return path;
    };
    // The header chunk is 25 bytes after the signature: length 4, type 4, data 13, checksum 4. The
    // closing chunk has no data, hence 12.
    constexpr std::size_t signature = 8, header_end = 33, last_chunk = 12;  // bytes
    const std::string truncated = cut(60);
    // Named as a PNG, so only its contents can give it away.
    const std::string text = scratch_dir() + "/text.png";
    {
        FILE* out = std::fopen(text.c_str(), "wb");
        std::fputs("1,2\n3,4\n", out);
        std::fclose(out);
    }

    struct Case {
        std::string path;
        std::int64_t max_pixels;
        const char* error;  // nullptr: any reason
    };
    const Case cases[] = {
        {rgb, 1000, "the picture is RGB colour, not greyscale"},
        {grey_alpha, 1000, "the picture is grey with alpha, not greyscale"},
        {grey, 5, "3 x 2 pixels, more than 5"},
        {truncated, 1000, "the PNG ends early (truncated)"},
        {cut(signature), 1000, "the PNG ends early (truncated)"},
        {cut(signature + 10), 1000, "the PNG ends early (truncated)"},
        {cut(header_end), 1000, "the PNG ends early (truncated)"},
        {cut(header_end + 9), 1000, "the PNG ends early (truncated)"},
        {cut(whole.size() - last_chunk), 1000, "the PNG ends early (truncated)"},
        {cut(whole.size() - 1), 1000, "the PNG ends early (truncated)"},
        {text, 1000, "Not a PNG file"},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(c.path, 0, c.max_pixels);
        if (c.error) EXPECT_EQ(d.error, c.error) << c.path;
        else EXPECT_NE(d.error, "") << c.path;
        // Holds even where the cut drops only the closing chunk and all the pixel data is present.
        EXPECT_TRUE(d.grid.levels.empty()) << c.path;
    }
}

TEST(PngGrid, LevelsBecomeHeightsOverTheZRange)
{
    const data::Grid grid = data::grid_from_levels(2, 2, {0, 65535, 1, 32768}, 65535, -100, 2000);
    EXPECT_EQ(grid.rows, 2);
    EXPECT_EQ(grid.columns, 2);
    // Level 32768 gives -100 + 2100 * 32768 / 65535, about 950.016. The sum is done in double and
    // rounded to float once, because the comparison below is exact.
    const std::vector<float> expected = {-100.0f, 2000.0f, float(-100 + 2100.0 * 1 / 65535),
                                         float(-100 + 2100.0 * 32768 / 65535)};
    EXPECT_EQ(grid.values, expected);
}
