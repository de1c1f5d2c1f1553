// surface at its limits: memory running out, PNG headers that promise more than the file
// holds, numbers at the edges of their types, a grid's defaults, a file that cannot grow.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "command_words.h"
#include "data/grid.h"
#include "programs/surface/check.h"
#include "programs/surface/grid_input.h"
#include "support.h"

namespace {

using Arguments = std::vector<std::string>;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool under_sanitizer = true;  // its shadow memory takes more than any limit here
#else
constexpr bool under_sanitizer = false;
#endif

std::string shown(const Arguments& arguments)
{
    std::string line = "surface";
    for (const std::string& a : arguments) line += " '" + a + "'";
    return line;
}

// Runs surface in a folder of its own with its address space held to `kilobytes` (0: no
// limit) and no worker threads (their start is the pool's matter, not memory's).
ChildResult run_limited(const Arguments& arguments, long kilobytes, const std::string& folder)
{
    return run_program("surface", {"DRAW_WORKERS=0", "-GFX_SCREEN"}, arguments, [=] {
        if (chdir(folder.c_str()) != 0) std::abort();
        if (kilobytes > 0) {
            const rlimit limit{rlim_t(kilobytes) * 1024, rlim_t(kilobytes) * 1024};
            if (setrlimit(RLIMIT_AS, &limit) != 0) std::abort();
        }
    });
}

int lines_in(const std::string& text)
{
    int lines = 0;
    for (const char c : text) lines += c == '\n';
    return lines;
}

// The CRC of a PNG chunk's type and data.
std::uint32_t chunk_crc(const std::string& bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (const unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

std::string big_endian(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string chunk(const std::string& type, const std::string& data)
{
    return big_endian(std::uint32_t(data.size())) + type + data +
           big_endian(chunk_crc(type + data));
}

// A 16-bit grey PNG whose header declares width x height pixels but whose data holds only
// its first `rows` rows (stored, not compressed), then ends: a few kilobytes that promise
// hundreds of megabytes.
std::string write_png_bomb(const std::string& path, int width, int height, int rows)
{
    const std::string header = big_endian(std::uint32_t(width)) +
                               big_endian(std::uint32_t(height)) + std::string{16, 0, 0, 0, 0};
    std::string raw;
    for (int r = 0; r < rows; ++r)
        raw += std::string(1, '\0') + std::string(std::size_t(2) * width, '\x40');
    if (raw.size() > 0xffff) std::abort();  // one stored block
    const auto length = std::uint16_t(raw.size());
    // A zlib stream: its header, then one stored block that is not the last.
    std::string deflated = {0x78,
                            0x01,
                            0x00,
                            char(length & 0xff),
                            char(length >> 8),
                            char(~length & 0xff),
                            char((~length >> 8) & 0xff)};
    deflated += raw;
    std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) +
                                                 chunk("IDAT", deflated) + chunk("IEND", "");
    return path;
}

// In a child about to start the program: standard input becomes a pipe that a process of
// its own fills with the file.
void pipe_into_standard_input(const std::string& path)
{
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    if (fork() == 0) {
        close(ends[0]);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(ends[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) _exit(0);
            done += std::size_t(n);
        }
        _exit(0);
    }
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    close(ends[1]);
}

long file_size(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return long(in.tellg());
}

}  // namespace

// Out of memory anywhere (keeping the heights, drawing, the PNG encoder): status 1, one line
// naming memory, and nothing left in the folder; where memory suffices, the picture. Each
// command is tried under limits from too little to enough, so that every place where memory
// runs out is met by one of them.
TEST(SurfaceLimits, RunningOutOfMemoryEndsOnOneLineWithStatusOne)
{
    if (under_sanitizer) GTEST_SKIP() << "address space limits do not hold under sanitizers";
    const Arguments commands[] = {
        {"-o", "a.png", "-n", "5000", "x"},
        {"-o", "a.png", "--size=3840x2160", "x"},
        {"-o", "a.png", "-n", "2000", "--size=3840x2160", "x*y"},
    };
    constexpr long first_limit = 12L * 1024, last_limit = 96L * 1024, limit_step = 3L * 1024;  // kB
    int folders = 0;
    for (const Arguments& command : commands) {
        int out_of_memory = 0, drawn = 0;
        for (long limit = first_limit; limit <= last_limit; limit += limit_step) {
            const std::string folder = scratch_dir() + "/oom" + std::to_string(++folders);
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            const ChildResult run = run_limited(command, limit, folder);
            const std::string what = shown(command) + " under " + std::to_string(limit) + " kB";
            if (run.status == 0) {
                ++drawn;
                EXPECT_EQ(run.output, "") << what;
                EXPECT_EQ(files_in(folder), 1) << what << ": the picture alone";
                continue;
            }
            ++out_of_memory;
            EXPECT_EQ(run.status, 1) << what << ": " << run.output;
            EXPECT_EQ(lines_in(run.output), 1) << what << ": " << run.output;
            EXPECT_EQ(run.output.rfind("surface: ", 0), 0u) << what << ": " << run.output;
            EXPECT_NE(run.output.find("memory"), std::string::npos) << what << ": " << run.output;
            EXPECT_EQ(files_in(folder), 0) << what << ": no file left";
        }
        EXPECT_GT(out_of_memory, 0) << shown(command) << ": never ran out of memory";
        EXPECT_GT(drawn, 0) << shown(command) << ": never drawn";
    }
}

// A header that declares more than the file holds is refused before its pixels are held,
// from a file and from a pipe, under a limit far below what the header declares.
TEST(SurfaceLimits, APngThatPromisesMoreThanItHoldsIsRefusedWithoutHoldingIt)
{
    if (under_sanitizer) GTEST_SKIP() << "address space limits do not hold under sanitizers";
    const std::string folder = scratch_dir() + "/bomb";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string bomb = write_png_bomb(folder + "/bomb.png", 10000, 10000, 3);
    const std::string size = std::to_string(file_size(bomb));
    constexpr long limit = 80L * 1024;  // kB: the declared picture needs 200 MB
    struct Case {
        Arguments arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--data=bomb.png", "-o", "a.png"},
         "surface: bomb.png: 10000 x 10000 pixels declared, more than " + size +
             " bytes of file can hold\n"},
        {{"--data=-", "-o", "a.png"}, "surface: standard input: Not enough image data\n"},
    };
    for (const Case& c : cases) {
        const bool piped = c.arguments[0] == "--data=-";
        const ChildResult run = run_program("surface", {"DRAW_WORKERS=0"}, c.arguments, [&] {
            if (chdir(folder.c_str()) != 0) std::abort();
            if (piped) pipe_into_standard_input(bomb);
            const rlimit cap{rlim_t(limit) * 1024, rlim_t(limit) * 1024};
            if (setrlimit(RLIMIT_AS, &cap) != 0) std::abort();
        });
        EXPECT_EQ(run.status, 2) << shown(c.arguments);
        EXPECT_EQ(run.output, c.message) << shown(c.arguments);
    }
    EXPECT_EQ(files_in(folder), 1) << "the bomb alone, no picture";
}

// A number too small for its type reads as the nearest value the type holds (0, or a
// subnormal) in expressions, ranges and grids alike; one too large is refused in each.
TEST(SurfaceLimits, NumbersBelowTheirTypesRangeReadAsItsNearestValueEverywhere)
{
    const std::string folder = scratch_dir();
    struct Case {
        std::string number;
        bool as_float, as_double;  // read as one (false: refused as too large)
    };
    const Case cases[] = {
        {"1e-300", true, true},         {"1e-400", true, true}, {"-1e-400", true, true},
        {"0.0000001e-320", true, true}, {"1e-45", true, true},  {"1e39", false, true},
        {"1e400", false, false},
    };
    for (const Case& c : cases) {
        const std::string grid = folder + "/grid.txt";
        std::ofstream(grid) << "1 2 3\n4 " << c.number << " 6\n7 8 9.5\n";
        struct Use {
            const char* where;
            Arguments arguments;
        };
        const Use uses[] = {
            {"expression", {"-o", folder + "/a.png", "x*y + 0*" + c.number}},
            {"range", {"-o", folder + "/a.png", "--x-range=" + c.number + ":5", "x"}},
            {"z-scale", {"-o", folder + "/a.png", "--z-scale=" + c.number, "x*y"}},
            {"grid", {"-o", folder + "/a.png", "--data=" + grid}},
        };
        for (const Use& u : uses) {
            // A range from 0 or a z-scale of 0 is still a picture.
            const ChildResult run = run_program("surface", {}, u.arguments);
            const bool in_expression = u.where == std::string("expression");
            const bool read = in_expression ? c.as_double : c.as_float;
            EXPECT_EQ(run.status, read ? 0 : 2)
                << c.number << " in the " << u.where << ": " << run.output;
            const int lines = read ? 0 : in_expression ? 3 : 1;
            EXPECT_EQ(lines_in(run.output), lines)
                << c.number << " in the " << u.where << ": " << run.output;
        }
    }
}

// Whatever its shape, a grid's defaults pass every check for the family either view draws:
// at most max_curve_count curves, steps that move, the points within the limit.
TEST(SurfaceLimits, AGridsDefaultsAreAlwaysWithinTheLimits)
{
    struct Case {
        int rows, columns;
    };
    const Case cases[] = {
        {2, 2}, {3, 1000}, {10000, 10000}, {2, 50'000'000}, {50'000'000, 2}, {20'000'000, 5},
    };
    for (const Case& c : cases)
        for (const Family family : {Family::constant_x, Family::constant_y}) {
            DataGrid grid;  // the defaults read only the shape; no values: z-scale 1
            grid.grid.rows = c.rows;
            grid.grid.columns = c.columns;
            Options o;
            o.data = "grid.txt";
            apply_grid_defaults(grid, family, o);
            const std::string what =
                std::to_string(c.rows) + " x " + std::to_string(c.columns) +
                (family == Family::constant_x ? ", constant x" : ", constant y");
            EXPECT_EQ(check_options(o, family), "") << what;
            EXPECT_LE(o.curve_count, float(max_curve_count)) << what;
            EXPECT_GE(o.curve_count, 1.0f) << what;
            // A grid line a curve where the count allows, up to default_grid_curves: every
            // one of a small grid's.
            const int lines = (family == Family::constant_x ? c.columns : c.rows) - 1;
            if (lines <= 1'000'000) {
                EXPECT_EQ(o.curve_count, float(std::min(lines, default_grid_curves))) << what;
            }
        }
}

// A message names an option the user gave; a default is named as a default, and the
// option that would change it is only advised.
TEST(SurfaceLimits, MessagesBlameOnlyOptionsThatWereGiven)
{
    struct Case {
        Arguments arguments;
        std::string message;
    };
    const Case cases[] = {
        // The ranges are sampled about their middles: only a range of floats too coarse
        // there (or denormal) stops the loops.
        {{"-y", "-1e10:1e10", "-s", "2", "x"},
         "surface: --step=2 is too small for --y-range=-1e+10:1e+10: -1e+10 + 2 is -1e+10 "
         "again, so a curve would never end\n"},
        {{"-x", "-1e-44:1e-44", "x"},
         "surface: the default of 100 curves is too many for --x-range=-1e-44:1e-44: the "
         "step between curves does not move -1e-44; give fewer --curves\n"},
        {{"-x", "-1e-44:1e-44", "-n", "50", "x"},
         "surface: --curves=50 is too many for --x-range=-1e-44:1e-44: the step between "
         "curves does not move -1e-44\n"},
        // A suggested eye in a few digits however far it lies, beyond the fitted heights too.
        {{"-x", "-1e36:1e36", "--eye=10000", "x"},
         "surface: the surface reaches past the eye at distance 10000 from the origin; the "
         "rectangle alone does: give --eye beyond 1.12e+36\n"},
    };
    for (const Case& c : cases) {
        const ChildResult run = run_program("surface", {}, c.arguments);
        EXPECT_EQ(run.status, 2) << shown(c.arguments);
        EXPECT_EQ(run.output, c.message) << shown(c.arguments);
    }
}

// A picture that cannot be written whole says so on one line with the program's name, and
// leaves nothing behind.
TEST(SurfaceLimits, APictureThatCannotBeWrittenSaysSoAsTheProgram)
{
    const std::string folder = scratch_dir() + "/small_files";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    constexpr rlim_t largest_file = 100;  // bytes: less than any picture
    const ChildResult run = run_program("surface", {}, {"-o", "a.png", "x"}, [&] {
        if (chdir(folder.c_str()) != 0) std::abort();
        signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG
        const rlimit limit{largest_file, largest_file};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::abort();
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "surface: cannot write a.png: File too large\n");
    EXPECT_EQ(files_in(folder), 0);
}

namespace {

// The options a refusal's advice names, as words to add: the first way after "give" (up to
// ", or"), each "--NAME=VALUE" in it and "--eye beyond D" as --eye=D. Empty: none.
Arguments advised_options(const std::string& refusal)
{
    const std::size_t give = refusal.rfind("give --");
    if (give == std::string::npos) return {};
    std::string first = refusal.substr(give + 5);
    first = first.substr(0, std::min(first.find(", or"), first.find('\n')));
    Arguments words;
    std::size_t at = 0;
    while ((at = first.find("--", at)) != std::string::npos) {
        const std::size_t end = std::min(first.find(' ', at), first.find(", ", at));
        const std::string word = first.substr(at, end - at);
        if (word == "--eye" && first.compare(end, 8, " beyond ") == 0) {
            const std::size_t number = end + 8;
            const std::size_t number_end = std::min(first.find(' ', number), first.size());
            words.push_back("--eye=" + first.substr(number, number_end - number));
            at = number_end;
            continue;
        }
        if (word.find('=') != std::string::npos) words.push_back(word);
        at = end == std::string::npos ? first.size() : end;
    }
    return words;
}

// The command line with a refusal's advice followed: its advised options put in before the
// last word (the expression or --data, whichever ends it), later than those they mend; a
// misspelt option named in full; an expression read as options put after "--". Nullopt
// when it advises nothing this knows how to follow.
std::optional<Arguments> advice_followed(Arguments arguments, const std::string& refusal)
{
    if (const std::size_t mean = refusal.find("; did you mean --"); mean != std::string::npos) {
        const std::size_t quote = refusal.find('\'');
        const std::string word =
            refusal.substr(quote + 1, refusal.find('\'', quote + 1) - quote - 1);
        const std::size_t name = mean + 15;
        const std::string full = refusal.substr(name, refusal.find_first_of("?, ", name) - name);
        for (std::string& a : arguments)
            if (a == word)
                a = full + (word.find('=') == std::string::npos ? "" : word.substr(word.find('=')));
        return arguments;
    }
    if (refusal.find("put it after --") != std::string::npos) {
        arguments.insert(arguments.end() - 1, "--");
        return arguments;
    }
    const Arguments advised = advised_options(refusal);
    if (advised.empty()) return std::nullopt;
    arguments.insert(arguments.end() - 1, advised.begin(), advised.end());
    return arguments;
}

}  // namespace

// Every piece of advice the program gives, followed as the user would (each round's advice
// added to the command line), draws the picture within a few rounds, no refusal coming
// back; cases the defaults once refused draw at once.
TEST(SurfaceLimits, EveryPieceOfAdviceDrawsWhenFollowed)
{
    constexpr int most_rounds = 3;  // a refusal, the one it may lead to, and the picture
    const std::string folder = scratch_dir();
    // 100 x 100 cells of one second of arc at 45 degrees north: a rectangle of 0.03 units.
    const std::string seconds_grid = folder + "/seconds.asc";
    {
        std::ofstream grid(seconds_grid);
        grid << "ncols 100\nnrows 100\nxllcorner 10\nyllcorner 45\ncellsize 0.000277777778\n";
        for (int r = 0; r < 100; ++r) {
            for (int c = 0; c < 100; ++c) grid << 100 + r % 9 + c % 7 << ' ';
            grid << '\n';
        }
    }
    struct Case {
        Arguments arguments;
        std::string first_advice;  // a part of the first refusal; empty: drawn at once
    };
    const Case cases[] = {
        // The default eye follows small rectangles down; --plane alone keeps it.
        {{"-x", "0:0.05", "-y", "0:0.05", "x*y"}, ""},
        {{"-x", "1e-30:2e-30", "-y", "1e-30:2e-30", "x"}, ""},
        {{"--data=" + seconds_grid}, ""},
        {{"-x", "0:1000", "-y", "0:1000", "--plane=1e5", "x*y"}, ""},
        // The distances floats need, for a rectangle too far out for the default eye.
        {{"-x", "0:1e30", "x*y"}, "give --plane="},
        {{"-x", "-1e36:1e36", "x"}, "give --eye beyond 1.12e+36"},
        {{"--eye=1e8", "x*y/5"}, "give --eye="},
        {{"--size=3840x2160", "--eye=1e7", "--plane=2000", "x*y/5"}, "give --eye="},
        {{"--eye=3e38", "--plane=1e38", "x*y/5"}, "give --eye="},
        {{"--view=1e36,0,0", "x"}, "give --view=1,0,0"},
        // Heights past the eye, as given or fitted.
        {{"--eye=100", "--plane=50", "--z-scale=1000", "sin(x)*cos(y)"}, "--eye beyond 1000"},
        {{"-x", "-1e36:1e36", "--eye=1e36", "x"}, "--eye beyond 1.12e+36"},
        {{"--z-scale=1e38", "x"}, "give --z-scale=fit"},
        {{"--z-offset=8", "x*y"}, "give --z-scale=1"},
        // The command line's own words.
        {{"--zscale=2", "x*y"}, "did you mean --z-scale?"},
        {{"--ax", "x*y"}, "did you mean --axes?"},
        {{"-x^2"}, "put it after --"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = folder + "/advised-" + std::to_string(++n) + ".png";
        Arguments arguments = c.arguments;
        arguments.insert(arguments.begin(), {"-o", out});
        std::string refusals;
        ChildResult run = run_program("surface", {}, arguments);
        if (!c.first_advice.empty()) {
            EXPECT_NE(run.output.find(c.first_advice), std::string::npos)
                << shown(arguments) << "\nexpected advice: " << c.first_advice
                << "\ngot: " << run.output;
        }
        for (int round = 1; run.status != 0 && round < most_rounds; ++round) {
            refusals += run.output;
            const std::optional<Arguments> followed = advice_followed(arguments, run.output);
            if (!followed) break;
            arguments = *followed;
            run = run_program("surface", {}, arguments);
            EXPECT_TRUE(run.status == 0 || refusals.find(run.output) == std::string::npos)
                << shown(arguments) << ": the same refusal again: " << run.output;
        }
        EXPECT_EQ(run.status, 0) << shown(c.arguments) << "\nfollowed: " << shown(arguments)
                                 << "\nrefusals:\n"
                                 << refusals << run.output;
        EXPECT_TRUE(read_png(out).ok) << shown(arguments);
    }
}

// What the program says of heights it cannot fit and of a file whose kind --format gives:
// one line and its status, and the file written only when drawn, as the kind asked for.
TEST(SurfaceLimits, HeightsTooCloseAreSaidAndFormatWinsOverTheName)
{
    const std::string folder = scratch_dir();
    struct Case {
        Arguments arguments;  // -o folder/FILE first
        std::string file;     // the output's name
        int status;
        std::string message;
        bool png;  // the file is a PNG; else no file is left
    };
    const std::string too_close =
        "surface: the heights lie too close together to draw: they differ by so few of the "
        "smallest floats that fitting them would scale them past the largest\n";
    const Case cases[] = {
        {{"1e-45*sin(x)"}, "a.png", 2, too_close, false},
        {{"1e-40*sin(x)*cos(y)"}, "b.png", 2, too_close, false},
        {{"--z-scale=1e38", "1e-40*sin(x)"}, "c.png", 0, "", true},  // drawn as asked
        {{"1e-30*sin(x)"}, "d.png", 0, "", true},
        {{"--format=png", "x*y"}, "foo.dat", 0, "", true},
        {{"--z-offset=8", "x*y"},
         "e.png",
         2,
         "surface: --z-offset=8 shifts the heights of --z-scale=K: fitted heights "
         "(--z-scale=fit, the default) choose their own shift; give --z-scale=1 to draw z - 8 "
         "as it is\n",
         false},
    };
    for (const Case& c : cases) {
        const std::string out = folder + "/" + c.file;
        Arguments arguments = c.arguments;
        arguments.insert(arguments.begin(), {"-o", out});
        const ChildResult run = run_program("surface", {}, arguments);
        EXPECT_EQ(run.status, c.status) << shown(arguments);
        EXPECT_EQ(run.output, c.message) << shown(arguments);
        EXPECT_EQ(read_png(out).ok, c.png) << shown(arguments);
        EXPECT_TRUE(c.png || access(out.c_str(), F_OK) != 0) << shown(arguments) << " left a file";
    }
}

// Too many points to sample: the step the refusal advises brings them within the limit, for
// either family and for curves near the most (the picture itself, near a billion points, is
// not drawn here).
TEST(SurfaceLimits, TheAdvisedStepBringsThePointsWithinTheLimit)
{
    struct Case {
        Arguments arguments;
        Family drawn;
    };
    const Case cases[] = {
        {{"-s", "1e-6", "x"}, Family::constant_y},
        {{"-x", "0:1e4", "-s", "0.001", "x"}, Family::constant_y},  // its curves run along x
        {{"-y", "0:1e4", "-s", "0.001", "x"}, Family::constant_x},
        {{"-n", "10000000", "x"}, Family::constant_y},
        {{"-x", "1e6:1.0001e6", "-s", "4e-6", "x"}, Family::constant_y},
    };
    for (const Case& c : cases) {
        Arguments words = c.arguments;
        words.insert(words.begin(), "surface");
        ParsedCommandLine parsed = parse_words(words);
        ASSERT_EQ(parsed.request, Request::draw) << shown(c.arguments) << ": " << parsed.message;
        const std::string refusal = check_options(parsed.options, c.drawn);
        const std::size_t step = refusal.find("give --step=");
        ASSERT_NE(step, std::string::npos) << shown(c.arguments) << ": " << refusal;
        const float advised = std::stof(refusal.substr(step + 12));
        parsed.options.sample_step = advised;
        EXPECT_EQ(check_options(parsed.options, c.drawn), "")
            << shown(c.arguments) << " with --step=" << advised << ", the advice of " << refusal;
    }
}

// The default eye follows the rectangle's half diagonal: exactly eggcrate's 10000 and 2000
// at -5:5, in proportion below, 1414 times it above; an eye or plane given is kept and the
// other follows it (the plane a fifth of the eye, the eye its default).
TEST(SurfaceLimits, TheDefaultEyeFollowsTheRectanglesSize)
{
    constexpr double exact = 0.0, close = 1e-6;  // relative tolerances
    struct Case {
        Arguments arguments;
        double eye, plane, tolerance;
    };
    const Case cases[] = {
        {{"x"}, 10000.0, 2000.0, exact},
        {{"-x", "100:110", "-y", "-1e3:-990", "x"}, 10000.0, 2000.0, exact},  // about its middle
        {{"-x", "0:0.05", "-y", "0:0.05", "x"}, 50.0, 10.0, close},
        {{"-x", "-2.5:2.5", "-y", "-2.5:2.5", "x"}, 5000.0, 1000.0, close},
        {{"-x", "0:1000", "-y", "0:1000", "x"},
         1414.0 * 500.0 * std::sqrt(2.0),
         1414.0 * 100.0 * std::sqrt(2.0),
         close},
        {{"-x", "-5:5", "-y", "-5.001:5.001", "x"}, 10000.0, 2000.0, exact},  // 1414 x is less
        {{"-x", "0:1000", "-y", "0:1000", "--plane=1e5", "x"},
         1414.0 * 500.0 * std::sqrt(2.0),
         1e5,
         close},
        {{"--eye=5000", "x"}, 5000.0, 1000.0, exact},
        {{"--eye=5000", "--plane=100", "x"}, 5000.0, 100.0, exact},
        {{"-x", "-1e-44:1e-44", "-y", "-1e-44:1e-44", "x"},
         10000.0,
         2000.0,
         exact},                                              // a fifth would be no float
        {{"-x", "-1e37:1e37", "x"}, 10000.0, 2000.0, exact},  // the eye would be no float
    };
    for (const Case& c : cases) {
        Arguments words = c.arguments;
        words.insert(words.begin(), "surface");
        ParsedCommandLine parsed = parse_words(words);
        ASSERT_EQ(parsed.request, Request::draw) << shown(c.arguments) << ": " << parsed.message;
        apply_eye_default(parsed.options);
        const Options& o = parsed.options;
        EXPECT_NEAR(o.eye_distance, c.eye, c.eye * c.tolerance)
            << shown(c.arguments) << ": the eye";
        EXPECT_NEAR(o.plane_distance, c.plane, c.plane * c.tolerance)
            << shown(c.arguments) << ": the plane";
    }
}
