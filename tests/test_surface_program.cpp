// Whole runs of surface: help, bad input, the pictures it writes, skipped points, -o.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support.h"

namespace {

using Arguments = std::vector<std::string>;

// True for whatever stat() reaches, a folder or a fifo as much as a regular file, and false for a
// path that cannot be reached at all. The tests use it mostly to prove that a run left nothing
// behind.
bool file_exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Only joins the path and creates nothing. Two calls with the same name mean the same file while
// scratch_dir() returns the same folder, so a test that checks for a missing file needs a name
// nothing has written before.
std::string scratch_file(const std::string& name)
{
    return scratch_dir() + "/" + name;
}

// Labels a failed check with the command line of the run. Each argument is quoted, so an empty one
// still shows as '' and words with spaces stay apart: {"-n", "0", "x"} gives surface '-n' '0' 'x'.
// Quotes inside an argument are not escaped; the text is for reading.
std::string shown(const Arguments& arguments)
{
    std::string line = "surface";
    for (const std::string& a : arguments) line += " '" + a + "'";
    return line;
}

// How many pixels of the picture have the colour (r, g, b).
int pixels_of(const Picture& p, unsigned char r, unsigned char g, unsigned char b)
{
    int n = 0;
    // Steps over whole RGB triples. The test is written as i + 2 < size rather than i < size - 2,
    // because the size is unsigned and an empty picture would wrap round to a huge bound; as it
    // stands, an empty picture counts 0.
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        if (p.rgb[i] == r && p.rgb[i + 1] == g && p.rgb[i + 2] == b) ++n;
    return n;
}

// Both functions are finite everywhere, so their runs report no skipped points: this denominator
// is at least 1, and the eggcrate's lies between 1 and 3, as sin(x)*sin(y) stays within -1 to 1.
const char ripple_expression[] = "8*sin(x*y*y - y*x*x)/(x*x + 1 + y*y)";
const char eggcrate_expression[] = "3*sin(x)*sin(y)/(sin(x)*sin(y) + 2)";

}  // namespace

TEST(SurfaceProgram, HelpAndVersionGoToStandardOutput)
{
    struct Case {
        Arguments arguments;
        std::string starts;  // what standard output begins with
    };
    // The third case puts an expression before --help and an output file in a folder that should
    // not exist after it: help still wins with status 0, so the file name must not be faulted
    // first.
    const Case cases[] = {
        {{"-h"}, "Usage: surface [OPTION]... EXPRESSION\n"},
        {{"--help"}, "Usage: surface [OPTION]... EXPRESSION\n"},
        {{"x*y", "--help", "-o", "/nonexistent/x.png"}, "Usage: surface"},
        {{"-V"}, "surface 1.0.0\n"},
        {{"--version"}, "surface 1.0.0\n"},
    };
    // In these tests run.output is what the program wrote to standard error, and standard output
    // is held apart in run.standard_output. Cutting with substr from position 0 is fine for output
    // shorter than the expected start: it gives a shorter string, which fails the comparison
    // instead of throwing.
    for (const Case& c : cases) {
        const ChildResult run = run_program("surface", {}, c.arguments);
        EXPECT_EQ(run.status, 0) << shown(c.arguments);
        EXPECT_EQ(run.output, "") << shown(c.arguments);
        EXPECT_EQ(run.standard_output.substr(0, c.starts.size()), c.starts) << shown(c.arguments);
    }
    // Each long name is searched with both its dashes, so one option cannot stand in for another:
    // "--scale" is not found inside "--z-scale", where only one dash comes before "scale".
    const ChildResult help = run_program("surface", {}, {"--help"});
    for (const char* option : {"--x-range", "--y-range", "--view", "--eye", "--plane", "--curves",
                               "--step", "--scale", "--z-scale", "--top", "--under", "--axes",
                               "--size", "--output", "--data", "--z-range", "--version"})
        EXPECT_NE(help.standard_output.find(option), std::string::npos) << "help names " << option;
    // The ranges' sides are a rectangle's, as the man page and README call it.
    EXPECT_NE(help.standard_output.find("the rectangle's side along x"), std::string::npos);
    EXPECT_EQ(help.standard_output.find("square"), std::string::npos) << help.standard_output;
}

