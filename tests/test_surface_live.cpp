// The view found by hand: turned, raised and zoomed from the start, and the command line that
// draws it again reading back to the very same options.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "programs/surface/check.h"
#include "programs/surface/command_line.h"
#include "programs/surface/live.h"
#include "programs/surface/options.h"
#include "programs/surface/picture.h"
#include "tests/command_words.h"
#include "view/view.h"

namespace {

// Checks that a view found by hand turns into drawing options, and that those options print as a
// command line which reads back to equal settings. The round trip parses a starting command line,
// puts a hand-found view and scale into the options, prints them with redraw_command, splits the
// line into words and parses it again. The other tests give hand_options a start and a HandView,
// then measure the direction it returns by azimuth, elevation and length in degrees, or project
// the axes through the shared view_state and compare pixels.
constexpr double degrees_per_radian = 180.0 / 3.14159265358979323846;

// The words begin with the program name, as argv does. The view and scale replace whatever the
// words set, so a case needs no --view or --scale of its own.
struct RoundTrip {
    std::vector<std::string> words;  // the starting command line
    Vec3 view;                       // the view found by hand
    std::optional<float> scale;      // the scale then; none: fitted
};

TEST(RedrawCommand, ReadsBackToTheSameOptions)
{
    // The next float above 2.5, about 2.4e-7 higher. Printed with six digits it would read back as
    // plain 2.5 and the comparison would fail.
    const float odd = std::nextafter(2.5f, 3.0f);  // needs all nine digits
    // Spaces, quotes, a backslash, an empty label and an expression with a leading minus are here
    // because each can be lost or misread between printing and parsing.
    const RoundTrip cases[] = {
        {{"surface", "x*y"}, {3.0f, 1.0f, 0.5f}, std::nullopt},
        {{"surface", "x*y"}, {2.52641106f, 1.66807306f, 1.04152763f}, 74.2193527f},
        {{"surface", "--", "-x^2"}, {odd, -odd, 1e-7f}, 1e-3f},  // an expression like an option
        {{"surface", "-y", "-2:3", "sin(x)"}, {-3.0f, 0.25f, -0.5f}, 61.0f},    // its own step
        {{"surface", "-y", "-2:3", "-s", "0.01", "sin(x)"}, {1, 2, 3}, 60.0f},  // 0.01 given
        {{"surface", "-x", "0.1:7.25", "-n", "37", "--eye=12345.5", "--plane=1999.25",
          "--z-scale=0.3", "--top=height", "--under=lightmagenta", "--axes", "--size=800x600", "-o",
          "/tmp/not-kept.png", "log(x)*y"},
         {0.2f, -3.0f, 1.0f},
         std::nullopt},
        {{"surface", "--data=my grid.csv", "--top=height"}, {-1.0f, 2.0f, 0.5f}, std::nullopt},
        {{"surface", "--data=tile.png", "--z-range=-3:250.5", "-n", "12"},
         {1.0f, -2.0f, 0.75f},
         20.0f},
        {{"surface", "--look=classic", "--top=#0a0B0c", "--under=height", "--colormap=Plasma",
          "--antialias=on", "x"},
         {3.0f, 1.0f, 0.5f},
         std::nullopt},
        {{"surface", "--top=yellow", "--under=0", "sqrt(abs(x)) + min(x, y)"},
         {0.0f, 0.0f, 1.0f},
         1234.5f},
        {{"surface", "--join=points", "--z-scale=0.5", "--z-offset=-3.25", "--clip=-2:7.5",
          "--box=off", "--background=white", "--format=svg", "x+y"},
         {1.0f, 2.0f, 0.5f},
         std::nullopt},
        {{"surface", "--mesh", "--x-label=it's x", "--y-label=", "--z-label=h (m)",
          "--title=sin x \\ 'cos' y", "--under=height", "sin(x)*cos(y)"},
         {-2.0f, 1.5f, 1.2f},
         30.0f},
        // The style and the light: as given, --join and --mesh printed as the style.
        {{"surface", "--style=filled+mesh", "--light=-0.5,2,1e-3", "x*y"},
         {3.0f, 1.0f, 0.5f},
         std::nullopt},
        {{"surface", "--light=off", "--join=lines", "x*y"}, {3.0f, 1.0f, 0.5f}, std::nullopt},
        {{"surface", "--look=classic", "--style=filled", "x*y"}, {1.0f, 1.0f, 1.0f}, 40.0f},
        {{"surface", "--data=pts.txt", "--data-format=columns", "--band=elevation"},
         {3.0f, 1.0f, 0.5f},
         std::nullopt},
        // The eye and plane as drawn: the default following the rectangle, or either given.
        {{"surface", "-x", "0:0.05", "-y", "0:0.05", "x*y"}, {3.0f, 1.0f, 0.5f}, std::nullopt},
        {{"surface", "-x", "0:0.05", "-y", "0:0.05", "--eye=10000", "--plane=100", "x*y"},
         {3.0f, 1.0f, 0.5f},
         std::nullopt},
        {{"surface", "--eye=20000", "--plane=2000", "x*y"}, {3.0f, 1.0f, 0.5f}, std::nullopt},
        {{"surface", "--eye=20000", "x*y"}, {3.0f, 1.0f, 0.5f}, std::nullopt},
        {{"surface", "-x", "0:1000", "-y", "0:1000", "--plane=1e5", "x*y"},
         {3.0f, 1.0f, 0.5f},
         std::nullopt},
    };
    for (const RoundTrip& c : cases) {
        const ParsedCommandLine start = parse_words(c.words);
        // An ASSERT leaves the whole test, so a refused case stops those after it; without it the
        // options compared below would mean nothing.
        ASSERT_EQ(start.request, Request::draw) << start.message;
        Options want = start.options;
        // Applied here and again to the options read back, so both sides are compared with the eye
        // and plane settled in the same way.
        apply_eye_default(want);  // as the program draws it
        want.view = c.view;
        want.scale = c.scale;
        // The picture's file is no part of the settings to redraw. Emptied, it equals the default
        // that a line without -o reads back to.
        want.output.clear();
        const std::string line = redraw_command(want);
        const std::vector<std::string> words = shell_words(line);
        // Guards the words[0] just below.
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words[0], "surface") << line;
        ParsedCommandLine again = parse_words(words);
        ASSERT_EQ(again.request, Request::draw) << line << ": " << again.message;
        apply_eye_default(again.options);
        // On failure both lines are printed, so the setting that changed on the way can be found
        // by comparing them.
        EXPECT_TRUE(same_settings(again.options, want))
            << "printed:           " << line
            << "\nread back, printed: " << redraw_command(again.options);
    }
}

