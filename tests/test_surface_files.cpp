// Whole runs of surface and the files it reads and writes: -o onto --data's own file, -o
// through links, outputs that cannot be replaced, memory running out, long arguments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

using Arguments = std::vector<std::string>;

constexpr uid_t nobody = 65534;  // the user a root test runs its "may not" cases as

std::string shown(const Arguments& arguments)
{
    std::string line = "surface";
    for (const std::string& a : arguments) line += " '" + a + "'";
    return line;
}

std::string bytes_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A file's contents and the time it was last changed: the same after a run that must not
// have written it.
struct Snapshot {
    std::string bytes;
    timespec changed{};
    bool operator==(const Snapshot& o) const
    {
        return bytes == o.bytes && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

Snapshot snapshot(const std::string& path)
{
    struct stat about {};
    lstat(path.c_str(), &about);
    return {bytes_of(path), about.st_mtim};
}

// A folder of its own for each case, under the scratch folder, that every user may enter.
std::string case_folder(const std::string& name)
{
    static int count = 0;
    chmod(scratch_dir().c_str(), 0755);
    std::string dir = scratch_dir() + "/" + name + "-" + std::to_string(++count);
    mkdir(dir.c_str(), 0755);
    return dir;
}

// A 16-bit greyscale tile of heights, the kind whose loss the first tests guard against.
std::string write_heights(const std::string& path)
{
    const std::string made =
        write_tile("heights.png", {3,
                                   3,
                                   16,
                                   PNG_COLOR_TYPE_GRAY,
                                   false,
                                   {0, 1000, 2000, 1000, 30000, 1000, 2000, 1000, 65535}});
    std::ofstream(path, std::ios::binary) << bytes_of(made);
    return path;
}

// Opens `path` as the descriptor `fd` of the child about to run (O_RDONLY for standard
// input, else appending), for before_exec.
std::function<void()> redirect(int fd, const std::string& path)
{
    if (path.empty()) return {};
    return [fd, path] {
        const int opened = open(path.c_str(), fd == STDIN_FILENO ? O_RDONLY : O_WRONLY | O_APPEND);
        dup2(opened, fd);
    };
}

std::function<void()> both(const std::function<void()>& a, const std::function<void()>& b)
{
    return [a, b] {
        if (a) a();
        if (b) b();
    };
}

// The lines of `output` that surface wrote ("surface: " first), without their newlines.
std::vector<std::string> lines_of_surface(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("surface: ")) lines.push_back(line);
    return lines;
}

}  // namespace

// -o naming the file --data reads, by whatever name, is refused on one line with status 2
// before either is touched: the heights stay as they were, byte for byte and by their time,
// and no temporary is left beside them. Another file is written as before.
TEST(SurfaceFiles, OutputOntoItsOwnInputIsRefused)
{
    const std::string dir = case_folder("onto-input");
    const std::string tile = write_heights(dir + "/tile.png");
    symlink("tile.png", (dir + "/link.png").c_str());
    link(tile.c_str(), (dir + "/hard.png").c_str());
    mkdir((dir + "/sub").c_str(), 0755);
    const std::string refused =
        ": the picture would replace its heights; write it to another file\n";
    struct Case {
        std::string data, output;     // as given
        std::string stdin_, stdout_;  // files standard input reads and output appends to
        int status;
        std::string message;
    };
    const Case cases[] = {
        {tile, tile, "", "", 2,
         "surface: --output: '" + tile + "' is the file --data reads ('" + tile + "')" + refused},
        {tile, dir + "/sub/../tile.png", "", "", 2,
         "surface: --output: '" + dir + "/sub/../tile.png' is the file --data reads ('" + tile +
             "')" + refused},
        {tile, dir + "/link.png", "", "", 2,
         "surface: --output: '" + dir + "/link.png' is the file --data reads ('" + tile + "')" +
             refused},
        {dir + "/link.png", dir + "/hard.png", "", "", 2,
         "surface: --output: '" + dir + "/hard.png' is the file --data reads ('" + dir +
             "/link.png')" + refused},
        {"-", tile, tile, "", 2,
         "surface: --output: '" + tile + "' is the file --data reads (the standard input)" +
             refused},
        {tile, "-", "", tile, 2,
         "surface: --output: the standard output is the file --data reads ('" + tile + "')" +
             refused},
        {"-", "-", tile, tile, 2,
         "surface: --output: the standard output is the file --data reads (the standard "
         "input)" +
             refused},
        // Not the same file: drawn.
        {tile, dir + "/other.png", "", "", 0, ""},
        {"-", "-", tile, dir + "/appended.png", 0, ""},
    };
    std::ofstream(dir + "/appended.png").flush();
    for (const Case& c : cases) {
        const Arguments arguments{"--data=" + c.data, "-o", c.output};
        const std::string what = shown(arguments) + " <" + c.stdin_ + " >>" + c.stdout_;
        const Snapshot before = snapshot(tile);
        const int entries = files_in(dir);
        const ChildResult run =
            run_program("surface", {}, arguments,
                        both(redirect(STDIN_FILENO, c.stdin_), redirect(STDOUT_FILENO, c.stdout_)));
        EXPECT_EQ(run.status, c.status) << what;
        EXPECT_EQ(run.output, c.message) << what;
        EXPECT_TRUE(snapshot(tile) == before) << what << ": the heights changed";
        if (c.status != 0) {
            EXPECT_EQ(files_in(dir), entries) << what;
        }
    }
    EXPECT_TRUE(read_png(dir + "/other.png").ok);
    const std::string appended = bytes_of(dir + "/appended.png");
    EXPECT_TRUE(decode_png({appended.begin(), appended.end()}).ok);
}