// Every fault is found before anything is drawn: one line (an expression's report adds the
// text and a caret), status 2, neither the -o file nor GFX_SCREEN's written, at once.
TEST(SurfaceProgram, BadInputGetsOneLineAndStatusTwo)
{
    // The message is compared whole, carets and newlines included, so a change of wording in the
    // program has to be made here too.
    struct Case {
        Arguments arguments;  // -o FILE is added unless the case gives its own
        std::string message;  // all of standard error
    };
    // The names stand in the order of their numbers, from 0 for black to 15 for white; 6 is brown,
    // which is how later cases can write --under=6. Every message about a bad colour repeats this
    // list.
    const std::string colours =
        "0-15, one of black, blue, green, cyan, red, magenta, brown, lightgray, darkgray, "
        "lightblue, lightgreen, lightcyan, lightred, lightmagenta, yellow, white";
    // The size cases sit just outside these bounds, 63 being one below 64 and 2161 one above 2160,
    // or are malformed, such as a lone 640 or a trailing x.
    const std::string size_bounds = "is not WIDTHxHEIGHT from 64x48 to 3840x2160\n";
    // A file that is no regular file, in a folder that takes new files: the picture cannot
    // go there, found with the options, before anything is drawn.
    const std::string fifo = scratch_file("fifo.png");
    // The name ends in .png so that the check of the file's kind lets it through and the check for
    // a regular file is the one that answers. mkfifo fails if the path is already there, so the
    // scratch folder must not hold one from an earlier run.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
    const std::string folder = scratch_file("folder.png");
    // Also named .png, for the same reason: without the ending, the message would be about the
    // kind of picture and not about the folder.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
    // The middle of the messages about too many points; each case puts its estimate before it and
    // the suggested step after it.
    const std::string too_many = " points to sample, more than the limit of 1000000000: give ";
    // Several numbers follow from float arithmetic. Near 5 floats lie about 4.8e-7 apart, so -5 +
    // 1e-07 is -5 again; near 1e8 they lie 8 apart, so adding 1 is lost. 1e39 is above the largest
    // float, about 3.4e38, and (3e38, 0, 3e38) has a length of about 4.2e38. The suggested eye
    // distances are box corners rounded up to three digits: the default rectangle's corner (5, 5)
    // is 7.071 away, giving 7.08, and with heights down to -60 it is sqrt(50 + 3600) = 60.42,
    // giving 60.5.
    const Case cases[] = {
        // The expression.
        {{"sin(x*y))"}, "surface: expression: unexpected ')' at column 9\nsin(x*y))\n        ^\n"},
        {{"x*z"}, "surface: expression: unknown name 'z' at column 3\nx*z\n  ^\n"},
        {{"sin(t)"}, "surface: expression: unknown name 't' at column 5\nsin(t)\n    ^\n"},
        {{"sin(x"}, "surface: expression: missing ')' at column 6\nsin(x\n     ^\n"},
        {{""}, "surface: expression: empty expression at column 1\n\n^\n"},
        {{}, "surface: no expression given (surface --help shows how)\n"},
        {{"x", "y"},
         "surface: one expression expected, got 2 words: 'x' 'y' (put the expression in "
         "quotes)\n"},
        {{"sin", "(", "x", ")", "*", "2"},
         "surface: one expression expected, got 6 words: 'sin' '(' 'x' ')' ... (put the "
         "expression in quotes)\n"},
        {{"--", "-x^2", "-o", "f.png"},
         "surface: one expression expected after --, got 3 words: '-x^2' '-o' 'f.png' "
         "(everything after -- is the expression: options go before --)\n"},
        // Options and their numbers.
        {{"--frob", "x"}, "surface: unknown option '--frob' (surface --help lists them)\n"},
        {{"-q", "x"}, "surface: unknown option '-q' (surface --help lists them)\n"},
        // Only full names: a beginning, even of one option only, is named back in full.
        {{"--s=1", "x"},
         "surface: unknown option '--s=1'; did you mean --step, --style, --scale or --size? "
         "(options "
         "are written in full)\n"},
        {{"--ax", "x"},
         "surface: unknown option '--ax'; did you mean --axes? (options are written in full)\n"},
        {{"--ax=1", "x"},
         "surface: unknown option '--ax=1'; did you mean --axes? (options are written in "
         "full)\n"},
        {{"x", "--z", "2"},
         "surface: unknown option '--z'; did you mean --z-scale, --z-offset, --z-label or "
         "--z-range? (options are written in full)\n"},
        {{"--eye", "20000", "--ey"},
         "surface: unknown option '--ey'; did you mean --eye? (options are written in full)\n"},
        // Misspelt: the nearest names.
        {{"--veiw=1,2,3", "x"}, "surface: unknown option '--veiw=1,2,3'; did you mean --view?\n"},
        {{"--zscale", "2", "x"}, "surface: unknown option '--zscale'; did you mean --z-scale?\n"},
        {{"--xrange=0:1", "x"},
         "surface: unknown option '--xrange=0:1'; did you mean --x-range?\n"},
        {{"--colour=red", "x"},
         "surface: unknown option '--colour=red' (surface --help lists them)\n"},
        {{"--axis", "x"}, "surface: unknown option '--axis'; did you mean --axes?\n"},
        {{"--curve=5", "x"},
         "surface: unknown option '--curve=5'; did you mean --curves? (options are written in "
         "full)\n"},
        {{"--scal=5", "x"},
         "surface: unknown option '--scal=5'; did you mean --scale? (options are written in "
         "full)\n"},
        {{"--axes=1", "x"}, "surface: option --axes takes no value\n"},
        {{"x", "--eye"}, "surface: option --eye needs a value\n"},
        {{"--eye=abc", "x"}, "surface: --eye: 'abc' is not a positive number\n"},
        {{"--eye=10abc", "x"}, "surface: --eye: '10abc' is not a positive number\n"},
        {{"--eye=inf", "x"}, "surface: --eye: 'inf' is not a positive number\n"},
        {{"--plane=nan", "x"}, "surface: --plane: 'nan' is not a positive number\n"},
        {{"--eye=1e39", "x"}, "surface: --eye: '1e39' is not a positive number\n"},
        {{"--z-scale=-inf", "x"},
         "surface: --z-scale: '-inf' is neither a finite number nor 'fit'\n"},
        {{"--plane=10000", "x"},
         "surface: --plane=10000 is not below --eye=10000: the plane lies between the origin "
         "and the eye\n"},
        // Corners of the surface's box (its heights as drawn) at or behind the eye, seen from
        // the view: where the rectangle alone reaches past, an eye beyond every corner of it;
        // where the heights do, an eye beyond every corner of the box (when a float holds
        // it) or the ways to draw them lower or fewer.
        {{"-x", "100000:100010", "--eye=5", "--plane=1", "sin(x)*cos(y)"},
         "surface: the surface reaches past the eye at distance 5 from the origin; the "
         "rectangle alone does: give --eye beyond 7.08\n"},
        {{"-x", "0:1e5", "-y", "0:1e5", "--eye=10000", "sin(x/1e4)*1e4"},
         "surface: the surface reaches past the eye at distance 10000 from the origin; the "
         "rectangle alone does: give --eye beyond 70800\n"},
        {{"--eye=6", "--plane=1", "sin(x)*cos(y)"},
         "surface: the surface reaches past the eye at distance 6 from the origin; the "
         "rectangle alone does: give --eye beyond 7.08\n"},
        {{"--eye=100", "--plane=50", "--z-scale=1000", "sin(x)*cos(y)"},
         "surface: the surface reaches past the eye at distance 100 from the origin; give "
         "--eye beyond 1000, or --z-scale=fit (the default), a smaller --z-scale, or "
         "--clip=MIN:MAX\n"},
        {{"--eye=100", "--plane=50", "--z-scale=-1000", "sin(x)*cos(y)"},
         "surface: the surface reaches past the eye at distance 100 from the origin; give "
         "--eye beyond 1000, or --z-scale=fit (the default), a smaller --z-scale, or "
         "--clip=MIN:MAX\n"},
        {{"--view=0,0,-1", "--eye=50", "--plane=10", "--z-scale=1", "x*x+y*y-60"},
         "surface: the surface reaches past the eye at distance 50 from the origin; give "
         "--eye beyond 60.5, or --z-scale=fit (the default), a smaller --z-scale, or "
         "--clip=MIN:MAX\n"},
        {{"--z-scale=1e38", "x"},
         "surface: the surface reaches past the eye at distance 10000 from the origin; give "
         "--z-scale=fit (the default), a smaller --z-scale, or --clip=MIN:MAX\n"},
        // Ranges.
        {{"-x", "5:-5", "x"}, "surface: --x-range: '5:-5' is not MIN:MAX with MIN below MAX\n"},
        {{"-y", "1:1", "x"}, "surface: --y-range: '1:1' is not MIN:MAX with MIN below MAX\n"},
        {{"-x", "0:inf", "x"},
         "surface: --x-range: '0:inf' is not MIN:MAX of two finite numbers\n"},
        {{"--y-range=1:2:3", "x"},
         "surface: --y-range: '1:2:3' is not MIN:MAX of two finite numbers\n"},
        {{"-x", "5", "x"}, "surface: --x-range: '5' is not MIN:MAX of two finite numbers\n"},
        // Curves and steps, over the ranges about their middles.
        {{"-n", "0", "x"}, "surface: --curves: '0' is not a whole number from 1 to 16777216\n"},
        {{"-n", "2.5", "x"}, "surface: --curves: '2.5' is not a whole number from 1 to 16777216\n"},
        {{"--curves=16777217", "x"},
         "surface: --curves: '16777217' is not a whole number from 1 to 16777216\n"},
        {{"-s", "0", "x"}, "surface: --step: '0' is not a positive number\n"},
        {{"-s", "-0.01", "x"}, "surface: --step: '-0.01' is not a positive number\n"},
        {{"-s", "1e-7", "x"},
         "surface: --step=1e-07 is too small for --y-range=-5:5: -5 + 1e-07 is -5 again, so a "
         "curve would never end\n"},
        // Steps are checked for the family the view draws: from (3, 1, 0.5) curves of
        // constant x, along y; from (1, 3, 0.5) curves of constant y, along x.
        {{"-y", "-1e8:1e8", "-s", "1", "x"},
         "surface: --step=1 is too small for --y-range=-1e+08:1e+08: -1e+08 + 1 is -1e+08 "
         "again, so a curve would never end\n"},
        {{"--view=1,3,0.5", "-x", "0:2e8", "-s", "1", "x"},
         "surface: --step=1 is too small for --x-range=0:2e+08 (-1e+08:1e+08 about its "
         "middle): -1e+08 + 1 is -1e+08 again, so a curve would never end\n"},
        {{"-x", "-1e-40:1e-40", "-n", "16777216", "x"},
         "surface: --curves=16777216 is too many for --x-range=-1e-40:1e-40: the step "
         "between curves does not move -1e-40\n"},
        {{"--view=1,3,0.5", "-y", "4e-40:6e-40", "-s", "0.01", "-n", "16777216", "x"},
         "surface: --curves=16777216 is too many for --y-range=4e-40:6e-40 (-1e-40:1e-40 about "
         "its middle): the step between curves does not move -1e-40\n"},
        {{"--view=1,3,0.5", "-x", "0:1e4", "-s", "0.001", "x"},
         "surface: about 1.02e+09" + too_many + "--step=0.00205 or larger, or fewer --curves\n"},
        {{"-s", "1e-6", "x"},
         "surface: about 1.02e+09" + too_many + "--step=2.05e-06 or larger, or fewer --curves\n"},
        {{"-n", "10000000", "x"},  // 641 points a curve
         "surface: about 6.42e+09" + too_many + "--step=0.205 or larger, or fewer --curves\n"},
        // Sizes, colours, view, scale.
        {{"--size=63x48", "x"}, "surface: --size: '63x48' " + size_bounds},
        {{"--size=3840x2161", "x"}, "surface: --size: '3840x2161' " + size_bounds},
        {{"--size=640", "x"}, "surface: --size: '640' " + size_bounds},
        {{"--size=640x480x", "x"}, "surface: --size: '640x480x' " + size_bounds},
        {{"--top=purple", "x"},
         "surface: --top: 'purple' is not a colour: " + colours + ", #rrggbb or height\n"},
        {{"--top=16", "x"},
         "surface: --top: '16' is not a colour: " + colours + ", #rrggbb or height\n"},
        {{"--top=#12345", "x"},
         "surface: --top: '#12345' is not a colour: " + colours + ", #rrggbb or height\n"},
        {{"--top=#1234567", "x"},
         "surface: --top: '#1234567' is not a colour: " + colours + ", #rrggbb or height\n"},
        {{"--top=#+12345", "x"},
         "surface: --top: '#+12345' is not a colour: " + colours + ", #rrggbb or height\n"},
        {{"--under=#00ffgg", "x"},
         "surface: --under: '#00ffgg' is not a colour: " + colours + ", #rrggbb or height\n"},
        {{"--colormap=jet", "x"},
         "surface: --colormap: 'jet' is not one of viridis, cividis, magma, plasma, inferno, grey, "
         "bands\n"},
        {{"--look=modern", "x"}, "surface: --look: 'modern' is neither default nor classic\n"},
        {{"--under=greyish", "x"},
         "surface: --under: 'greyish' is not a colour: " + colours + ", #rrggbb or height\n"},
        {{"--top=greyish", "x"},
         "surface: --top: 'greyish' is not a colour: " + colours + ", #rrggbb or height\n"},
        {{"--view=0,0,0", "x"},
         "surface: --view: '0,0,0' is no direction: the viewing vector is zero\n"},
        {{"--view=1,2", "x"}, "surface: --view: '1,2' is not X,Y,Z of three finite numbers\n"},
        {{"--view=3e38,0,3e38", "x"},
         "surface: --view: '3e38,0,3e38' is too long a vector: its length is not a float\n"},
        {{"--view=1,2,nan", "x"},
         "surface: --view: '1,2,nan' is not X,Y,Z of three finite numbers\n"},
        {{"--scale=0", "x"}, "surface: --scale: '0' is neither a positive number nor 'fit'\n"},
        {{"--scale=fits", "x"},
         "surface: --scale: 'fits' is neither a positive number nor 'fit'\n"},
        // The output file: its kind follows its name.
        {{"-o", "plot.eps", "x"},
         "surface: --output: 'plot.eps' is no kind of picture surface writes: give a name "
         "ending in .png, .svg, .pdf, or - for a PNG on standard output\n"},
        {{"-o", "plot", "x"},
         "surface: --output: 'plot' is no kind of picture surface writes: give a name ending "
         "in .png, .svg, .pdf, or - for a PNG on standard output\n"},
        {{"-o", ".png", "x"},
         "surface: --output: '.png' is no kind of picture surface writes: give a name ending "
         "in .png, .svg, .pdf, or - for a PNG on standard output\n"},
        {{"--output=plot.svg.eps", "x"},
         "surface: --output: 'plot.svg.eps' is no kind of picture surface writes: give a name "
         "ending in .png, .svg, .pdf, or - for a PNG on standard output\n"},
        {{"-o", "/nonexistent-folder/x.png", "x"},
         "surface: --output: cannot write into the folder '/nonexistent-folder': No such file "
         "or directory\n"},
        {{"-o", "/", "x"},
         "surface: --output: '/' is no kind of picture surface writes: give a name ending in "
         ".png, .svg, .pdf, or - for a PNG on standard output\n"},
        {{"-o", folder, "x"}, "surface: --output: '" + folder + "' is a folder, not a file\n"},
        {{"--output=", "x"}, "surface: --output: '' is no file name\n"},
        {{"-o", fifo, "x"}, "surface: --output: " + fifo + " is not a regular file\n"},
        // An expression that starts with '-' read as options; a power written as **.
        {{"-x^2"},
         "surface: --x-range: '^2' is not MIN:MAX of two finite numbers; '-x^2' is an "
         "expression read as options: put it after -- (surface [OPTION]... -- '-x^2')\n"},
        {{"-sin(x)*y", "--axes"},
         "surface: --step: 'in(x)*y' is not a positive number; '-sin(x)*y' is an expression "
         "read as options: put it after -- (surface [OPTION]... -- '-sin(x)*y')\n"},
        {{"--axes", "-exp(-x*x)"},
         "surface: unknown option '-e' (surface --help lists them); '-exp(-x*x)' is an "
         "expression read as options: put it after -- (surface [OPTION]... -- '-exp(-x*x)')\n"},
        {{"-y", "-1:1", "-x"}, "surface: option --x-range needs a value\n"},  // no expression
        {{"--z-scale", "-2.5", "-n", "0", "x"},
         "surface: --curves: '0' is not a whole number from 1 to 16777216\n"},  // a value
        {{"x**2 + y**2"},
         "surface: expression: unexpected '*' at column 3 (a power is written with ^: x^2, not "
         "x**2)\nx**2 + y**2\n  ^\n"},
        // What the user typed is shown with its control characters escaped.
        {{"x+\x01"}, "surface: expression: unexpected '\\x01' at column 3\nx+\\x01\n  ^\n"},
        {{"-o", "/nonexistent\x1b[2J/x.png", "x"},
         "surface: --output: cannot write into the folder '/nonexistent\\x1b[2J': No such "
         "file or directory\n"},
        {{"-o", "/proc/a\x02.png", "x"},
         "surface: --output: cannot write /proc/a\\x02.png: No such file or directory\n"},
    };
    // Numbers the cases so that each has file names of its own; a file wrongly written by one case
    // then fails that case alone and not the ones after it.
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = scratch_file("bad-" + std::to_string(++n) + ".png");
        const std::string chosen = scratch_file("bad-chosen-" + std::to_string(n) + ".png");
        Arguments arguments = c.arguments;
        bool own_output = false;
        // Looks for -o or anything beginning with --output, wherever it stands. That includes the
        // -o after -- in the case of '-x^2' '-o' 'f.png', where it is a word of the expression,
        // and the case must run exactly as listed.
        for (const std::string& a : arguments)
            own_output = own_output || a == "-o" || a.rfind("--output", 0) == 0;
        // Goes in front, not at the end: after a case such as "x" "--eye" an appended -o would be
        // taken as the value of --eye, and after -- it would become part of the expression. With
        // no arguments at all the run is just -o and the file.
        if (!own_output) arguments.insert(arguments.begin(), {"-o", out});
        // GFX_SCREEN names a second file, so that a program which fell back to the screen setting
        // after a fault would be caught by the file it leaves.
        const ChildResult run = run_program("surface", {"GFX_SCREEN=png:" + chosen}, arguments);
        EXPECT_EQ(run.status, 2) << shown(arguments);
        EXPECT_EQ(run.output, c.message) << shown(arguments);
        EXPECT_EQ(run.standard_output, "") << shown(arguments);
        // Tells something only when -o was added above; a case with its own output never mentions
        // this file, and for those the check on the GFX_SCREEN file is the one that counts.
        EXPECT_FALSE(file_exists(out)) << shown(arguments);
        EXPECT_FALSE(file_exists(chosen)) << shown(arguments);
    }
}

