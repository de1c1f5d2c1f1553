// The vector image screen: the shapes drawn, recorded and written to an SVG file at the end.
#include "svg_screen.h"

#include <string>

#include "gfx/screens/picture_file.h"
#include "gfx/vector.h"
#include "svg_document.h"

namespace {

class SvgScreen final : public Screen {
public:
    SvgScreen(const Framebuffer& framebuffer, std::string path) : path_(std::move(path))
    {
        picture_.width = framebuffer.width();
        picture_.height = framebuffer.height();
        picture_.background = framebuffer.at(0, 0);  // cleared as the screen opens
        set_vector_record(&picture_);
    }
    ~SvgScreen() override { set_vector_record(nullptr); }

    int wait_key() override { return 0; }  // no keyboard: the wait ends at once

    void close() override  // writes the document whole; a failure ends the program
    {
        set_vector_record(nullptr);
        const std::string document = svg_document(picture_, palette);
        write_picture_or_end(path_, document.data(), document.size(), "");
    }

private:
    std::string path_;
    VectorPicture picture_;
};

}  // namespace

std::unique_ptr<Screen> open_svg_screen(const ScreenRequest& request, std::string& why)
{
    why = check_picture_path(request.path);
    if (!why.empty()) return nullptr;
    return std::make_unique<SvgScreen>(request.framebuffer, request.path);
}
