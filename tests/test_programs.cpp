// Whole runs of both programs: the pictures they write, and how they end without a screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

const char not_initialised[] = "BGI Error: Graphics not initialized (use 'initgraph')\n";

// What `command` prints to standard output; `status` its exit status.
std::string output_of(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    status = pclose(pipe);
    return output;
}

}  // namespace

TEST(WholeRun, PicturesMatchTheCommittedOnes)
{
    for (const std::string program : {"eggcrate", "ripple"}) {
        const std::string out = scratch_dir() + "/" + program + ".png";
        const ChildResult run = run_program(program, {"GFX_SCREEN=png:" + out});
        ASSERT_EQ(run.status, 0) << program << ": " << run.output;
        EXPECT_EQ(run.output, "") << program;

        const Picture got = read_png(out);
        const Picture want = read_png(docs_dir() + "/" + program + ".png");
        ASSERT_TRUE(got.ok) << out;
        ASSERT_TRUE(want.ok) << program << ": no committed picture";
        EXPECT_EQ(got.width, 640);
        EXPECT_EQ(got.height, 480);
        EXPECT_EQ(got.bit_depth, 4) << program << ": a 16-colour picture";
        EXPECT_EQ(got.colour_type, 3) << program << ": an indexed picture";
        EXPECT_EQ(differing_pixels(got, want), 0u)
            << program << ": pixels differ from " << docs_dir();
    }
}

TEST(WholeRun, ColoursAreThoseOfEachProgram)
{
    struct Case {
        const char* program;
        unsigned char underside[3];
    };
    const Case cases[] = {{"eggcrate", {255, 255, 255}}, {"ripple", {170, 85, 0}}};
    for (const Case& c : cases) {
        const std::string out = scratch_dir() + "/colours-" + c.program + ".png";
        ASSERT_EQ(run_program(c.program, {"GFX_SCREEN=png:" + out}).status, 0);
        const Picture p = read_png(out);
        ASSERT_TRUE(p.ok);
        int green = 0, underside = 0, other = 0;
        for (std::size_t i = 0; i < p.rgb.size(); i += 3) {
            const unsigned char* px = &p.rgb[i];
            if (px[0] == 0 && px[1] == 0 && px[2] == 0) continue;
            if (px[0] == 0 && px[1] == 170 && px[2] == 0) ++green;
            else if (px[0] == c.underside[0] && px[1] == c.underside[1] && px[2] == c.underside[2])
                ++underside;
            else ++other;
        }
        EXPECT_GT(green, 1000) << c.program;
        EXPECT_GT(underside, 1000) << c.program;
        EXPECT_EQ(other, 0) << c.program;
    }
}

TEST(WholeRun, WithoutAScreenTheFirstPixelEndsTheProgram)
{
    struct Case {
        const char* program;
        std::vector<std::string> settings;
        const char* reason;  // what the first line says
    };
    const Case cases[] = {
        {"ripple", {"-GFX_SCREEN", "-DISPLAY", "-WAYLAND_DISPLAY"}, "no display found"},
        {"eggcrate", {"GFX_SCREEN=png:/nonexistent-folder/x.png"}, "cannot write"},
        {"ripple", {"GFX_SCREEN=printer"}, "unknown screen 'printer'"},
        // What the user set is shown with its control characters escaped, on one line.
        {"ripple",
         {"GFX_SCREEN=pr\033]0;x\007in\nt\\er\302\233"},
         "unknown screen 'pr\\x1b]0;x\\x07in\\x0at\\\\er\\xc2\\x9b'"},
        {"ripple", {"GFX_SCREEN=png:/nonexistent-folder/\033[2J.png"}, "folder/\\x1b[2J.png"},
        // A video driver that shows nothing is refused as no display is.
        {"eggcrate",
         {"GFX_SCREEN=window", "SDL_VIDEODRIVER=dummy"},
         "no display: SDL's video driver 'dummy' shows no window"},
        {"ripple",
         {"GFX_SCREEN=window", "SDL_VIDEODRIVER=offscreen"},
         "no display: SDL's video driver 'offscreen' shows no window"},
    };
    for (const Case& c : cases) {
        const ChildResult run = run_program(c.program, c.settings);
        EXPECT_EQ(run.status, 255) << c.program << " " << c.reason;
        const auto first_end = run.output.find('\n');
        ASSERT_NE(first_end, std::string::npos) << run.output;
        const std::string first = run.output.substr(0, first_end + 1);
        EXPECT_NE(first.find(c.reason), std::string::npos) << first;
        EXPECT_NE(first.find("GFX_SCREEN"), std::string::npos) << "names the choices: " << first;
        EXPECT_EQ(run.output.substr(first_end + 1), not_initialised) << c.reason;
    }
}

