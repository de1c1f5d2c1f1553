// Saving the picture: the next free number, never a file replaced, nothing else left behind.
#include "gfx/save.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "gfx/input.h"
#include "support.h"

namespace {

// Names come back sorted because readdir gives no fixed order, so a test can compare the whole
// list. A folder that cannot be opened gives an empty list.
std::vector<std::string> files_in(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    // Testing d first keeps readdir from being called on the null that a failed opendir returns.
    for (dirent* e; d && (e = readdir(d));)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.emplace_back(e->d_name);  // hidden temporaries too
    if (d) closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as an empty string, so comparing with known text also proves
// the file is there.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test works in a folder named after itself, so files from one test never shift the numbers
// another expects.
class SavePicture : public testing::Test {
protected:
    void SetUp() override
    {
        open_test_screen();
        dir_ = scratch_dir() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
        // mkdir fails if the folder already exists, so leftovers stop the test here, before its
        // body runs.
        ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
        prefix_ = dir_ + "/surface";
    }
    void TearDown() override { closegraph(); }

    std::string dir_, prefix_;
};

TEST_F(SavePicture, TakesTheNextFreeNumberAndReplacesNothing)
{
    putpixel(3, 2, 2);  // green, off the corner: a swapped x and y would show
    set_overlay({"not in the picture"});
    std::string why;
    EXPECT_EQ(save_picture(prefix_, why), prefix_ + "-001.png") << why;
    {
        // The inner scope closes the stream, so the text is on disk before the next save and the
        // later read.
        std::ofstream taken(prefix_ + "-002.png");
        taken << "someone else's";
    }
    EXPECT_EQ(save_picture(prefix_, why), prefix_ + "-003.png") << why;
    EXPECT_EQ(contents(prefix_ + "-002.png"), "someone else's");
    const std::vector<std::string> expected{"surface-001.png", "surface-002.png",
                                            "surface-003.png"};
    EXPECT_EQ(files_in(dir_), expected) << "a temporary left behind";

    const Picture saved = read_png(prefix_ + "-003.png");
    ASSERT_TRUE(saved.ok);
    ASSERT_EQ(saved.width, getmaxx() + 1);
    ASSERT_EQ(saved.height, getmaxy() + 1);
    for (int y = 0; y < saved.height; ++y)
        for (int x = 0; x < saved.width; ++x) {
            // Three bytes per pixel, row by row; the + 1 picks green. With a width of 640, pixel
            // (3, 2) is at (2 * 640 + 3) * 3 + 1 = 3850.
            const unsigned char g = saved.rgb[(std::size_t(y) * saved.width + x) * 3 + 1];
            ASSERT_EQ(g != 0, x == 3 && y == 2) << "pixel " << x << "," << y;
        }
}

TEST_F(SavePicture, VectorPictureTakesItsOwnNumbersAndHoldsWhatIsDrawnAgain)
{
    putpixel(5, 1, 2);  // on the screen only: not drawn again, so not in the document
    {
        std::ofstream taken(prefix_ + "-001.svg");
        taken << "someone else's";
    }
    std::string why;
    const std::string name = save_vector_picture(
        prefix_,
        [] {
            setcolor(4);
            line(1, 2, 7, 2);
        },
        why);
    EXPECT_EQ(name, prefix_ + "-002.svg") << why;
    EXPECT_EQ(contents(prefix_ + "-001.svg"), "someone else's");
    const std::string svg = contents(name);
    // Coordinates are shifted by half a pixel to pixel centres: (1, 2) becomes 1.5 2.5.
    EXPECT_NE(svg.find("<path d=\"M1.5 2.5L7.5 2.5\"/>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("stroke=\"#aa0000\""), std::string::npos) << svg;  // red, 4
    EXPECT_EQ(svg.find("#00aa00"), std::string::npos) << svg;             // no green
    EXPECT_EQ(save_picture(prefix_, why), prefix_ + "-001.png") << why;   // apart from PNGs
}

TEST_F(SavePicture, SaysWhyWhenTheFolderCannotBeWritten)
{
    std::string why;
    // SetUp creates only dir_, so the "missing" folder under it does not exist.
    EXPECT_EQ(save_picture(dir_ + "/missing/surface", why), "");
    EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}

}  // namespace
