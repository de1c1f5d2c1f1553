// The example program: it draws the committed picture, axes and labels included.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {

// Runs the example program with its screen sent to a PNG in the scratch folder, then compares that
// picture pixel by pixel with the one in the docs folder.
const char example[] = "../examples/surface_with_axes";  // from the programs folder

}  // namespace

TEST(Example, PictureMatchesTheCommittedOne)
{
    const std::string out = scratch_dir() + "/example.png";
    const ChildResult run = run_program(example, {"GFX_SCREEN=png:" + out});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");

    const Picture got = read_png(out);
    const Picture want = read_png(docs_dir() + "/example.png");
    ASSERT_TRUE(got.ok) << out;
    ASSERT_TRUE(want.ok) << "no committed picture";
    // The loop indexes both buffers by got's size, so unequal sizes must end the test here.
    ASSERT_EQ(got.rgb.size(), want.rgb.size());
    std::size_t differing = 0;
    std::size_t yellow = 0;
    for (std::size_t i = 0; i < got.rgb.size(); i += 3) {
        if (got.rgb[i] != want.rgb[i] || got.rgb[i + 1] != want.rgb[i + 1] ||
            got.rgb[i + 2] != want.rgb[i + 2])
            ++differing;
        // Equality alone would pass if both pictures had lost their axes; this count would not.
        if (got.rgb[i] == 255 && got.rgb[i + 1] == 255 && got.rgb[i + 2] == 85) ++yellow;
    }
    EXPECT_EQ(differing, 0u) << "pixels differ from " << docs_dir() << "/example.png";
    EXPECT_GT(yellow, 400u) << "the axes are drawn in yellow";
}
