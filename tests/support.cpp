// Helpers the tests share.
#include "support.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "gfx/graphics.h"
#include "platform/fp_hold.h"

// Gives the tests polling, scratch files, child processes and PNG reading and writing. The
// screen's picture, captured standard output and written tiles all go into one scratch folder,
// made on first use and kept for the life of the process. run_program builds on run_in_child,
// which forks, drains the child's stderr through a pipe and folds its wait status into one number.
// Both PNG readers fill a Picture and set ok last, so callers check ok before using the size or
// pixels.
bool eventually(const std::function<bool()>& done)
{
    constexpr auto look_every = std::chrono::milliseconds(50);
    constexpr auto guard = std::chrono::seconds(60);
    const auto give_up = std::chrono::steady_clock::now() + guard;
    for (;;) {
        // Tested before the clock, so the condition is tried at least once and one that comes true
        // during the last sleep still counts.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(look_every);
    }
}

std::string scratch_dir()
{
    // A child forked after the first call inherits this name; a child that makes the first call
    // itself gets a folder its parent never learns of.
    static std::string dir;
    if (dir.empty()) {
        // mkdtemp overwrites the X's in place, so it needs a writable string.
        std::string pattern = "/tmp/egg-test-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
    }
    return dir;
}

int files_in(const std::string& dir)
{
    int n = 0;
    // A folder that cannot be opened counts as 0, just like an empty one.
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
        closedir(d);
    }
    return n;
}

void open_test_screen()
{
    const std::string choice = "png:" + scratch_dir() + "/screen.png";
    setenv("GFX_SCREEN", choice.c_str(), 1);
    int driver = DETECT;
    int mode = 0;
    initgraph(&driver, &mode, "");
}

ChildResult run_in_child(const std::function<void()>& body)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) std::abort();
    // Text still buffered at the fork would be copied into the child and written a second time by
    // its own flush.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        body();
        std::fflush(nullptr);
        // Skips the exit handlers and static destructors inherited from the test process, which is
        // why the flush before it is explicit.
        _exit(0);
    }
    // While the parent holds a write end, the read loop below would never see end of file.
    close(pipe_fds[1]);
    std::string output;
    char buffer[4096];
    // Drained before waitpid: a child that fills the pipe would block, and the parent would wait
    // for it forever.
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Exit status 3 gives 3; death by SIGABRT, signal 6, gives 134.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {code, output, {}};
}

std::string program_path(const std::string& name)
{
    return std::string(EGG_BIN_DIR) + "/" + name;
}

ChildResult run_program(const std::string& name, const std::vector<std::string>& settings,
                        const std::vector<std::string>& arguments,
                        const std::function<void()>& before_exec)
{
    const std::string path = program_path(name);
    static int runs = 0;
    const std::string out = scratch_dir() + "/stdout-" + std::to_string(++runs);
    // These pointers borrow from name and arguments, which outlive the call; execv needs the
    // closing null.
    std::vector<char*> argv{const_cast<char*>(name.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Environment and descriptor changes happen after the fork, so the test process keeps its own.
    ChildResult result = run_in_child([&] {
        for (const std::string& s : settings) {
            if (s.rfind('-', 0) == 0) {
                unsetenv(s.c_str() + 1);
            } else {
                // Splits at the first '=', so "A=b=c" sets A to "b=c".
                const auto eq = s.find('=');
                setenv(s.substr(0, eq).c_str(), s.substr(eq + 1).c_str(), 1);
            }
        }
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, STDIN_FILENO);
        const int stdout_file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(stdout_file, STDOUT_FILENO);
        if (before_exec) before_exec();
        execv(path.c_str(), argv.data());
        // Reached only when execv fails; the message lands in the captured stderr and 127 is the
        // shell's status for a command not found.
        std::perror(path.c_str());
        _exit(127);
    });
    std::ifstream written(out);
    result.standard_output.assign(std::istreambuf_iterator<char>(written), {});
    std::remove(out.c_str());
    return result;
}

Picture read_png(const std::string& path)
{
    Picture picture;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return picture;
    unsigned char header[26] = {};
    const bool have_header = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    if (!have_header) return picture;
    // Taken from the raw header, as libpng converts the pixels to 8-bit RGB below. Signature 8,
    // chunk length 4, type 4, width 4 and height 4 bytes put the depth at 24.
    picture.bit_depth = header[24];
    picture.colour_type = header[25];

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    // On failure rgb is already sized, but width and height stay 0 and ok false.
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.ok = true;
    return picture;
}

Picture decode_png(const std::vector<unsigned char>& file)
{
    Picture picture;
    constexpr std::size_t header_size = 26;  // bytes: the signature and IHDR up to the colour type
    if (file.size() < header_size) return picture;
    picture.bit_depth = file[24];
    picture.colour_type = file[25];
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return picture;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.ok = true;
    return picture;
}

std::size_t differing_pixels(const Picture& a, const Picture& b)
{
    std::size_t differing = 0;
    // Pairs pixels by position in the data, not by column and row; an empty picture gives 0.
    for (std::size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3)
        if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2])
            ++differing;
    return differing;
}

// Writes `tile` as a PNG file with libpng's own writer.
std::string write_tile(const std::string& name, const Tile& tile)
{
    const HeldFloatTraps held;
    std::string path = scratch_dir() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so any write failure below aborts the test.
    if (!file || !png || !info || setjmp(png_jmpbuf(png))) std::abort();
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(tile.width), png_uint_32(tile.height), tile.bit_depth,
                 tile.colour_type, tile.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Samples below 8 bits are held one to a byte here; libpng packs them.
    if (tile.bit_depth < 8) png_set_packing(png);
    // Counts samples, channels included: 4x2 RGB has 24, so 12 a row, or 24 bytes at 16 bits. The
    // height must not be 0.
    const std::size_t per_row = tile.samples.size() / tile.height;
    const std::size_t bytes = tile.bit_depth == 16 ? 2 : 1;
    std::vector<png_byte> pixels(tile.samples.size() * bytes);
    for (std::size_t i = 0; i < tile.samples.size(); ++i) {
        if (bytes == 2) {
            // PNG stores the high byte first: 0x1234 becomes 0x12, 0x34.
            pixels[2 * i] = png_byte(tile.samples[i] >> 8);
            pixels[2 * i + 1] = png_byte(tile.samples[i] & 0xff);
        } else {
            pixels[i] = png_byte(tile.samples[i]);
        }
    }
    std::vector<png_bytep> rows(tile.height);
    for (int r = 0; r < tile.height; ++r) rows[r] = pixels.data() + r * per_row * bytes;
    // Takes the whole picture at once and makes the interlace passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path;
}

std::string docs_dir()
{
    return EGG_DOCS_DIR;
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool tool_ok(const std::string& command)
{
    // The redirection is appended to the text, so in a chain of commands it covers only the last.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}