// -o through a symbolic link writes the file the link names, as other tools do: the link
// stays a link to the same name, and what it names is the picture, made when the link
// dangles; relative links are taken from their own folder, chains followed. Links in a loop
// are refused before drawing.
TEST(SurfaceFiles, OutputThroughALinkWritesTheFileItNames)
{
    const std::string dir = case_folder("links");
    mkdir((dir + "/pictures").c_str(), 0755);
    std::ofstream(dir + "/pictures/old.png") << "an older picture";
    struct Case {
        std::string link, target;  // the link (in dir) and what it holds
        std::string written;       // the file the picture must land in, from dir
    };
    const Case cases[] = {
        {"relative.png", "pictures/old.png", "pictures/old.png"},
        {"absolute.svg", dir + "/pictures/new.svg", "pictures/new.svg"},
        {"dangling.png", "pictures/none-yet.png", "pictures/none-yet.png"},
        {"chain.png", "relative.png", "pictures/old.png"},
        {"pictures/up.pdf", "../pictures/drawn.pdf", "pictures/drawn.pdf"},
    };
    for (const Case& c : cases) symlink(c.target.c_str(), (dir + "/" + c.link).c_str());
    for (const Case& c : cases) {
        const Arguments arguments{"x*y", "-o", dir + "/" + c.link};
        const ChildResult run = run_program("surface", {}, arguments);
        EXPECT_EQ(run.status, 0) << shown(arguments) << ": " << run.output;
        char held[4096] = {};
        EXPECT_GT(readlink((dir + "/" + c.link).c_str(), held, sizeof held - 1), 0)
            << c.link << " is no longer a link";
        EXPECT_EQ(std::string(held), c.target) << c.link;
        const std::string picture = bytes_of(dir + "/" + c.written);
        const std::string start = picture.substr(0, 4);
        EXPECT_TRUE(start == "\x89PNG" || start == "<?xm" || start == "%PDF")
            << c.link << ": " << c.written << " starts '" << start << "'";
    }
    symlink("loop-b.png", (dir + "/loop-a.png").c_str());
    symlink("loop-a.png", (dir + "/loop-b.png").c_str());
    const ChildResult loop = run_program("surface", {}, {"x*y", "-o", dir + "/loop-a.png"});
    EXPECT_EQ(loop.status, 2);
    EXPECT_EQ(loop.output, "surface: --output: cannot write " + dir +
                               "/loop-a.png: Too many levels of symbolic links\n");
}