// Exact text, so the order of the options is fixed too: view, scale, then the quoted expression.
// The view is printed even at its default of 3,1,0.5, while untouched ranges, curves and colours
// stay out.
TEST(RedrawCommand, TheViewAlwaysTheScaleWhenSetTheDefaultsNever)
{
    Options o;
    o.expression = "x*y";
    o.scale = 65.0f;
    EXPECT_EQ(redraw_command(o), "surface --view=3,1,0.5 --scale=65 'x*y'");
    o.scale.reset();
    // Nine significant digits tell any two floats apart: 2.93f is really about 2.93000007, while
    // 0.5 is exact and stays short. With the scale reset, no --scale appears.
    o.view = {2.93f, 1.27f, 0.5f};
    EXPECT_EQ(redraw_command(o), "surface --view=2.93000007,1.26999998,0.5 'x*y'");
}

TEST(ShellQuoted, OneWordForTheShell)
{
    // Plain words stay bare. Single quotes keep the shell from expanding * or $HOME, and an empty
    // text needs '' or the word would vanish. A quote cannot stand inside single quotes, so it's
    // becomes 'it', then \', then 's'.
    const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"x", "x"},
        {"0.25", "0.25"},
        {"x*y", "'x*y'"},
        {"sin(x) + y", "'sin(x) + y'"},
        {"it's", "'it'\\''s'"},
        {"", "''"},
        {"$HOME", "'$HOME'"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell_quoted(c.text), c.quoted) << c.text;
}

// Azimuth and elevation of a direction, degrees.
double azimuth(Vec3 v)
{
    // The result lies between -180 and 180, so the difference of two azimuths can be a full turn
    // out; the test below folds it. The direction (3, 1) gives about 18.43.
    return std::atan2(double(v.y), double(v.x)) * degrees_per_radian;
}

