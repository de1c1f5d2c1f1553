// Drawing a recorded picture into a PDF with cairo: the pdf screen's shared object.
#include "pdf_document.h"

#include <cairo-pdf.h>
#include <cairo.h>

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

void set_colour(cairo_t* cr, std::uint32_t rgb)
{
    const Rgb c = unpacked(rgb);
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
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
    for (const VectorItem& item : picture.items) {
        set_colour(cr, item.colour);
        if (item.kind == VectorItem::Kind::polyline) draw_polyline(cr, item);
        else draw_text(cr, item);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS ? "" : cairo_status_to_string(status);
}

}  // namespace

extern "C" [[gnu::visibility("default")]] const WritePdf gfx_write_pdf = write_pdf;
