// The axes: where their lines run, the colours of lines and labels; points in the current colour.
#include <gtest/gtest.h>

#include <cstring>

#include "drawn_pixels.h"
#include "gfx/graphics.h"
#include "support.h"
#include "view/view.h"

namespace {

constexpr int axis_colour = 14;     // yellow
constexpr int label_colour = 9;     // light blue, current before draw_axes
constexpr int default_colour = 15;  // white, current after initgraph
constexpr int axis_length = 5;      // world units

// Where the view below puts the origin and the ends of the three axes of axis_length.
constexpr int origin_x = 318, origin_y = 239;
constexpr int x_end_x = 243, x_end_y = 274;
constexpr int y_end_x = 546, y_end_y = 250;
constexpr int z_end_x = 318, z_end_y = 1;

// The eggcrate view: from (3, 1, 0.5), 60 pixels a unit, centred on the screen.
void set_view()
{
    view_state = ViewState{};
    view_state.view_dir = {3.0f, 1.0f, 0.5f};
    view_state.scale = 60.0f;
    view_state.centre_x = 319.0f;
    view_state.centre_y = 239.0f;
    setup_view();
}

class Axes : public ::testing::Test {
protected:
    void SetUp() override
    {
        open_test_screen();
        set_view();
    }
};

// The picture built from the layer's own line and outtextxy at the expected pixels.
PixelMap picture_of(int label, int ax, int ay, int bx, int by, int cx, int cy)
{
    layer.framebuffer.clear();
    setcolor(axis_colour);
    line(origin_x, origin_y, ax, ay);
    line(origin_x, origin_y, bx, by);
    line(origin_x, origin_y, cx, cy);
    setcolor(label);
    outtextxy(ax, ay, "x");
    outtextxy(bx, by, "y");
    outtextxy(cx, cy, "z");
    return drawn_pixels();
}

TEST_F(Axes, LinesRunFromTheOriginToTheProjectedEndsAndLabelsLieOnTop)
{
    setcolor(label_colour);
    draw_axes(axis_length, axis_colour);
    const PixelMap got = drawn_pixels();

    struct Point {
        const char* what;
        int x, y;
    };
    const Point points[] = {{"origin", origin_x, origin_y},
                            {"x end", x_end_x, x_end_y},
                            {"y end", y_end_x, y_end_y},
                            {"z end", z_end_x, z_end_y}};
    for (const Point& p : points)
        EXPECT_EQ(getpixel(p.x, p.y), axis_colour) << p.what << " at (" << p.x << "," << p.y << ")";

    const PixelMap expected =
        picture_of(label_colour, x_end_x, x_end_y, y_end_x, y_end_y, z_end_x, z_end_y);
    EXPECT_TRUE(got == expected) << describe_difference(expected, got);
}

TEST_F(Axes, LabelsTakeTheColourCurrentBeforeWhichIsRestored)
{
    struct Case {
        const char* what;
        int before;  // -1: as initgraph left it
        int label;
    };
    const Case cases[] = {{"after setcolor", label_colour, label_colour},
                          {"right after initgraph", -1, default_colour}};
    for (const Case& c : cases) {
        open_test_screen();
        if (c.before >= 0) setcolor(c.before);
        draw_axes(axis_length, axis_colour);
        EXPECT_EQ(getcolor(), c.label) << c.what;
        // Row 2 of "x", "y" and "z" starts with ink in column 0.
        EXPECT_EQ(getpixel(x_end_x, x_end_y + 2), c.label) << c.what << ": x label";
        EXPECT_EQ(getpixel(y_end_x, y_end_y + 2), c.label) << c.what << ": y label";
        EXPECT_EQ(getpixel(z_end_x, z_end_y + 2), c.label) << c.what << ": z label";
    }
}

TEST_F(Axes, LengthZeroDrawsOnePointAndAllLabelsAtTheOrigin)
{
    setcolor(label_colour);
    draw_axes(0, axis_colour);
    const PixelMap got = drawn_pixels();
    const PixelMap expected =
        picture_of(label_colour, origin_x, origin_y, origin_x, origin_y, origin_x, origin_y);
    EXPECT_EQ(getpixel(origin_x, origin_y), axis_colour);
    EXPECT_TRUE(got == expected) << describe_difference(expected, got);
}

TEST_F(Axes, PlotPointCurrentUsesTheCurrentColour)
{
    struct Case {
        float x, y, z;
        int colour;
    };
    const Case cases[] = {{0.0f, 0.0f, 0.0f, 3}, {5.0f, 0.0f, 0.0f, 12}, {1.5f, -2.0f, 0.75f, 1}};
    for (const Case& c : cases) {
        layer.framebuffer.clear();
        plot_point(c.x, c.y, c.z, c.colour);
        const PixelMap expected = drawn_pixels();
        layer.framebuffer.clear();
        setcolor(c.colour);
        plot_point_current(c.x, c.y, c.z);
        const PixelMap got = drawn_pixels();
        EXPECT_EQ(expected.size(), 1u);
        EXPECT_TRUE(got == expected) << "(" << c.x << ", " << c.y << ", " << c.z << ") in "
                                     << c.colour << describe_difference(expected, got);
    }
}

}  // namespace
