// The vector image screens: the shapes drawn, recorded and written to a file at the end.
#include "vector_screen.h"

#include <string>
#include <vector>

#include "gfx/screens/module_loader.h"
#include "gfx/screens/picture_file.h"
#include "gfx/vector.h"
#include "pdf_document.h"
#include "platform/fp_hold.h"
#include "svg_document.h"

namespace {

class VectorScreen final : public Screen {
public:
    // write_pdf: the PDF writer; nullptr: SVG.
    VectorScreen(const Framebuffer& framebuffer, std::string path, WritePdf write_pdf)
        : path_(std::move(path)), write_pdf_(write_pdf)
    {
        picture_.width = framebuffer.width();
        picture_.height = framebuffer.height();
        picture_.background = framebuffer.rgb_at(0, 0);  // cleared as the screen opens
        set_vector_record(&picture_);
    }
    ~VectorScreen() override { set_vector_record(nullptr); }

    int wait_key() override { return 0; }  // no keyboard: the wait ends at once

    void close() override  // writes the document whole; a failure ends the program
    {
        set_vector_record(nullptr);
        if (write_pdf_) {
            std::vector<unsigned char> file;
            std::string why;
            {
                const HeldFloatTraps held;  // cairo's and pixman's arithmetic, an image scaled
                why = write_pdf_(picture_, file);
            }
            write_picture_or_end(path_, file.data(), file.size(), std::move(why));
            return;
        }
        const std::string document = svg_document(picture_);
        write_picture_or_end(path_, document.data(), document.size(), "");
    }

private:
    std::string path_;
    WritePdf write_pdf_;
    VectorPicture picture_;
};

}  // namespace

std::unique_ptr<Screen> open_svg_screen(const ScreenRequest& request, std::string& why)
{
    why = check_picture_path(request.path);
    if (!why.empty()) return nullptr;
    return std::make_unique<VectorScreen>(request.framebuffer, request.path, nullptr);
}

std::unique_ptr<Screen> open_pdf_screen(const ScreenRequest& request, std::string& why)
{
    why = check_picture_path(request.path);
    if (!why.empty()) return nullptr;
    const void* found = load_module_symbol(GFX_PDF_MODULE, write_pdf_symbol, why);
    if (!found) return nullptr;
    const WritePdf write_pdf = *static_cast<const WritePdf*>(found);
    return std::make_unique<VectorScreen>(request.framebuffer, request.path, write_pdf);
}