// With standard error a pipe nobody reads, the message is lost but never the status.
TEST(SurfaceProgram, ClosedStandardErrorKeepsTheStatus)
{
    struct Case {
        Arguments arguments;
        int status;
    };
    // Covers both failing statuses: 2 for faults in the expression or the options, and 1 for a
    // function that is finite nowhere, which is only known after sampling.
    const Case cases[] = {
        {{"sin(x*y))"}, 2},
        {{"--eye=abc", "x"}, 2},
        {{"log(-1-x*x)"}, 1},
    };
    // Replaces standard error of the process that runs it, so it has to run in the child and not
    // in the test. A failed pipe ends with 99, a status no case expects, and _exit leaves without
    // running exit handlers or flushing buffers copied from the test.
    const auto stderr_to_a_closed_pipe = [] {
        int ends[2];
        if (pipe(ends) != 0) _exit(99);
        // With the only read end closed, a write to the pipe fails with EPIPE, or kills the writer
        // with SIGPIPE if that signal keeps its default action. A program that did not deal with
        // the signal would lose its own status here.
        close(ends[0]);
        dup2(ends[1], STDERR_FILENO);
        // Standard error now holds the write end, so the first descriptor is not needed any more.
        close(ends[1]);
    };
    for (const Case& c : cases) {
        Arguments arguments = c.arguments;
        // In front again, so that the options and the expression of the case follow unchanged.
        arguments.insert(arguments.begin(), {"-o", scratch_file("closed-stderr.png")});
        const ChildResult run = run_program("surface", {}, arguments, stderr_to_a_closed_pipe);
        EXPECT_EQ(run.status, c.status) << shown(arguments);
    }
}

