// The image screen: the finished picture written to a 4-bit indexed PNG file.
#include "png_screen.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/escape.h"
#include "platform/replace_file.h"
#include "platform/write_all.h"
#include "png_encoder.h"

extern "C" char* program_invocation_short_name;  // set by glibc at start-up

namespace {

constexpr int exit_write_failed = 1;
constexpr char standard_output_path[] = "-";  // png:- writes to standard output

class PngScreen final : public Screen {
public:
    PngScreen(const Framebuffer& framebuffer, std::string path)
        : framebuffer_(framebuffer), path_(std::move(path))
    {}

    int wait_key() override { return 0; }  // no keyboard: the wait ends at once

    // Writes the picture whole, replacing any older file, or straight to standard output;
    // a failure ends the program.
    void close() override
    {
        std::vector<std::uint8_t> file;
        std::string why = encode_png(framebuffer_, file);
        const bool to_output = path_ == standard_output_path;
        if (to_output) signal(SIGPIPE, SIG_IGN);  // a reader gone is a failed write, said
        if (why.empty() && to_output && !write_all(STDOUT_FILENO, file.data(), file.size()))
            why = std::strerror(errno);
        else if (why.empty() && !to_output) why = replace_file(path_, file.data(), file.size());
        if (why.empty()) return;
        signal(SIGPIPE, SIG_IGN);  // ending with its status: a closed output must not change it
        const std::string where = to_output ? "the standard output" : path_;
        const std::string line = std::string(program_invocation_short_name) + ": " +
                                 escape_controls("cannot write " + where + ": " + why) + "\n";
        write_text(STDERR_FILENO, line.c_str());
        std::exit(exit_write_failed);
    }

private:
    const Framebuffer& framebuffer_;
    std::string path_;
};

}  // namespace

std::unique_ptr<Screen> open_png_screen(const ScreenRequest& request, std::string& why)
{
    if (request.path != standard_output_path)
        why = check_replaceable(request.path);  // whether the picture can be written there
    if (!why.empty()) return nullptr;
    return std::make_unique<PngScreen>(request.framebuffer, request.path);
}