// Measures z against the horizontal length, which is never negative, so the result stays between
// -90 and 90. For (3, 1, 0.5) that is 0.5 over 3.162, about 8.98 degrees.
double elevation(Vec3 v)
{
    return std::atan2(double(v.z), std::hypot(double(v.x), double(v.y))) * degrees_per_radian;
}

double length(Vec3 v)
{
    // The cast on the first factor makes each product a double, so float rounding does not blur
    // the comparison of lengths.
    return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

// The turn is judged relative to the start's own azimuth, but the elevation as an absolute angle,
// because the limits of 89 and -89 are absolute.
struct Turn {
    Vec3 start;
    double turn, raise;
    double expected_turn;       // degrees about z from the start's azimuth
    double expected_elevation;  // degrees
};

TEST(HandOptions, TurnsAboutZAndRaisesWithinTheLimits)
{
    const double e0 = elevation({3.0f, 1.0f, 0.5f});
    // The start is at about 8.98 degrees, so raising by 100 would reach 109 and is held at 89. The
    // last two start at about 89.43, already past the limit: raising leaves them there, and
    // lowering by 5 counts from 89.43, not from 89.
    const Turn cases[] = {
        {{3.0f, 1.0f, 0.5f}, 15.0, 10.0, 15.0, e0 + 10.0},  // Right x3, Up x2
        {{3.0f, 1.0f, 0.5f}, -1.0, -1.0, -1.0, e0 - 1.0},   // Shift Left, Shift Down
        {{3.0f, 1.0f, 0.5f}, 0.0, 100.0, 0.0, 89.0},        // raised no higher than 89
        {{3.0f, 1.0f, 0.5f}, 0.0, -200.0, 0.0, -89.0},      // lowered no lower than -89
        {{-1.0f, 3.0f, -0.5f}, 200.0, 5.0, 200.0 - 360.0, elevation({-1, 3, -0.5f}) + 5.0},
        {{0.01f, 0.0f, 1.0f}, 5.0, 5.0, 5.0, elevation({0.01f, 0, 1})},  // above 89 stays
        {{0.01f, 0.0f, 1.0f}, 0.0, -5.0, 0.0, elevation({0.01f, 0, 1}) - 5.0},
    };
    for (const Turn& c : cases) {
        Options start;
        start.view = c.start;
        HandView hand;
        hand.turn = c.turn;
        hand.raise = c.raise;
        const Vec3 got = hand_options(start, hand, std::nullopt).view;
        double turned = azimuth(got) - azimuth(c.start);
        // Folds the difference into half a turn either way. A start at 108.43 turned by 200 lands
        // at -51.57, a difference of -160, which is the 200 - 360 expected.
        if (turned > 180.0) turned -= 360.0;
        if (turned < -180.0) turned += 360.0;
        double expected_turn = c.expected_turn;
        if (expected_turn < -180.0) expected_turn += 360.0;
        EXPECT_NEAR(turned, expected_turn, 1e-4)
            << "from " << c.start.x << "," << c.start.y << "," << c.start.z;
        EXPECT_NEAR(elevation(got), c.expected_elevation, 1e-4) << "turn " << c.turn;
        // Turning and raising change only the direction. The tolerance is relative, since the
        // rounding error grows with the length.
        EXPECT_NEAR(length(got), length(c.start), 1e-5 * length(c.start));
    }
}

TEST(HandOptions, TheStartingViewStaysBitForBitAndZoomMultiplies)
{
    Options start;
    // Values with no exact binary form: going through angles and back could change their last
    // bits.
    start.view = {2.93f, 1.27f, 0.5f};
    start.scale = 60.0f;
    HandView hand;
    hand.turn = 5.0;
    // 5 - 5 is exactly zero, so the hand has made no net turn and the exact comparisons below must
    // hold.
    hand.turn -= 5.0;  // back where it began
    const Options same = hand_options(start, hand, std::nullopt);
    EXPECT_EQ(same.view.x, start.view.x);
    EXPECT_EQ(same.view.y, start.view.y);
    EXPECT_EQ(same.view.z, start.view.z);
    EXPECT_EQ(same.scale, 60.0f);

    hand.zoom = 2;
    // Each zoom step multiplies the scale by 1.25: 60 * 1.25 * 1.25 = 93.75, and one step out
    // gives 60 / 1.25 = 48.
    EXPECT_EQ(hand_options(start, hand, std::nullopt).scale, 93.75f);
    hand.zoom = -1;
    EXPECT_EQ(hand_options(start, hand, std::nullopt).scale, 48.0f);

    Options fitted = start;
    fitted.scale.reset();
    // With no zoom a fitted start must stay without a scale. Once zoomed there has to be a number
    // to multiply, and it comes from the third argument: 50 * 1.25 = 62.5.
    hand.zoom = 0;
    EXPECT_FALSE(hand_options(fitted, hand, std::nullopt).scale) << "still fitting";
    hand.zoom = 1;
    EXPECT_EQ(hand_options(fitted, hand, 50.0f).scale, 62.5f) << "from the scale it had";
}

}  // namespace

