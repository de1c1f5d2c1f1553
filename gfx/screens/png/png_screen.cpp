// The image screen: the finished picture written to a 4-bit indexed PNG file.
#include "png_screen.h"

#include <string>
#include <vector>

#include "gfx/screens/picture_file.h"
#include "png_encoder.h"

namespace {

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
        write_picture_or_end(path_, file.data(), file.size(), std::move(why));
    }

private:
    const Framebuffer& framebuffer_;
    std::string path_;
};

}  // namespace

std::unique_ptr<Screen> open_png_screen(const ScreenRequest& request, std::string& why)
{
    why = check_picture_path(request.path);  // whether the picture can be written there
    if (!why.empty()) return nullptr;
    return std::make_unique<PngScreen>(request.framebuffer, request.path);
}