TEST(SurfaceProgram, DrawsTheCommittedPicturesPixelForPixel)
{
    struct Case {
        Arguments arguments;
        const char* picture;  // in docs/
    };
    // These arguments and the pictures in docs/ belong together: a change to either, or to how the
    // program draws by default, means making the picture again with the same words. The first two
    // cases spell out the classic look, joining by points, a height scale of 1 and no box, and so
    // do not depend on the defaults for those.
    const Case cases[] = {
        {{"--look=classic", "--join=points", "-n", "90", "-s", "0.001", "--scale", "65", "--under",
          "brown", "--z-scale=1", "--box=off", ripple_expression},
         "ripple.png"},
        {{"--look=classic", "--join=points", "--scale", "60", "--z-scale=1", "--box=off",
          eggcrate_expression},
         "eggcrate.png"},
        {{"--view=-2,1.5,1.2", "--title=x·y·exp(-(x² + y²)/8)", "x*y*exp(-(x*x + y*y)/8)"},
         "surface.png"},
        {{"--mesh", "-n", "60", "--view=-2,1.5,1.2", "--top=height", "--under=darkgray",
          "x*y*exp(-(x*x + y*y)/8)"},
         "mesh.png"},
        {{"--style=filled+mesh", "-n", "40", "--view=-2,1.5,1.2", eggcrate_expression},
         "filled-mesh.png"},
    };
    for (const Case& c : cases) {
        // The std::string is needed, as two plain character pointers cannot be added. The prefix
        // keeps the drawn file's name apart from that of the committed picture it is compared
        // with.
        const std::string out = scratch_file(std::string("drawn-") + c.picture);
        Arguments arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", out});
        const ChildResult run = run_program("surface", {}, arguments);
        // Stops the test here when a run fails, since there would be no picture to read; the
        // program's own message goes into the report.
        ASSERT_EQ(run.status, 0) << shown(arguments) << ": " << run.output;
        EXPECT_EQ(run.output, "") << shown(arguments);

        const Picture got = read_png(out);
        const Picture want = read_png(docs_dir() + "/" + c.picture);
        // Both pictures must have been read before they are compared. The two checks are apart so
        // that a missing docs picture is not mistaken for a failure to draw.
        ASSERT_TRUE(got.ok) << out;
        ASSERT_TRUE(want.ok) << c.picture << ": no committed picture";
        EXPECT_EQ(got.width, want.width) << c.picture;
        EXPECT_EQ(got.height, want.height) << c.picture;
        // No tolerance: one pixel of another colour fails the case.
        EXPECT_EQ(differing_pixels(got, want), 0u) << shown(arguments) << " against " << c.picture;
    }
}