// A file the picture may not replace is found with the options, on one line with status 2,
// before anything is drawn (else the line would come after the drawing, with status 1);
// nothing in its folder changes. A folder named like the picture and a path through a file
// fail for every user; the rest are run as nobody when the test is root (root may replace
// anything), and as the test's own user otherwise, where the case that needs another
// user's file is skipped.
TEST(SurfaceFiles, AnOutputThatCannotBeReplacedIsFoundBeforeDrawing)
{
    const bool root = geteuid() == 0;
    const std::string dir = case_folder("not-replaceable");
    const std::string folder = dir + "/folder.png", file = dir + "/file.txt";
    mkdir(folder.c_str(), 0755);
    std::ofstream(file) << "text";
    const std::string read_only = dir + "/read-only";
    mkdir(read_only.c_str(), 0555);
    chmod(read_only.c_str(), 0555);
    const std::string sticky = dir + "/sticky";
    mkdir(sticky.c_str(), 01777);
    chmod(sticky.c_str(), 01777);
    std::ofstream(sticky + "/theirs.png") << "another user's picture";
    chmod((sticky + "/theirs.png").c_str(), 0666);
    struct Case {
        std::string output;
        bool as_other_user;    // needs a user who is not root
        bool needs_two_users;  // needs a file of another user than the one who runs
        std::string message;
    };
    const Case cases[] = {
        {folder, false, false, "surface: --output: '" + folder + "' is a folder, not a file\n"},
        {file + "/x.png", false, false,
         "surface: --output: cannot write into the folder '" + file + "': Not a directory\n"},
        {read_only + "/x.svg", true, false,
         "surface: --output: cannot write into the folder '" + read_only +
             "': Permission denied\n"},
        {sticky + "/theirs.png", true, true,
         "surface: --output: cannot write " + sticky +
             "/theirs.png: Operation not permitted (another user's file, in a sticky "
             "folder)\n"},
    };
    for (const Case& c : cases) {
        if (c.as_other_user && c.needs_two_users && !root) {
            std::printf("skipped %s: only root can make another user's file\n", c.output.c_str());
            continue;
        }
        const Arguments arguments{"x*y", "-o", c.output};
        const auto as_nobody = [&] {
            if (root && c.as_other_user && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(126);
        };
        const int entries = files_in(dir) + files_in(sticky) + files_in(read_only);
        const Snapshot theirs = snapshot(sticky + "/theirs.png");
        const ChildResult run = run_program("surface", {}, arguments, as_nobody);
        EXPECT_EQ(run.status, 2) << shown(arguments);
        EXPECT_EQ(run.output, c.message) << shown(arguments);
        EXPECT_EQ(files_in(dir) + files_in(sticky) + files_in(read_only), entries)
            << shown(arguments);
        EXPECT_TRUE(snapshot(sticky + "/theirs.png") == theirs) << shown(arguments);
    }
}

// Memory running out in any part ends the run with status 1 and a line that says memory,
// as the manual says: a grid too large for the address space, the PDF writer's libraries
// that find none to be mapped into. Each case runs under limits from below the program's
// start to above what it needs: every run either draws (0) or ends so; none leaves a file.
TEST(SurfaceFiles, RunningOutOfMemoryAnywhereIsStatusOneSayingSo)
{
    if (under_address_sanitizer) GTEST_SKIP() << address_sanitizer_skip;
    const std::string dir = case_folder("memory");
    const std::string grid = dir + "/grid.txt";
    {
        std::ofstream out(grid);
        std::string row;
        constexpr int side = 2000;  // values a row and rows: 16 MB of floats, more as text
        for (int c = 0; c < side; ++c) row += c ? " 1" : "1";
        for (int r = 0; r < side; ++r) out << row << '\n';
    }
    // A terrain file: GDAL's start-up code, run as it is loaded, throws where nothing of
    // surface's can catch it, at limits that vary with where the loader maps it.
    const std::string terrain = dir + "/terrain.tif";
    ASSERT_EQ(
        std::system(("gdal_create -q -of GTiff -outsize 4000 4000 -ot Int16 -co SPARSE_OK=YES "
                     "-co TILED=YES " +
                     terrain)
                        .c_str()),
        0);
    constexpr rlim_t mebibyte = rlim_t(1) << 20;
    struct Case {
        Arguments arguments;
        rlim_t least, most, step;  // the limits tried, bytes of address space
    };
    const Case cases[] = {
        {{"--data=" + grid, "-o", dir + "/grid.png"}, 4 * mebibyte, 160 * mebibyte, 4 * mebibyte},
        {{"x*y", "-o", dir + "/picture.pdf"}, 4 * mebibyte, 160 * mebibyte, 4 * mebibyte},
        {{"--data=" + terrain, "-o", dir + "/terrain.png"},
         40 * mebibyte,
         720 * mebibyte,
         8 * mebibyte},
    };
    for (const Case& c : cases) {
        int ran_out = 0;
        for (rlim_t limit = c.least; limit <= c.most; limit += c.step) {
            const std::string what =
                shown(c.arguments) + " under " + std::to_string(limit / mebibyte) + " MiB";
            unlink(c.arguments.back().c_str());
            const ChildResult run = run_program("surface", {"DRAW_WORKERS=1"}, c.arguments, [&] {
                const rlimit address_space{limit, limit};
                setrlimit(RLIMIT_AS, &address_space);
            });
            if (run.status == 0) continue;
            constexpr int not_started = 127;  // the loader found no room for the program itself
            if (run.status == not_started &&
                run.output.find("error while loading shared libraries") != std::string::npos)
                continue;
            // GDAL's own fault, beyond surface's reach: a mutex it cannot allocate, which it
            // says and then uses (SIGSEGV)
            constexpr int gdal_crashed = 128 + SIGSEGV;
            if (run.status == gdal_crashed &&
                run.output.find("CPLCreateMutexInternal() failed") != std::string::npos)
                continue;
            // libnuma, which GDAL's libraries load, ends the process itself (status 1, its own
            // line) when its start-up finds no room: the limit lies below what GDAL needs
            if (run.status == 1 &&
                run.output.find("Out of memory allocating bitmask") != std::string::npos)
                continue;
            ++ran_out;
            EXPECT_EQ(run.status, 1) << what << ": " << run.output;
            // surface's one line, last; a library GDAL loads (GnuTLS) may write a line of its
            // own before it as its start-up fails
            const std::vector<std::string> ours = lines_of_surface(run.output);
            ASSERT_EQ(ours.size(), 1u) << what << ": " << run.output;
            EXPECT_NE(ours[0].find("memory"), std::string::npos) << what << ": " << run.output;
            EXPECT_TRUE(run.output.ends_with(ours[0] + "\n")) << what << ": " << run.output;
            EXPECT_NE(access(c.arguments.back().c_str(), F_OK), 0) << what << ": a file is left";
        }
        EXPECT_GT(ran_out, 0) << shown(c.arguments) << ": no limit was low enough";
    }
}

// An argument shown in an error line is shown up to a bound: an expression as a window
// round the column, the caret under it; a file name's line cut with "...". A 128 KB
// argument gives a few hundred bytes, not twice its size.
TEST(SurfaceFiles, ErrorLinesShowLongArgumentsUpToABound)
{
    constexpr std::size_t argument_bytes = 130000;  // under the kernel's limit of an argument
    constexpr std::size_t most_said = 2048 + 64;    // say's bound, and "surface: " and marks
    const std::string long_name(argument_bytes, 'a');
    std::string sum;  // x+x+...x+, half the bytes
    while (sum.size() < argument_bytes / 2) sum += "x+";
    struct Case {
        Arguments arguments;
        std::string first_line;  // of standard error
        std::size_t caret;       // the caret's place in the third line; 0: no caret
    };
    const Case cases[] = {
        {{"x+" + long_name},
         "surface: expression: unknown name 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...' at column 3",
         2},
        {{sum},
         "surface: expression: unexpected end of expression at column " +
             std::to_string(sum.size() + 1),
         3 + 71},
        {{sum + ")" + sum},
         "surface: expression: unexpected ')' at column " + std::to_string(sum.size() + 1),
         3 + 36},
        {{"--data=/" + long_name}, "surface: /" + std::string(511, 'a') + "...", 0},
    };
    for (const Case& c : cases) {
        const ChildResult run = run_program("surface", {}, c.arguments);
        const std::string what = c.first_line.substr(0, 80);
        EXPECT_EQ(run.status, 2) << what;
        EXPECT_LE(run.output.size(), most_said) << what;
        std::istringstream lines(run.output);
        std::string first, text, caret;
        std::getline(lines, first);
        EXPECT_EQ(first, c.first_line);
        if (c.caret == 0) continue;
        std::getline(lines, text);
        std::getline(lines, caret);
        EXPECT_EQ(caret, std::string(c.caret, ' ') + "^") << what << "\n" << text;
    }
}
