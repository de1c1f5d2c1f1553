// Drawing a recorded picture into a PDF with cairo: the pdf screen's shared object.
#include "pdf_document.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr double line_width = 1.0;    // pixels, as points
constexpr double text_baseline = 7;   // from a cell's top to the font's baseline
constexpr double text_font_size = 9;  // so that capitals fill the 8 x 8 cell's height
constexpr double cell_width = 8;      // of a character

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length)
{
    auto& file = *static_cast<std::vector<unsigned char>*>(closure);
    file.insert(file.end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

constexpr double channel_full = 255.0;  // a channel's or an opacity's largest value

// 0xRRGGBB with opacity 0..255 (255: it covers what lies under it).
void set_colour(cairo_t* cr, std::uint32_t rgb, std::uint8_t opacity = full_opacity)
{
    const Rgb c = unpacked(rgb);
    if (opacity < full_opacity)
        cairo_set_source_rgba(cr, c.r / channel_full, c.g / channel_full, c.b / channel_full,
                              opacity / channel_full);
    else cairo_set_source_rgb(cr, c.r / channel_full, c.g / channel_full, c.b / channel_full);
}

// The font's characters (Latin-1) as UTF-8; controls as a hollow box.
std::string utf8(const std::string& text)
{
    std::string out;
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        if (code >= ' ' && code < 0x7f) {
            out += ch;
        } else if (code >= 0xa0) {
            out += char(0xc0 | code >> 6);
            out += char(0x80 | (code & 0x3f));
        } else {
            out += "\xe2\x96\xa1";  // U+25A1
        }
    }
    return out;
}

void draw_polyline(cairo_t* cr, const VectorItem& item)
{
    const VectorPoint first = item.points.front();
    if (item.points.size() == 1) {  // a dot: one pixel's length across its middle
        cairo_move_to(cr, first.x - 0.5, first.y);
        cairo_line_to(cr, first.x + 0.5, first.y);
        cairo_stroke(cr);
        return;
    }
    cairo_move_to(cr, first.x, first.y);
    for (std::size_t i = 1; i < item.points.size(); ++i)
        cairo_line_to(cr, item.points[i].x, item.points[i].y);
    cairo_stroke(cr);
}

void draw_text(cairo_t* cr, const VectorItem& item)
{
    const std::string text = utf8(item.text);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    const double wanted = cell_width * double(item.text.size());
    const double stretch = extents.x_advance > 0 ? wanted / extents.x_advance : 1.0;
    cairo_save(cr);
    cairo_translate(cr, item.points[0].x, item.points[0].y + text_baseline);
    cairo_scale(cr, stretch, 1.0);
    cairo_move_to(cr, 0, 0);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

// Whether `bytes` can be allocated now (and given back at once).
bool room_for(std::size_t bytes)
{
    void* held = std::malloc(bytes);
    asm volatile("" : : "r"(held) : "memory");  // kept: a compiler may drop an allocation unused
    std::free(held);
    return held != nullptr;
}

// An image over the whole page, scaled to it and smoothed (cairo's default filter); cairo
// keeps it compressed. Its pixels become cairo's: alpha multiplied in. Gives the image's
// surface, to be destroyed once the document is finished (destroyed before, cairo copies
// it, and where memory runs out for that copy it follows a broken object at the document's
// end); null: no memory.
cairo_surface_t* draw_image(cairo_t* cr, const VectorImage& image, int width, int height)
{
    cairo_surface_t* pixels =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pixels);
        return nullptr;
    }
    cairo_surface_flush(pixels);
    unsigned char* rows = cairo_image_surface_get_data(pixels);
    const int stride = cairo_image_surface_get_stride(pixels);
    constexpr int alpha_shift = 24;
    constexpr unsigned full = full_opacity;  // an alpha that covers, as an opacity
    const auto multiplied = [](std::uint32_t argb, int shift, unsigned alpha) {
        return ((argb >> shift & full) * alpha + full / 2) / full << shift;
    };
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(rows + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t argb =
                image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
            const unsigned alpha = argb >> alpha_shift;
            constexpr int red = 16, green = 8, blue = 0;
            row[x] = std::uint32_t(alpha) << alpha_shift | multiplied(argb, red, alpha) |
                     multiplied(argb, green, alpha) | multiplied(argb, blue, alpha);
        }
    }
    cairo_surface_mark_dirty(pixels);
    cairo_save(cr);
    cairo_scale(cr, double(width) / image.width, double(height) / image.height);
    cairo_set_source_surface(cr, pixels, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    return pixels;
}

std::string write_pdf(const VectorPicture& picture, std::vector<unsigned char>& file)
{
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(append, &file, picture.width, picture.height);
    cairo_t* cr = cairo_create(surface);
    set_colour(cr, picture.background);
    cairo_paint(cr);
    cairo_set_line_width(cr, line_width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, text_font_size);
    std::vector<cairo_surface_t*> images;  // kept till the document is finished
    bool room = true;                      // for every image's pixels
    for (const VectorItem& item : picture.items) {
        if (item.kind == VectorItem::Kind::image) {
            if (!item.image) continue;
            cairo_surface_t* image = draw_image(cr, *item.image, picture.width, picture.height);
            if (image) images.push_back(image);
            else room = false;
            continue;
        }
        set_colour(cr, item.colour, item.opacity);
        if (item.kind == VectorItem::Kind::polyline) draw_polyline(cr, item);
        else draw_text(cr, item);
    }
    cairo_destroy(cr);
    // At the end cairo writes the images out, and where memory runs out for its copies of
    // one (the pixels to compress, the compressed stream) it follows a broken object
    // (SIGSEGV), saying nothing: room for them is made sure of first (they take less than
    // the pixels' own size), and where there is none the document is left unfinished, its
    // memory to the process.
    constexpr std::size_t copies_cairo_makes = 2;
    std::size_t image_bytes = 0;  // the largest image's
    for (const VectorItem& item : picture.items)
        if (item.kind == VectorItem::Kind::image && item.image)
            image_bytes =
                std::max(image_bytes, std::size_t(item.image->width) *
                                          std::size_t(item.image->height) * sizeof(std::uint32_t));
    if (image_bytes > 0 && !room_for(copies_cairo_makes * image_bytes)) return "out of memory";
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    for (cairo_surface_t* image : images) cairo_surface_destroy(image);
    if (!room) return "out of memory";
    return status == CAIRO_STATUS_SUCCESS ? "" : cairo_status_to_string(status);
}

}  // namespace

extern "C" [[gnu::visibility("default")]] const WritePdf gfx_write_pdf = write_pdf;
