// Helpers the tests share: a headless screen, and running a program in a child process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Whether this build runs under AddressSanitizer, whose shadow memory takes more address
// space than any limit a test sets: tests of running out of memory skip there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool under_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool under_address_sanitizer = true;
#else
constexpr bool under_address_sanitizer = false;
#endif
#else
constexpr bool under_address_sanitizer = false;
#endif
constexpr char address_sanitizer_skip[] =
    "AddressSanitizer's shadow memory takes more address space than any limit";

// Opens the image screen on a scratch file, so that drawing works without a display.
void open_test_screen();

struct ChildResult {
    int status;                   // exit status, or 128 + signal number
    std::string output;           // what it wrote to stderr
    std::string standard_output;  // what it wrote to stdout (run_program only)
};

// Runs `body` in a forked child with stderr captured; the child exits 0 when body returns.
ChildResult run_in_child(const std::function<void()>& body);

// Looks every so often until `done`; false when a minute passes first (a guard against a
// hang only: nothing is measured).
bool eventually(const std::function<bool()>& done);

std::string scratch_dir();             // a fresh folder of this test process's own
int files_in(const std::string& dir);  // entries in `dir`, hidden ones too, "." and ".." not

std::string program_path(const std::string& name);  // a built program, in the build's folder

// Runs a built program (by name, from the build's programs folder) with extra environment
// settings such as "GFX_SCREEN=png:/tmp/x.png" ("-NAME" removes NAME from the environment)
// and command-line arguments, standard input from /dev/null; `before_exec`, when given,
// runs in the child just before the program starts.
ChildResult run_program(const std::string& name, const std::vector<std::string>& settings,
                        const std::vector<std::string>& arguments = {},
                        const std::function<void()>& before_exec = {});

struct Picture {
    bool ok = false;
    int width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;  // as the file's header says
    std::vector<unsigned char> rgb;      // width * height * 3 bytes
};

Picture read_png(const std::string& path);
Picture decode_png(const std::vector<unsigned char>& file);  // a PNG file in memory

// A picture of grey levels, or of other colour types, to be written as a PNG file.
struct Tile {
    int width, height, bit_depth, colour_type;  // colour_type: PNG_COLOR_TYPE_GRAY, ...
    bool interlaced;
    std::vector<std::uint16_t> samples;  // row by row, channels side by side
};
std::string write_tile(const std::string& name, const Tile& tile);  // into scratch_dir()
std::size_t differing_pixels(const Picture& a, const Picture& b);   // of the smaller one's pixels
std::string docs_dir();  // the source tree's docs folder: the committed pictures
std::string read_text(const std::string& path);  // a file's bytes whole; "" where unreadable
bool tool_ok(const std::string& command);        // an outside tool's run, its output dropped
