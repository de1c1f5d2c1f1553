// surface's command line read into its options: defaults, every option, where words may go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/surface/colours.h"
#include "programs/surface/option_values.h"
#include "programs/surface/options.h"

namespace {

// Feeds command lines to the parser and checks the request, options or message that come back. The
// parse helper puts the program name first and builds a null-terminated argv over its own copy of
// the words, as main would receive it, so the tests list only what follows the name. Accepted
// lines are checked by a small predicate on the options, and refused ones by the exact text of
// their message. Settings that --look can change are read through functions such as style_of,
// which give the value in force, while the fields show what was given.
ParsedCommandLine parse(std::vector<std::string> words)
{
    // Must come before the pointers are taken: inserting can move the strings and leave earlier
    // pointers dangling.
    words.insert(words.begin(), "surface");
    std::vector<char*> argv;
    // One more than the words, for the closing null pointer.
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return parse_command_line(int(words.size()), argv.data());
}

// The texts one after another (as + would, without GCC's false alarm over long ones).
std::string joined(std::initializer_list<std::string_view> texts)
{
    std::string all;
    for (const std::string_view t : texts) all.append(t);
    return all;
}

// For failure messages only: each word is wrapped in quotes so that its spaces show, but quotes
// inside a word are not escaped, so the line is not meant for a shell.
std::string shown(const std::vector<std::string>& words)
{
    std::string line = "surface";
    for (const std::string& w : words) line += " '" + w + "'";
    return line;
}

}  // namespace

TEST(SurfaceOptions, DefaultsAreEggcratesButTheScale)
{
    // Only the expression is given, since a command line needs something to draw; everything
    // checked below is therefore a default.
    const ParsedCommandLine p = parse({"x*y"});
    ASSERT_EQ(p.request, Request::draw) << p.message;
    const Options& o = p.options;
    EXPECT_EQ(o.expression, "x*y");
    EXPECT_EQ(o.x_range.min, -5.0f);
    EXPECT_EQ(o.x_range.max, 5.0f);
    EXPECT_EQ(o.y_range.min, -5.0f);
    EXPECT_EQ(o.y_range.max, 5.0f);
    EXPECT_EQ(o.view.x, 3.0f);
    EXPECT_EQ(o.view.y, 1.0f);
    EXPECT_EQ(o.view.z, 0.5f);
    EXPECT_EQ(o.eye_distance, 10000.0f);
    EXPECT_EQ(o.plane_distance, 2000.0f);
    EXPECT_EQ(o.curve_count, 100.0f);
    // 10 / 640 is exactly 1/64, so the float can be compared for equality.
    EXPECT_EQ(o.sample_step, 0.015625f) << "10 over 640 pixels: about a pixel a step";
    // Asks for the style in force, not a field, because it depends on the look when no style is
    // given. The two colours below are read the same way.
    EXPECT_EQ(style_of(o), Style::filled) << "--style=filled";
    // An empty scale is how fitting is stored; there is no special number for it.
    EXPECT_FALSE(o.scale) << "fit";
    EXPECT_TRUE(o.z_fit) << "heights fitted";
    EXPECT_FALSE(o.clip) << "nothing clipped unless poles are found";
    EXPECT_EQ(top_colour_of(o), colour_by_height);
    // The given_rgb bit marks a colour spelled out as red, green and blue, keeping it apart from
    // the numbered colours 0 to 15.
    EXPECT_EQ(under_colour_of(o), given_rgb | 0xa0a0a0) << "grey";
    EXPECT_FALSE(o.axes);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.output, "");
}