namespace {

// Where the ends of +x and +y land from a view, scale 60 about (319, 239).
std::pair<Pixel, Pixel> axis_ends(const Options& o)
{
    set_view(o);
    // Set after set_view, so both pictures share one scale and centre and only the direction
    // differs. view_state is global, so the pixels are taken before the next call changes it.
    view_state.scale = 60.0f;
    view_state.centre_x = 319.0f;
    view_state.centre_y = 239.0f;
    return {project_to_pixel(5, 0, 0), project_to_pixel(0, 5, 0)};
}

}  // namespace

// Lowered or turned by a degree from straight above or below, the picture moves by a pixel or
// two: +x stays to the right, +y up (above) or down (below).
TEST(HandOptions, LeavingStraightAboveOrBelowStartsFromItsPicture)
{
    struct Case {
        Vec3 start;
        HandView hand;
    };
    // Straight up or down has no azimuth of its own, so the first step away must choose one that
    // matches the picture already shown. The -2 also tries a length other than one.
    const Case cases[] = {
        {{0, 0, 1}, {.raise = -1.0}},
        {{0, 0, 1}, {.turn = 1.0, .raise = -1.0}},
        {{0, 0, -2}, {.raise = 1.0}},
        {{0, 0, -2}, {.turn = -1.0, .raise = 1.0}},
    };
    for (const Case& c : cases) {
        Options start;
        start.view = c.start;
        const auto [x_before, y_before] = axis_ends(start);
        const auto [x_after, y_after] = axis_ends(hand_options(start, c.hand, std::nullopt));
        const std::string what = "from z " + std::to_string(c.start.z) + ", turned " +
                                 std::to_string(c.hand.turn) + ", raised " +
                                 std::to_string(c.hand.raise);
        for (const auto& [before, after] : {std::pair{x_before, x_after}, {y_before, y_after}}) {
            // A wrong choice of azimuth would swing the axis ends around the centre, far beyond
            // six pixels.
            EXPECT_LE(std::abs(before.column - after.column), 6) << what;
            EXPECT_LE(std::abs(before.row - after.row), 6) << what;
        }
        EXPECT_GT(x_before.column, 319) << what << ": +x not to the right";
        // Rows count downwards, so a row below 239 is higher in the picture. Both sides are
        // booleans: +y must point up exactly when the start looks from above.
        EXPECT_EQ(y_before.row<239, c.start.z> 0) << what << ": +y not up from above";
    }
}

// `a` turns off what the start shows, the box or the axes, and turns the box on where the
// start shows neither.
TEST(HandOptions, KeyATogglesTheBoxOrTheAxes)
{
    struct Case {
        bool start_box, start_axes, shown;  // shown: hand_.axes after the presses
        bool box, axes;                     // what is drawn
    };
    // Read in pairs, shown and then hidden: a start with the box or the axes keeps its own or
    // loses it, and a start with neither gains the box, never the axes.
    const Case cases[] = {
        {true, false, true, true, false},  {true, false, false, false, false},
        {false, true, true, false, true},  {false, true, false, false, false},
        {false, false, true, true, false}, {false, false, false, false, false},
    };
    for (const Case& c : cases) {
        Options start;
        start.box = c.start_box;
        start.axes = c.start_axes;
        const Options got = hand_options(start, HandView{.axes = c.shown}, std::nullopt);
        EXPECT_EQ(got.box, c.box) << "box " << c.start_box << ", axes " << c.start_axes
                                  << ", shown " << c.shown;
        EXPECT_EQ(got.axes, c.axes)
            << "box " << c.start_box << ", axes " << c.start_axes << ", shown " << c.shown;
    }
}
