// The image screen: the finished picture written to a 4-bit indexed PNG file.
#include "png_screen.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/platform/escape.h"
#include "gfx/platform/replace_file.h"
#include "gfx/platform/write_all.h"
#include "png_encoder.h"

extern "C" char* program_invocation_short_name;  // set by glibc at start-up

namespace {

constexpr int exit_write_failed = 1;

class PngScreen final : public Screen {
public:
    PngScreen(const Framebuffer& framebuffer, std::string path)
        : framebuffer_(framebuffer), path_(std::move(path))
    {}

    int wait_key() override { return 0; }  // no keyboard: the wait ends at once

    // Writes the picture whole, replacing any older file; a failure ends the program.
    void close() override
    {
        std::vector<std::uint8_t> file;
        std::string why = encode_png(framebuffer_, file);
        if (why.empty()) why = replace_file(path_, file.data(), file.size());
        if (why.empty()) return;
        signal(SIGPIPE, SIG_IGN);  // ending with its status: a closed output must not change it
        const std::string line = std::string(program_invocation_short_name) + ": " +
                                 escape_controls("cannot write " + path_ + ": " + why) + "\n";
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
    why = check_replaceable(request.path);  // whether the picture can be written there
    if (!why.empty()) return nullptr;
    return std::make_unique<PngScreen>(request.framebuffer, request.path);
}