// Each case sets one thing away from its default; the checker compares that thing only.
TEST(SurfaceOptions, EachOptionSetsItsSetting)
{
    // The words leave out the program name, which parse adds. The predicate is a plain function
    // pointer, which works because the lambdas capture nothing; one that captured would not
    // convert.
    struct Case {
        std::vector<std::string> words;
        bool (*holds)(const Options&);
    };
    // For the step cases: with -y 0:1 the x range is still 10 wide, so the step is 10 / 640 =
    // 0.015625. With a range of 30 and a longer side of 1000 it is 0.03, whichever way round the
    // picture lies. With points only y counts, so 0:1 gives 0.001. Several cases give -y or --size
    // after another option, or the style before the range, so the step has to be worked out once
    // all the words are read.
    const Case cases[] = {
        {{"-x", "-1:2.5", "x"},
         [](const Options& o) {
             // The y range is checked too, to show that -x leaves it alone.
             return o.x_range.min == -1.0f && o.x_range.max == 2.5f && o.y_range.min == -5.0f;
         }},
        {{"--y-range=+0:1e-3", "x"},
         [](const Options& o) {
             // A leading plus and an exponent are both accepted in a range.
             return o.y_range.min == 0.0f && o.y_range.max == 1e-3f && o.x_range.max == 5.0f;
         }},
        // Joined, the wider range over the picture's wider side; points, a thousandth of y's.
        {{"-y", "0:1", "x"}, [](const Options& o) { return o.sample_step == 0.015625f; }},
        {{"-x", "0:30", "--size=200x1000", "x"},
         [](const Options& o) { return o.sample_step == float(30.0 / 1000); }},
        {{"-y", "0:30", "--size=1000x200", "x"},
         [](const Options& o) { return o.sample_step == float(30.0 / 1000); }},
        {{"--join=points", "-y", "0:1", "x"},
         [](const Options& o) { return style_of(o) == Style::points && o.sample_step == 0.001f; }},
        {{"-y", "0:3", "--join=points", "x"},
         [](const Options& o) { return o.sample_step == float(3.0 / 1000); }},
        // --style, and --join and --mesh as its words: the last given wins.
        {{"--join=points", "--join=lines", "x"},
         [](const Options& o) { return style_of(o) == Style::lines; }},
        {{"--join=points", "--mesh", "x"},
         [](const Options& o) { return style_of(o) == Style::mesh; }},
        {{"--mesh", "--join=points", "x"},
         [](const Options& o) { return style_of(o) == Style::points; }},
        {{"--style=filled+mesh", "x"},
         [](const Options& o) { return style_of(o) == Style::filled_mesh; }},
        {{"--mesh", "--style=filled", "x"},
         [](const Options& o) { return style_of(o) == Style::filled; }},
        {{"--look=classic", "x"},
         [](const Options& o) {
             // The classic look changes the style and both colours at once, here to numbered
             // colours without the given_rgb bit. The next case shows that a style given before
             // the look still wins over it.
             return style_of(o) == Style::lines && top_colour_of(o) == 2 &&
                    under_colour_of(o) == 15;
         }},
        {{"--style=filled", "--look=classic", "x"},
         [](const Options& o) { return style_of(o) == Style::filled; }},
        {{"--style=points", "-y", "0:1", "x"},
         [](const Options& o) { return o.sample_step == 0.001f; }},
        {{"--light=off", "x"}, [](const Options& o) { return o.light && !o.light->on; }},
        {{"--light=1,-2,0.5", "x"},
         [](const Options& o) {
             // The light has three states: not given at all, given as off, and given with a
             // direction. That is why the optional is tested before its on flag, and why
             // --light=off must still leave a value in it.
             return o.light && o.light->on && o.light->light == Vec3{1, -2, 0.5f};
         }},
        {{"x"}, [](const Options& o) { return antialias_of(o) && !o.antialias; }},
        {{"--antialias=off", "x"}, [](const Options& o) { return !antialias_of(o); }},
        {{"--antialias=off", "--antialias=on", "x"},
         [](const Options& o) { return antialias_of(o); }},
        {{"--look=classic", "x"}, [](const Options& o) { return !antialias_of(o); }},
        {{"--antialias=on", "--look=classic", "x"},
         [](const Options& o) { return antialias_of(o) && colour_map_of(o) == "bands"; }},
        {{"-s", "0.5", "-y", "0:1", "x"}, [](const Options& o) { return o.sample_step == 0.5f; }},
        {{"-y", "0:1", "--step=0.25", "x"},
         [](const Options& o) { return o.sample_step == 0.25f; }},
        {{"--view=-3,1,-0.5", "x"},
         [](const Options& o) {
             return o.view.x == -3.0f && o.view.y == 1.0f && o.view.z == -0.5f;
         }},
        {{"--eye", "5000", "--plane=100", "x"},
         [](const Options& o) { return o.eye_distance == 5000.0f && o.plane_distance == 100.0f; }},
        {{"-n", "90", "x"}, [](const Options& o) { return o.curve_count == 90.0f; }},
        {{"--curves=16777216", "x"}, [](const Options& o) { return o.curve_count == 16777216.0f; }},
        {{"--scale", "65", "x"}, [](const Options& o) { return o.scale && *o.scale == 65.0f; }},
        {{"--scale=65", "--scale=fit", "x"}, [](const Options& o) { return !o.scale; }},
        {{"--z-scale=-2", "x"},
         [](const Options& o) { return !o.z_fit && o.z_scale == -2.0f && o.z_offset == 0.0f; }},
        {{"--z-scale=3", "--z-scale=fit", "x"}, [](const Options& o) { return o.z_fit; }},
        {{"--z-scale=2", "--z-offset=-1.5", "x"},
         [](const Options& o) { return !o.z_fit && o.z_scale == 2.0f && o.z_offset == -1.5f; }},
        {{"--clip=-3:0.5", "x"},
         [](const Options& o) { return o.clip && o.clip->min == -3.0f && o.clip->max == 0.5f; }},
        {{"--top=height", "x"}, [](const Options& o) { return o.top_colour == colour_by_height; }},
        {{"--top=LightBlue", "--under=brown", "x"},
         [](const Options& o) { return o.top_colour == 9 && o.under_colour == 6; }},
        {{"--top=Height", "x"}, [](const Options& o) { return o.top_colour == colour_by_height; }},
        {{"--top=lightgrey", "--under=DarkGrey", "x"},
         [](const Options& o) { return o.top_colour == 7 && o.under_colour == 8; }},
        {{"--top=grey", "--under=Gray", "x"},
         [](const Options& o) { return o.top_colour == 7 && o.under_colour == 7; }},
        {{"--top=#FF8000", "--under=#00000a", "x"},
         [](const Options& o) {
             // With the bit set, #00000a stays different from the numbered colour 10, though the
             // digits alone have the same value.
             return o.top_colour == (given_rgb | 0xff8000) && o.under_colour == (given_rgb | 0x0a);
         }},
        {{"--colormap=Cividis", "x"},
         [](const Options& o) { return colour_map_of(o) == "cividis" && o.colour_map; }},
        {{"x"}, [](const Options& o) { return colour_map_of(o) == "viridis" && !o.colour_map; }},
        {{"--look=classic", "x"}, [](const Options& o) { return colour_map_of(o) == "bands"; }},
        {{"--colormap=grey", "--look=classic", "x"},
         [](const Options& o) { return colour_map_of(o) == "grey"; }},
        {{"--look=classic", "--look=default", "x"},
         [](const Options& o) { return colour_map_of(o) == "viridis"; }},
        {{"--top=0", "--under=15", "x"},
         [](const Options& o) { return o.top_colour == 0 && o.under_colour == 15; }},
        {{"--under", "WHITE", "--top", "black", "x"},
         [](const Options& o) { return o.top_colour == 0 && o.under_colour == 15; }},
        {{"--axes", "x"}, [](const Options& o) { return o.axes; }},
        {{"--size=3840x2160", "x"},
         [](const Options& o) { return o.width == 3840 && o.height == 2160; }},
        {{"--size=64x48", "x"}, [](const Options& o) { return o.width == 64 && o.height == 48; }},
        {{"-o", "a b.png", "x"}, [](const Options& o) { return o.output == "a b.png"; }},
        {{"--output=Plot.PNG", "x"}, [](const Options& o) { return o.output == "Plot.PNG"; }},
        {{"-o", "-", "x"}, [](const Options& o) { return o.output == "-"; }},
        // Options after the expression; an expression that looks like an option after --.
        {{"x*y", "--axes", "-n", "7"},
         [](const Options& o) { return o.expression == "x*y" && o.axes && o.curve_count == 7.0f; }},
        {{"--", "-x*y"}, [](const Options& o) { return o.expression == "-x*y"; }},
        // A value that starts like an option is still the value.
        {{"-o", "--axes.png", "x"}, [](const Options& o) { return o.output == "--axes.png"; }},
        {{"--output", "--ax.png", "x"},
         [](const Options& o) { return o.output == "--ax.png" && !o.axes; }},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine p = parse(c.words);
        // A refused line ends the test here with the parser's message, as its options would not be
        // worth checking.
        ASSERT_EQ(p.request, Request::draw) << shown(c.words) << ": " << p.message;
        // The failure shows only the words, so each predicate should stay small enough to tell
        // what went wrong.
        EXPECT_TRUE(c.holds(p.options)) << shown(c.words);
    }
}