// The options reach the picture: its size, its colours, the axes.
TEST(SurfaceProgram, OptionsShapeThePicture)
{
    struct Colour {
        unsigned char r, g, b;
    };
    // The colours as they should come out in the picture, matched exactly by pixels_of. Some are
    // the result of numbers or hex in the cases: brown is what --under=6 gives, orange is #FF8000
    // and slate is #2040a0.
    constexpr Colour green{0, 170, 0}, white{255, 255, 255}, brown{170, 85, 0};
    constexpr Colour yellow{255, 255, 85}, red{170, 0, 0}, blue{0, 0, 170};
    constexpr Colour viridis_low{68, 1, 84}, viridis_high{253, 231, 37};  // its ends, 8-bit
    constexpr Colour magma_high{252, 253, 191}, orange{255, 128, 0}, slate{32, 64, 160};
    constexpr Colour grey{160, 160, 160};  // the default underside
    // Lines in the colours of old, then the case's own words.
    const auto lines = [](Arguments words) {
        // Set in front of the case's own words, so a case can give --top or --under again and the
        // later one counts: with --under=6 --top Yellow, the picture must have yellow and brown
        // and no green. The words are taken by value, so the list passed in is not changed.
        words.insert(words.begin(), {"--style=lines", "--top=green", "--under=white"});
        return words;
    };
    // A colour in present needs at least one pixel of exactly that value, and one in absent must
    // have none. An empty absent list checks nothing; it does not say that no other colours
    // appear.
    struct Case {
        Arguments arguments;
        int width, height;
        std::vector<Colour> present, absent;
    };
    // Options are paired with the colours that only they can bring or remove. Seen along 0,0,-1
    // the bowl x*x + y*y shows its underside alone, so brown must be there and green must not.
    // With --look=classic the height colours are red and blue until --colormap=viridis is given,
    // which brings the viridis ends back and drives red out.
    const Case cases[] = {
        {lines({"sin(x)*cos(y)"}), 640, 480, {green, white}, {yellow, brown, red, blue}},
        {lines({"--size=321x200", "sin(x)*cos(y)"}), 321, 200, {green, white}, {yellow}},
        {lines({"--under=6", "--top", "Yellow", "sin(x)*cos(y)"}),
         640,
         480,
         {yellow, brown},
         {green}},
        {lines({"--axes", "sin(x)*cos(y)"}), 640, 480, {green, white, yellow}, {}},
        {lines({"--top=height", "sin(x)*cos(y)"}),
         640,
         480,
         {viridis_low, viridis_high, white},
         {}},
        {lines({"--top=height", "--colormap=MAGMA", "sin(x)*cos(y)"}), 640, 480, {magma_high}, {}},
        {lines({"--top=height", "--colormap=bands", "sin(x)*cos(y)"}), 640, 480, {red, blue}, {}},
        {lines({"--look=classic", "--top=height", "sin(x)*cos(y)"}),
         640,
         480,
         {red, blue},
         {viridis_low}},
        {lines({"--look=classic", "--top=height", "--colormap=viridis", "sin(x)*cos(y)"}),
         640,
         480,
         {viridis_low, viridis_high},
         {red}},
        {lines({"--top=#FF8000", "--under=#2040a0", "sin(x)*cos(y)"}),
         640,
         480,
         {orange, slate},
         {green, white}},
        {lines({"--view=0,0,-1", "--under=brown", "x*x + y*y"}), 640, 480, {brown}, {green}},
        // Exact colours where lines are a pixel wide: smooth ones may nowhere cover one whole.
        {lines({"--view=0,0,-1", "--under=HEIGHT", "--box=off", "--antialias=off", "x*x + y*y"}),
         640,
         480,
         {viridis_low, viridis_high},
         {white}},
        // The eye close, or the surface reaching past the plane: before the eye, all is drawn
        // in perspective.
        {lines({"--eye=9", "--plane=7.2", "sin(x)*cos(y)"}), 640, 480, {green, white}, {}},
        {lines({"--eye=20", "--plane=1", "sin(x)*cos(y)"}), 640, 480, {green, white}, {}},
        {lines({"-x", "0:3999", "-y", "0:3999", "sin(x/300)*cos(y/300)*500"}),
         640,
         480,
         {green, white},
         {}},
        {lines({"-x", "100000:100010", "--eye=101000", "sin(x)*cos(y)"}),
         640,
         480,
         {green, white},
         {}},
        // Only the family the view draws is checked: curves of constant y would step too
        // finely along x here, or have too many points; those of constant x are drawn.
        {lines({"-x", "0:100000", "-y", "0:1", "--eye=1e6", "--plane=2e5", "--antialias=off",
                "sin(x/10000)"}),
         640,
         480,
         {green, white},
         {}},
        {lines({"-x", "0:19999", "-y", "0:19", "-n", "19999", "-s", "0.1", "--eye=1e6",
                "--plane=1e5", "sin(x/800)*100"}),
         640,
         480,
         {green, white},
         {}},
        // Filled, the default: unshaded, the sides' colours themselves.
        {{"--light=off", "--under=6", "--top", "Yellow", "sin(x)*cos(y)"},
         640,
         480,
         {yellow, brown},
         {green}},
        {{"--light=off", "sin(x)*cos(y)"}, 640, 480, {viridis_low, viridis_high, grey}, {green}},
        {{"--style=filled+mesh", "--light=off", "--top=white", "sin(x)*cos(y)"},
         640,
         480,
         {white, grey},
         {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = scratch_file("shaped-" + std::to_string(++n) + ".png");
        Arguments arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", out});
        const ChildResult run = run_program("surface", {}, arguments);
        // The messages are part of the report because a wrongly rejected option shows itself here,
        // before any pixel is looked at.
        ASSERT_EQ(run.status, 0) << shown(arguments) << ": " << run.output;
        const Picture p = read_png(out);
        ASSERT_TRUE(p.ok) << shown(arguments);
        EXPECT_EQ(p.width, c.width) << shown(arguments);
        EXPECT_EQ(p.height, c.height) << shown(arguments);
        // The components are turned into int for the report, as a stream would print an unsigned
        // char as a character.
        for (const Colour& k : c.present)
            EXPECT_GT(pixels_of(p, k.r, k.g, k.b), 0)
                << shown(arguments) << " has " << int(k.r) << "," << int(k.g) << "," << int(k.b);
        for (const Colour& k : c.absent)
            EXPECT_EQ(pixels_of(p, k.r, k.g, k.b), 0)
                << shown(arguments) << " lacks " << int(k.r) << "," << int(k.g) << "," << int(k.b);
    }
}

// Points where the function is not finite are skipped and counted on one line; no fault.
TEST(SurfaceProgram, SkippedPointsAreCountedOnOneLine)
{
    // The default curves of constant x: x = 5 down by (5 - -5) / 100 while above -5, then
    // -5; 641 points each (a step of 10 / 640). log(x) is not finite on those at x <= 0.
    long long skipped_curves = 0;
    // Walks the curves the way the comment above describes, in double and rounded back to float
    // after each step. By plain arithmetic there are 51 curves from 0 to -5 in steps of 0.1, but
    // the rounding adds up, and whether the curve nearest 0 lands above it, on it or below it
    // decides if it is counted. So the steps are repeated and the number is not written down.
    float u = 5.0f;
    while (u > -5.0f) {
        // Zero counts as well: log(0) is minus infinity, and below zero the logarithm is not a
        // number.
        if (u <= 0.0f) ++skipped_curves;
        u = float(double(u) - (5.0 - -5.0) / 100.0);
    }
    // The loop ends before it counts the curve at the lower edge, which is therefore added by
    // hand.
    ++skipped_curves;  // x = -5
    const std::string out = scratch_file("log.png");
    const ChildResult run = run_program("surface", {}, {"log(x)", "-o", out});
    EXPECT_EQ(run.status, 0);
    // Whole curves are skipped, since log(x) does not depend on y. With 51 of them the line would
    // say 51 * 641 = 32691 points.
    EXPECT_EQ(run.output, "surface: skipped " + std::to_string(skipped_curves * 641) +
                              " points where the function is not finite\n");
    EXPECT_TRUE(file_exists(out));

    // Three curves, at x = 5, 0 and -5: 1/x is infinite on the middle one.
    const ChildResult middle = run_program("surface", {}, {"1/x", "-n", "2", "-o", out});
    EXPECT_EQ(middle.status, 0);
    EXPECT_EQ(middle.output, "surface: skipped 641 points where the function is not finite\n");
    // The pole at x = 10 lies outside -5:5, where the denominator runs only from -15 to -5, so no
    // point is lost and the program must stay silent.
    const ChildResult one = run_program("surface", {}, {"1/(x - 10)", "-o", out});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.output, "") << "nothing skipped, nothing said";
}

TEST(SurfaceProgram, NowhereFiniteDrawsNothingAndEndsWithStatusOne)
{
    struct Case {
        Arguments arguments;
        const char* ranges;  // as the message gives them
    };
    // The last case gives its own ranges, to show that the message names those in use and not the
    // defaults. In every case the expression is the last argument, which the check of the message
    // relies on.
    const Case cases[] = {
        {{"log(-1-x*x)"}, "x in -5:5, y in -5:5"},
        {{"sqrt(-1)"}, "x in -5:5, y in -5:5"},
        {{"0/0"}, "x in -5:5, y in -5:5"},
        {{"-x", "-3:-0.5", "-y", "0:1e+06", "log(x)"}, "x in -3:-0.5, y in 0:1e+06"},
    };
    for (const Case& c : cases) {
        const std::string out = scratch_file("nowhere.png");
        Arguments arguments = c.arguments;
        // Appended, so that the two new words stand after the expression and its place from the
        // end is known.
        arguments.insert(arguments.end(), {"-o", out});
        const ChildResult run = run_program("surface", {}, arguments);
        EXPECT_EQ(run.status, 1) << shown(arguments);
        // The expression is third from the end, before -o and the file: in the last case there are
        // 7 arguments and it is at index 4. It must come back in the message as it was typed.
        EXPECT_EQ(run.output, "surface: " + arguments[arguments.size() - 3] +
                                  " is not finite for any " + c.ranges + "; nothing drawn\n");
        // All cases share one file name, which works only because none of them may write it; if
        // one did, the cases after it would fail here too.
        EXPECT_FALSE(file_exists(out)) << shown(arguments);
    }
}

TEST(SurfaceProgram, OutputWinsOverTheScreenSetting)
{
    // The first setting is a valid choice of another file, the second is no known screen, and the
    // others name screens that are not files. With -o given none of them may matter, not even the
    // unknown one. The plain words are made std::string because the list needs a single type.
    for (const std::string& screen : {"png:" + scratch_file("chosen.png"), std::string("printer"),
                                      std::string("window"), std::string("terminal")}) {
        const std::string out = scratch_file("wins.png");
        // Clears away the picture of the round before; otherwise a run that wrote nothing would
        // still find a readable file here.
        std::remove(out.c_str());
        const ChildResult run =
            run_program("surface", {"GFX_SCREEN=" + screen, "-DISPLAY"}, {"x*y", "-o", out});
        EXPECT_EQ(run.status, 0) << screen << ": " << run.output;
        EXPECT_EQ(run.output, "") << screen;
        EXPECT_TRUE(read_png(out).ok) << screen;
        EXPECT_FALSE(file_exists(scratch_file("chosen.png"))) << screen;
    }
    // Without -o, GFX_SCREEN chooses, as for the other programs.
    const std::string chosen = scratch_file("chosen.png");
    const ChildResult run = run_program("surface", {"GFX_SCREEN=png:" + chosen}, {"x*y"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(read_png(chosen).ok);
}

// -o - writes the very PNG file -o FILE writes, to standard output, and nothing else there.
TEST(SurfaceProgram, OutputToStandardOutputIsThePngFile)
{
    // The same options and expression serve for both ways of output, so that any difference in the
    // bytes comes from where they are sent.
    const Arguments drawn{"--size=96x64", "--top=height", "sin(x)*cos(y/2)"};
    const std::string file = scratch_file("as-file.png");
    Arguments to_file = drawn;
    to_file.insert(to_file.end(), {"-o", file});
    // The file is the reference for the comparison below, so nothing further makes sense if it was
    // not written.
    ASSERT_EQ(run_program("surface", {}, to_file).status, 0) << shown(to_file);

    Arguments to_output = drawn;
    to_output.insert(to_output.end(), {"-o", "-"});
    const ChildResult run =
        run_program("surface", {"GFX_SCREEN=png:" + scratch_file("not-chosen.png")}, to_output);
    EXPECT_EQ(run.status, 0) << shown(to_output) << ": " << run.output;
    EXPECT_EQ(run.output, "") << shown(to_output);
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string bytes;
    // The character is kept in an int until EOF has been ruled out; in a char, a byte of 0xFF
    // could not be told from the end of the file.
    for (int c; (c = std::fgetc(f)) != EOF;) bytes += char(c);
    std::fclose(f);
    // The sizes are compared first because they give a short, readable failure when output is cut
    // off or something extra was printed.
    EXPECT_EQ(run.standard_output.size(), bytes.size()) << shown(to_output);
    // Compared inside EXPECT_TRUE, as EXPECT_EQ would print both pictures' raw bytes into the
    // report.
    EXPECT_TRUE(run.standard_output == bytes) << shown(to_output) << ": not the file's bytes";
    EXPECT_FALSE(file_exists(scratch_file("not-chosen.png"))) << "-o - wins over GFX_SCREEN";
    // Looks in the test's own working folder, as the name is relative; a program that took - for
    // an ordinary name would leave such a file where it ran.
    EXPECT_FALSE(file_exists("-")) << "no file named -";

    // A reader gone before the picture is out: said, status 1, no signal.
    const auto output_to_a_closed_pipe = [] {
        // The counterpart for standard output of the hook in the test of a closed standard error.
        // Standard error is left alone here, because the message about the failed write is
        // checked.
        int ends[2];
        if (pipe(ends) != 0) _exit(99);
        close(ends[0]);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
    };
    const ChildResult gone = run_program("surface", {}, to_output, output_to_a_closed_pipe);
    // Status 1 together with the message shows that the program saw the failed write itself. Had
    // SIGPIPE kept its default action, the program would have been killed before it could report.
    EXPECT_EQ(gone.status, 1) << shown(to_output);
    EXPECT_EQ(gone.output, "surface: cannot write the standard output: Broken pipe\n");

    // A terminal gets no PNG bytes: refused before anything is drawn.
    const auto output_to_a_terminal = [] {
        // Opens a pseudo-terminal, so that the test needs no real one and also works where it is
        // run without a terminal. O_NOCTTY keeps it from becoming the controlling terminal of the
        // process.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        // The terminal side can be opened only after grantpt and unlockpt have succeeded, so this
        // order must stay. 99 again marks a failed setup, apart from the expected 2.
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(99);
        const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (terminal < 0) _exit(99);
        // The master is left open on purpose: closing its last descriptor would hang up the
        // terminal that standard output now points to.
        dup2(terminal, STDOUT_FILENO);
    };
    const ChildResult shown_on_terminal =
        run_program("surface", {}, to_output, output_to_a_terminal);
    // Status 2 and not 1, as this counts with the faults in the options and not with failed writes
    // such as the closed pipe above.
    EXPECT_EQ(shown_on_terminal.status, 2) << shown(to_output);
    EXPECT_EQ(shown_on_terminal.output,
              "surface: --output: '-' writes the PNG to the standard output, a terminal: send it "
              "to a file or a program\n");
}

// With no screen, surface ends as eggcrate and ripple do: the layer's line, its message at
// the first pixel, status 255; the heights were sampled, but nothing is written.
TEST(SurfaceProgram, WithoutAScreenItEndsAsTheOtherPrograms)
{
    struct Case {
        std::vector<std::string> settings;
        const char* reason;  // what the first line says
    };
    // The first case leaves the program nothing to choose a screen by, and the second names a
    // screen that does not exist. The two have different reasons, but the advice and the ending
    // after them must be the same.
    const Case cases[] = {
        {{"-GFX_SCREEN", "-DISPLAY", "-WAYLAND_DISPLAY"}, "no display found"},
        {{"GFX_SCREEN=printer"}, "unknown screen 'printer'"},
    };
    for (const Case& c : cases) {
        const ChildResult run = run_program("surface", c.settings, {"x*y"});
        EXPECT_EQ(run.status, 255) << c.reason;
        const std::string first = "surface: cannot open a screen: " + std::string(c.reason);
        // Only the beginning is compared, so the program may say more after the reason and before
        // the advice.
        EXPECT_EQ(run.output.substr(0, first.size()), first) << run.output;
        // Begins with the space after the reason and runs on into the next line, so finding it
        // also proves that the advice ends the first line and that the BGI message follows
        // directly.
        const std::string way =
            " (give -o FILE.png to write the picture to a file, or set "
            "GFX_SCREEN to window, terminal, png:PATH, svg:PATH or pdf:PATH)\nBGI Error";
        EXPECT_NE(run.output.find(way), std::string::npos) << run.output;
        // The BGI message must be the last thing written, newline included; anything printed after
        // it fails the case.
        EXPECT_TRUE(
            run.output.ends_with("\nBGI Error: Graphics not initialized (use 'initgraph')\n"))
            << run.output;
    }
}

namespace {

// Columns and rows from the first lit pixel to the last, each way.
struct LitSpan {
    // Measures extent, not the number of lit pixels: gaps in between count as well. Both are 0 for
    // a picture with nothing lit.
    int columns = 0, rows = 0;
};

LitSpan lit_span(const Picture& p)
{
    // The edges start the wrong way round, beyond the opposite sides of the picture, so the first
    // lit pixel sets all four. If none is found, right stays below left, which is how the return
    // statement recognises an unlit picture.
    int left = p.width, right = -1, top = p.height, bottom = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const unsigned char* rgb = &p.rgb[std::size_t(y * p.width + x) * 3];
            // Only pure black counts as unlit, so a faint, smoothed edge pixel widens the span as
            // much as a bright one.
            if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    // Both ends belong to the span, hence the + 1: lit pixels at columns 100 and 539 make 440
    // columns, and a single pixel makes 1.
    return {right < left ? 0 : right - left + 1, bottom < top ? 0 : bottom - top + 1};
}

bool lit(const Picture& p, int x, int y)
{
    // Points outside the picture are simply not lit. lit_without_neighbour depends on this, as its
    // search reaches over the edges and the second picture may have another size.
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
    const unsigned char* rgb = &p.rgb[std::size_t(y * p.width + x) * 3];
    return rgb[0] != 0 || rgb[1] != 0 || rgb[2] != 0;
}

constexpr int near_pixels = 2;  // how far a lit pixel may move and still count as the same

// Lit pixels of `a` with no lit pixel of `b` within near_pixels each way.
int lit_without_neighbour(const Picture& a, const Picture& b)
{
    // Counts one way only: what b has beyond a goes unnoticed, so a full comparison takes two
    // calls with the pictures swapped.
    int alone = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!lit(a, x, y)) continue;
            bool found = false;
            // Searches a square of 5 by 5 pixels about the same place in b. The test of found in
            // both loops ends the search at the first hit.
            for (int dy = -near_pixels; dy <= near_pixels && !found; ++dy)
                for (int dx = -near_pixels; dx <= near_pixels && !found; ++dx)
                    found = lit(b, x + dx, y + dy);
            alone += found ? 0 : 1;
        }
    return alone;
}

}  // namespace

// The classic test functions on their usual domains, and functions with poles, fill the picture
// by default: at least half its width and a third of its height; poles are left out with one
// line naming the clip, a sharp peak is kept whole.
TEST(SurfaceProgram, FittedHeightsFillThePicture)
{
    const std::string goldstein_price =
        std::string("(1 + (x+y+1)^2*(19 - 14*x + 3*x*x - 14*y + 6*x*y + 3*y*y))") +
        "*(30 + (2*x-3*y)^2*(18 - 32*x + 12*x*x + 48*y - 36*x*y + 27*y*y))";
    struct Case {
        Arguments arguments;
        std::string message;  // standard error
    };
    // An empty message means that nothing may be left out: these functions are steep in places but
    // finite, and must not be taken for having poles. The counts in the last three cases depend on
    // the sampling, here 101 curves of about 1001 points each at a step of 0.01, so another step,
    // range or number of curves changes them. Of these roughly 101000 points, the clip -1:0.5
    // drops 88574.
    const Case cases[] = {
        {{"-x", "-2:2", "-y", "-1:3", "(1-x)^2 + 100*(y-x*x)^2"}, ""},  // Rosenbrock
        {{"(x*x+y-11)^2 + (x+y*y-7)^2"}, ""},                           // Himmelblau
        {{"-x", "-5.12:5.12", "-y", "-5.12:5.12",
          "20 + x*x - 10*cos(2*pi*x) + y*y - 10*cos(2*pi*y)"},
         ""},  // Rastrigin
        {{"-x", "-3:3", "-y", "-2:2", "(4 - 2.1*x*x + x^4/3)*x*x + x*y + (-4 + 4*y*y)*y*y"},
         ""},  // six-hump camel
        {{"-x", "-4.5:4.5", "-y", "-4.5:4.5",
          "(1.5 - x + x*y)^2 + (2.25 - x + x*y*y)^2 + (2.625 - x + x*y^3)^2"},
         ""},  // Beale
        {{"-x", "-2:2", "-y", "-2:2", goldstein_price}, ""},
        {{"exp(-10*(x*x+y*y))"}, ""},  // a sharp peak: not a pole
        // Poles and the clip at the sampling of points' default step, where their counts
        // were first taken.
        {{"-s", "0.01", "1/(x*y)"},
         "surface: left out 1919 points beyond -20:20, poles that would dwarf the rest "
         "(--clip=-20:20 draws the same; --clip=MIN:MAX sets another)\n"},
        {{"-s", "0.01", "tan(x*y)"},
         "surface: left out 1654 points beyond -37:37, poles that would dwarf the rest "
         "(--clip=-37:37 draws the same; --clip=MIN:MAX sets another)\n"},
        {{"-s", "0.01", "--clip=-1:0.5", "x*y"},
         "surface: skipped 88574 points outside the clip -1:0.5\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = scratch_file("fitted-" + std::to_string(++n) + ".png");
        Arguments arguments = c.arguments;
        // The box is off because its lines would be lit as well and could make a small surface
        // seem to fill the picture. The options go in front, so the case's own words come last.
        arguments.insert(arguments.begin(), {"--top=2", "--box=off", "-o", out});
        const ChildResult run = run_program("surface", {}, arguments);
        EXPECT_EQ(run.status, 0) << shown(arguments);
        EXPECT_EQ(run.output, c.message) << shown(arguments);
        const Picture got = read_png(out);
        ASSERT_TRUE(got.ok) << shown(arguments);
        const LitSpan span = lit_span(got);
        // For a picture of 640 by 480 this asks for at least 320 columns, and the next line for
        // 160 rows.
        EXPECT_GE(span.columns, got.width / 2) << shown(arguments);
        EXPECT_GE(span.rows, got.height / 3) << shown(arguments);
    }
}

// A grid's heights lifted by 10000 draw as the grid itself: the fit takes the middle away.
TEST(SurfaceProgram, HeightsFarFromZeroDrawAsTheSameAboutZero)
{
    // Two texts of the same 6 by 9 grid, built side by side so that they differ in nothing but the
    // lift.
    std::string rows, lifted;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 9; ++c) {
            // Varies along both rows and columns, and the last term tilts the grid so that its
            // halves differ.
            const double z = std::sin(r * 0.9) * std::cos(c * 0.6) + 0.1 * c;
            // A comma stands before every value but the first, so a row of 9 values has 8 commas
            // and no empty field at its end.
            if (c > 0) {
                rows += ',';
                lifted += ',';
            }
            rows += std::to_string(z);
            // Written with six decimals, as to_string does. Floats near 10000 lie about 0.001
            // apart, so heights held as floats lose some detail through the lift; this is why the
            // pictures are compared with a tolerance of pixels and not exactly.
            lifted += std::to_string(z + 10000.0);
        }
        rows += '\n';
        lifted += '\n';
    }
    Picture pictures[2];
    // Index 0 is the plain grid and 1 the lifted one, for the texts, the files and the pictures
    // alike.
    const std::string* texts[] = {&rows, &lifted};
    for (int i = 0; i < 2; ++i) {
        const std::string grid = scratch_file("offset-" + std::to_string(i) + ".csv");
        std::FILE* f = std::fopen(grid.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(texts[i]->c_str(), f);
        // Must be closed before the run, since the text may still be in the stream's buffer and
        // the program would read a short or empty grid.
        std::fclose(f);
        const std::string out = scratch_file("offset-" + std::to_string(i) + ".png");
        const ChildResult run =
            run_program("surface", {}, {"--data=" + grid, "--box=off", "-o", out});
        ASSERT_EQ(run.status, 0) << run.output;
        pictures[i] = read_png(out);
        ASSERT_TRUE(pictures[i].ok);
    }
    // Checked in both directions, because one alone would miss whatever only the other picture
    // has.
    EXPECT_EQ(lit_without_neighbour(pictures[0], pictures[1]), 0) << "lit only without the lift";
    EXPECT_EQ(lit_without_neighbour(pictures[1], pictures[0]), 0) << "lit only with the lift";
    // Two black pictures would pass both comparisons above. Asking for a third of the height shows
    // that the lifted grid is really drawn and was not flattened by its distance from zero.
    EXPECT_GE(lit_span(pictures[1]).rows, pictures[1].height / 3);
}
