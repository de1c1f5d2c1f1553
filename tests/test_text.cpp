// Text: glyphs pixel for pixel, the advance, clipping at the edges, Latin-1 and the placeholder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawn_pixels.h"
#include "gfx/graphics.h"
#include "support.h"

namespace {

constexpr int text_colour = 11;  // not the default white, so the current colour must be used

// What the font's 'F' and its placeholder look like; asymmetric both ways, ink in column 0.
const char* const letter_f[] = {
    "XXXXXX..", "XX......", "XX......", "XXXXX...", "XX......", "XX......", "XX......", "........",
};
const char* const hollow_box[] = {
    "XXXXXXX.", "X.....X.", "X.....X.", "X.....X.", "X.....X.", "X.....X.", "XXXXXXX.", "........",
};

// Adds the ink of `art` with its top-left corner at (x, y), where it lies on the screen.
void add_art(PixelMap& pixels, const char* const* art, int x, int y)
{
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const int px = x + c;
            const int py = y + r;
            if (art[r][c] == 'X' && px >= 0 && px < default_screen_width && py >= 0 &&
                py < default_screen_height)
                pixels[{px, py}] = text_colour;
        }
}

struct Placed {
    const char* const* art;
    int x, y;
};

PixelMap expected_from(std::initializer_list<Placed> glyphs)
{
    PixelMap pixels;
    for (const Placed& g : glyphs) add_art(pixels, g.art, g.x, g.y);
    return pixels;
}

class Text : public ::testing::Test {
protected:
    void SetUp() override
    {
        open_test_screen();
        setcolor(text_colour);
    }
};

TEST_F(Text, DrawsGlyphsAtTheirPlaceClippedAndNeverWrapped)
{
    struct Case {
        const char* what;
        int x, y;
        std::string text;
        PixelMap expected;
    };
    const Case cases[] = {
        {"one glyph", 10, 20, "F", expected_from({{letter_f, 10, 20}})},
        {"advance of 8", 3, 5, "FF", expected_from({{letter_f, 3, 5}, {letter_f, 11, 5}})},
        {"a space draws nothing", 3, 5, "F F",
         expected_from({{letter_f, 3, 5}, {letter_f, 19, 5}})},
        {"empty text", 3, 5, "", {}},
        {"right and bottom edges", 636, 476, "FF", expected_from({{letter_f, 636, 476}})},
        {"left and top edges", -3, -2, "F", expected_from({{letter_f, -3, -2}})},
        {"starting far to the left", -8 * 1000 + 1, 0, std::string(1001, 'F'),
         expected_from({{letter_f, -7, 0}, {letter_f, 1, 0}})},
        {"below the screen", 0, 480, "F", {}},
        {"far right", 2147483647 - 4, 0, "FF", {}},
        {"code 31", 0, 0, "\x1f", expected_from({{hollow_box, 0, 0}})},
        {"code 127", 0, 0, "\x7f", expected_from({{hollow_box, 0, 0}})},
        {"codes 128 and 159", 0, 0, "\x80\x9f",
         expected_from({{hollow_box, 0, 0}, {hollow_box, 8, 0}})},
        {"placeholder between letters", 0, 0, "F\tF",
         expected_from({{letter_f, 0, 0}, {hollow_box, 8, 0}, {letter_f, 16, 0}})},
    };
    for (const Case& c : cases) {
        layer.framebuffer.clear();
        outtextxy(c.x, c.y, c.text.c_str());
        const PixelMap got = drawn_pixels();
        EXPECT_TRUE(got == c.expected)
            << c.what << ": outtextxy(" << c.x << ", " << c.y << ", \"" << c.text.substr(0, 8)
            << "\")" << describe_difference(c.expected, got);
    }
}

// Latin-1 characters drawn as the placeholder: signs no label of a plot needs.
bool latin1_without_glyph(int code)
{
    for (const int c : {0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa9, 0xae, 0xb6, 0xbc, 0xbd, 0xbe})
        if (code == c) return true;
    return false;
}

PixelMap drawn_alone(int code)
{
    layer.framebuffer.clear();
    const char text[] = {char(code), '\0'};
    outtextxy(0, 0, text);
    return drawn_pixels();
}

// Every printable ASCII character and every Latin-1 letter and sign a label needs has a glyph
// of its own, unlike the placeholder and unlike the others.
TEST_F(Text, EveryPrintableCharacterHasItsOwnGlyph)
{
    const PixelMap placeholder = expected_from({{hollow_box, 0, 0}});
    std::map<PixelMap, int> seen;
    std::vector<int> codes;
    for (int code = 33; code <= 126; ++code) codes.push_back(code);
    for (int code = 0xa1; code <= 0xff; ++code)
        if (code != 0xad && !latin1_without_glyph(code)) codes.push_back(code);
    for (const int code : codes) {
        const PixelMap got = drawn_alone(code);
        EXPECT_FALSE(got.empty()) << "code " << code << " draws nothing";
        EXPECT_TRUE(got != placeholder) << "code " << code << " is the placeholder";
        const auto [where, fresh] = seen.emplace(got, code);
        EXPECT_TRUE(fresh) << "code " << code << " looks like code " << where->second;
    }
}

// The no-break space and the soft hyphen look like the space and the hyphen; the Latin-1 signs
// left out are the placeholder.
TEST_F(Text, LatinOneLookalikesAndSignsLeftOut)
{
    const PixelMap placeholder = expected_from({{hollow_box, 0, 0}});
    EXPECT_TRUE(drawn_alone(0xa0).empty());
    EXPECT_TRUE(drawn_alone(0xad) == drawn_alone('-'));
    for (int code = 0xa0; code <= 0xff; ++code)
        if (latin1_without_glyph(code)) {
            EXPECT_TRUE(drawn_alone(code) == placeholder) << "code " << code;
        }
}

}  // namespace