// The second line has a bad --eye value after --help, and help is still the answer: a mistake
// further along does not hide it.
TEST(SurfaceOptions, HelpAndVersionAreRequests)
{
    EXPECT_EQ(parse({"-h"}).request, Request::help);
    EXPECT_EQ(parse({"--eye=5", "--help", "--eye=abc"}).request, Request::help);
    EXPECT_EQ(parse({"-V"}).request, Request::version);
    EXPECT_EQ(version_text(), "surface 1.0.0\n");
    // Walks the help text one newline at a time, with end set in the condition itself. The length
    // leaves out the newline, so a line may fill exactly 80 columns, and the loop stops when no
    // newline is left.
    for (std::size_t start = 0, end; (end = help_text().find('\n', start)) != std::string::npos;
         start = end + 1)
        EXPECT_LE(end - start, 80u) << help_text().substr(start, end - start);
}

// Options taken together: one refused on one line saying why, or read as the help says
// whatever the order; a word quoted in a message cut to a stated length.
TEST(SurfaceOptions, OptionsTakenTogetherAreReadOrRefusedOnOneLine)
{
    // Long enough that quoting it whole would bury the message. The parentheses matter: they
    // select the constructor taking a count and a character.
    const std::string long_number(std::size_t{128} * 1024, '7');  // 128 KB of one number's digits
    // The single-byte a puts every two-byte character after it at an odd offset. After 79 of them
    // the text is 1 + 79 * 2 = 159 bytes long, and the next would end at byte 161, so a cut made
    // at byte 160 would split it.
    std::string accented = "a";
    for (int i = 0; i < 100; ++i) accented += "\xc3\xa9";  // e acute, two bytes each
    // 80 characters: the a and 79 e's, 159 bytes, never half of one
    const std::string accented_quoted = joined({"'", accented.substr(0, 1 + 79 * 2), "...'"});
    // One table holds both outcomes. An empty fault means the line must be read, and only then
    // does the output count.
    struct Case {
        std::vector<std::string> words;
        std::string fault;  // the message; empty: read, with `output` as the file
        std::string output;
    };
    // Shared by the first two cases. In the second, --z-scale=3 is overridden by the later
    // --z-scale=fit, so the heights are fitted after all and the offset is refused just the same.
    const std::string offset_refused =
        "--z-offset=8 shifts the heights of --z-scale=K: fitted heights (--z-scale=fit, the "
        "default) choose their own shift; give --z-scale=1 to draw z - 8 as it is";
    // The message repeats the offset as given, and even 0 is refused, so what matters is that the
    // option was given, not its size. In the last case the quoted word includes its two dashes,
    // which count towards longest_quoted, leaving room for two digits fewer; for --eye only the
    // value is quoted, so all of the room goes to digits.
    const Case cases[] = {
        // --z-offset takes --z-scale=K, before or after it; fitted heights refuse it.
        {{"--z-offset=8", "x*y"}, offset_refused, ""},
        {{"--z-scale=3", "--z-offset=8", "--z-scale=fit", "x*y"}, offset_refused, ""},
        {{"--z-offset=0", "x*y"},
         "--z-offset=0 shifts the heights of --z-scale=K: fitted heights (--z-scale=fit, the "
         "default) choose their own shift; give --z-scale=1 to draw z - 0 as it is",
         ""},
        {{"--z-offset=8", "--z-scale=2", "x*y"}, "", ""},
        // --format says the kind whatever the name, before or after -o.
        {{"--format=png", "-o", "foo.dat", "x"}, "", "foo.dat"},
        {{"-o", "plot", "--format=svg", "x"}, "", "plot"},
        {{"-o", "foo.dat", "x"},
         "--output: 'foo.dat' is no kind of picture surface writes: give a name ending in .png, "
         ".svg, .pdf, or - for a PNG on standard output",
         ""},
        // A word quoted in a message: at most longest_quoted bytes, cut between characters.
        {{joined({"--eye=", long_number}), "x"},
         joined(
             {"--eye: '", long_number.substr(0, longest_quoted), "...' is not a positive number"}),
         ""},
        {{joined({"--top=", accented}), "x"},
         "--top: " + accented_quoted + " is not a colour: 0-15, one of " + colour_names() +
             ", #rrggbb or height",
         ""},
        {{joined({"--", long_number}), "x"},
         joined({"unknown option '--", long_number.substr(0, longest_quoted - 2),
                 "...' (surface --help lists them)"}),
         ""},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine p = parse(c.words);
        // Any request other than a fault counts as an empty message, so a single comparison serves
        // both kinds of case.
        const std::string got = p.request == Request::fault ? p.message : "";
        // Cut to 200 characters, or a failure would print the whole 128 KB word.
        EXPECT_EQ(got, c.fault) << shown(c.words).substr(0, 200);
        // The file name is compared only where the line was meant to be read; for a refused line
        // the first half is already true.
        EXPECT_TRUE(!c.fault.empty() || p.options.output == c.output) << shown(c.words);
    }
}