// A picture written over an older one keeps that one's mode, and any name the file system
// takes works, its longest too.
TEST(WholeRun, APictureTakesTheOlderOnesModeAndAnyName)
{
    struct Case {
        const char* what;
        std::string name;
        mode_t older_mode;  // 0: no older file
        mode_t expected_mode;
    };
    const Case cases[] = {
        {"private", "private.png", 0600, 0600},
        {"read-only for the group", "group.png", 0640, 0640},
        {"250 bytes", std::string(250, 'n'), 0, 0644},
        {"255 bytes", std::string(255, 'n'), 0604, 0604},
    };
    const std::string dir = scratch_dir() + "/modes";
    mkdir(dir.c_str(), 0755);
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        if (c.older_mode != 0) {
            std::ofstream(path) << "an older picture";
            chmod(path.c_str(), c.older_mode);
        }
        const ChildResult run =
            run_program("ripple", {"GFX_SCREEN=png:" + path}, {}, [] { umask(022); });
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.output;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & 07777, c.expected_mode) << c.what;
        EXPECT_TRUE(read_png(path).ok) << c.what;
    }
    EXPECT_EQ(files_in(dir), 4) << "nothing but the pictures";
}

// With standard error a pipe nobody reads any more, each way to fail still ends with its
// own status, not by SIGPIPE: no screen (255), a picture that cannot be written (1).
TEST(WholeRun, AClosedStandardErrorKeepsTheStatus)
{
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        bool small_files;  // files may hold only a few bytes: the picture cannot be written
        int status;
    };
    const std::string picture = "GFX_SCREEN=png:" + scratch_dir() + "/unwritten.png";
    const Case cases[] = {
        {"no screen", {"GFX_SCREEN=bogus"}, false, 255},
        {"a picture that cannot be written", {picture}, true, 1},
    };
    for (const Case& c : cases) {
        const ChildResult run = run_program("ripple", c.settings, {}, [&] {
            int gone[2];
            if (pipe(gone) != 0) _exit(126);
            close(gone[0]);
            dup2(gone[1], STDERR_FILENO);
            close(gone[1]);
            if (c.small_files) {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit small{100, 100};  // bytes
                setrlimit(RLIMIT_FSIZE, &small);
            }
        });
        EXPECT_EQ(run.status, c.status) << c.what;
    }
}

// Each screen's libraries are loaded when that screen is chosen, and only then: a picture
// written to a file loads no window or terminal library, by the dynamic loader's own account
// (LD_DEBUG=libs), nor does a program name one among the libraries it needs (ldd).
TEST(WholeRun, OnlyTheChosenScreenLoadsItsLibraries)
{
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        std::vector<std::string> loaded;      // libraries the loader starts
        std::vector<std::string> not_loaded;  // and libraries it must not
    };
    const std::string picture = "GFX_SCREEN=png:" + scratch_dir() + "/loaded.png";
    const std::vector<std::string> window = {"libSDL2", "libX11"};
    const std::vector<std::string> terminal = {"libchafa", "libglib"};
    const Case cases[] = {
        {"png", {picture}, {"libpng16"}, {"libSDL2", "libX11", "libchafa", "libglib"}},
        // Each fails to open here, after loading its libraries.
        {"window", {"GFX_SCREEN=window", "-DISPLAY", "-WAYLAND_DISPLAY"}, window, terminal},
        {"terminal", {"GFX_SCREEN=terminal", "TERM=dumb"}, terminal, window},
    };
    for (const Case& c : cases) {
        std::vector<std::string> settings = c.settings;
        settings.emplace_back("LD_DEBUG=libs");
        const ChildResult run = run_program("ripple", settings);
        const auto started = [&](const std::string& library) {  // "calling init: PATH"
            const std::string marker = "calling init: ";
            for (std::size_t at = run.output.find(marker); at != std::string::npos;
                 at = run.output.find(marker, at + 1)) {
                const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
                if (line.find("/" + library) != std::string::npos) return true;
            }
            return false;
        };
        for (const std::string& library : c.loaded)
            EXPECT_TRUE(started(library)) << c.what << " does not load " << library;
        for (const std::string& library : c.not_loaded)
            EXPECT_FALSE(started(library)) << c.what << " loads " << library;
    }

    for (const std::string program : {"eggcrate", "ripple"}) {
        int status = 0;
        const std::string needed = output_of("ldd " + program_path(program), status);
        EXPECT_EQ(status, 0) << program;
        EXPECT_NE(needed.find("libpng16"), std::string::npos) << needed;
        for (const char* library : {"libSDL2", "libX11", "libchafa", "libglib"})
            EXPECT_EQ(needed.find(library), std::string::npos) << program << " needs " << library;
    }
}

// Both programs hold the arithmetic-fault traps, which the layer alone does not arm.
TEST(WholeRun, BothProgramsArmTheTraps)
{
    for (const std::string program : {"eggcrate", "ripple"}) {
        int status = 0;
        const std::string symbols = output_of("nm -C " + program_path(program), status);
        EXPECT_EQ(status, 0) << program;
        EXPECT_NE(symbols.find("install_float_traps"), std::string::npos) << program;
    }
}
