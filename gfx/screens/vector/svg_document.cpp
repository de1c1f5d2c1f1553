// Writing a recorded picture as SVG: polylines and text in picture coordinates.
#include "svg_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "gfx/font.h"
#include "gfx/screens/png/png_encoder.h"

namespace {

constexpr int hundredths = 100;            // coordinates are written to a hundredth of a pixel
constexpr int text_font_size = 9;          // px, so that capitals fill the 8 x 8 cell's height
constexpr float monospace_advance = 0.6f;  // a monospace font's character width, of its size
// Text is stretched across to fill the font's cells, as the PDF's is, by a transform that
// every renderer follows (librsvg leaves textLength out); its textLength, in its own units,
// says the same to those that follow it.
constexpr float text_stretch = float(glyph_width) / (monospace_advance * float(text_font_size));
constexpr unsigned hollow_box = 0x25A1;  // shown for a character no font has (a control)

// A coordinate to a hundredth, without trailing zeros.
void put_number(std::string& out, float value)
{
    const long whole = std::lround(double(value) * hundredths);
    char text[32];
    const long size = whole < 0 ? -whole : whole;
    if (size % hundredths == 0)
        std::snprintf(text, sizeof text, "%s%ld", whole < 0 ? "-" : "", size / hundredths);
    else if (size % (hundredths / 10) == 0)
        std::snprintf(text, sizeof text, "%s%ld.%ld", whole < 0 ? "-" : "", size / hundredths,
                      size % hundredths / 10);
    else
        std::snprintf(text, sizeof text, "%s%ld.%02ld", whole < 0 ? "-" : "", size / hundredths,
                      size % hundredths);
    out += text;
}

std::string hex_colour(std::uint32_t rgb)
{
    const Rgb c = unpacked(rgb);
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// An opacity 0..254 as SVG's 0..1, to a thousandth (which tells every one of the 256 apart),
// without trailing zeros: 115 is "0.451".
std::string opacity_text(std::uint8_t opacity)
{
    constexpr int thousandths = 1000;
    const long whole = std::lround(double(opacity) * thousandths / full_opacity);
    char text[16];
    std::snprintf(text, sizeof text, "0.%03ld", whole);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    return out.back() == '.' ? "0" : out;
}

// ` NAME="OPACITY"` where the opacity lets what lies under show; "" where it covers.
std::string opacity_attribute(const char* name, std::uint8_t opacity)
{
    if (opacity >= full_opacity) return "";
    return std::string(" ") + name + "=\"" + opacity_text(opacity) + "\"";
}

// The font's characters (Latin-1 codes) as XML text.
std::string xml_text(const std::string& text)
{
    std::string out;
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        char ref[16];
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (code >= ' ' && code < 0x7f) {
                out += ch;
            } else {
                std::snprintf(ref, sizeof ref, "&#x%X;",
                              code >= 0xa0 ? unsigned(code) : hollow_box);
                out += ref;
            }
        }
    }
    return out;
}

void put_polyline(std::string& out, const VectorItem& item)
{
    if (item.points.size() == 1) {  // a dot: one pixel's length across its middle
        out += "<path stroke-linecap=\"butt\" d=\"M";
        put_number(out, item.points[0].x - 0.5f);
        out += ' ';
        put_number(out, item.points[0].y);
        out += "h1\"/>\n";
        return;
    }
    out += "<path d=\"M";
    for (std::size_t i = 0; i < item.points.size(); ++i) {
        if (i > 0) out += i == 1 ? "L" : " ";
        put_number(out, item.points[i].x);
        out += ' ';
        put_number(out, item.points[i].y);
    }
    out += "\"/>\n";
}

void put_text(std::string& out, const VectorItem& item, const std::string& colour)
{
    out += "<text stroke=\"none\" fill=\"" + colour + "\"" +
           opacity_attribute("fill-opacity", item.opacity) + " transform=\"matrix(";
    put_number(out, text_stretch);
    out += " 0 0 1 ";
    put_number(out, item.points[0].x);
    out += ' ';
    put_number(out, item.points[0].y + float(svg_text_baseline));
    out += ")\" lengthAdjust=\"spacingAndGlyphs\" textLength=\"";
    put_number(out, float(glyph_width * int(item.text.size())) / text_stretch);
    out += "\">";
    out += xml_text(item.text);
    out += "</text>\n";
}

// RFC 4648's base64 of `bytes`, padded, on one line.
std::string base64(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr int group = 3, sextet = 6;  // bytes a group of four digits holds; bits a digit
    constexpr unsigned digit_mask = 0x3f;
    std::string out;
    out.reserve((bytes.size() + group - 1) / group * (group + 1));
    for (std::size_t i = 0; i < bytes.size(); i += group) {
        const std::size_t left = std::min<std::size_t>(group, bytes.size() - i);
        unsigned bits = unsigned(bytes[i]) << 16;
        if (left > 1) bits |= unsigned(bytes[i + 1]) << 8;
        if (left > 2) bits |= bytes[i + 2];
        for (std::size_t d = 0; d <= group; ++d)
            out += d <= left ? digits[bits >> (sextet * (group - d)) & digit_mask] : '=';
    }
    return out;
}

// An image over the whole picture, as a PNG, left to smooth when the viewer scales it
// (image-rendering's default). Only href, SVG 2's: xlink:href as well would double the size.
void put_image(std::string& out, const VectorItem& item, const std::string& w, const std::string& h)
{
    const VectorImage& image = *item.image;
    std::vector<std::uint8_t> png;
    const ArgbImage pixels{image.pixels.data(), image.width, image.height, image.width};
    if (!encode_png(pixels, png).empty()) throw std::bad_alloc();  // its only failure
    out += "<image x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h +
           "\" preserveAspectRatio=\"none\" href=\"data:image/png;base64,";
    out += base64(png);
    out += "\"/>\n";
}

}  // namespace

std::string svg_document(const VectorPicture& picture)
{
    const std::string w = std::to_string(picture.width), h = std::to_string(picture.height);
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        w + "px\" height=\"" + h + "px\" viewBox=\"0 0 " + w + " " + h + "\">\n";
    out += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"" +
           hex_colour(picture.background) + "\"/>\n";
    out +=
        "<g fill=\"none\" stroke-width=\"1\" stroke-linecap=\"square\" "
        "stroke-linejoin=\"round\" shape-rendering=\"crispEdges\" "
        "font-family=\"monospace\" font-size=\"" +
        std::to_string(text_font_size) + "px\">\n";
    constexpr std::int64_t none = -1;
    constexpr int opacity_shift = 24;
    std::int64_t open = none;  // the group open: its opacity << opacity_shift | its colour
    for (const VectorItem& item : picture.items) {
        if (item.kind == VectorItem::Kind::image) {  // outside the lines' colour groups
            if (open != none) out += "</g>\n";
            open = none;
            if (item.image) put_image(out, item, w, h);
            continue;
        }
        const std::string c = hex_colour(item.colour);
        const std::int64_t group = std::int64_t(item.opacity) << opacity_shift | item.colour;
        if (group != open) {
            if (open != none) out += "</g>\n";
            out += "<g stroke=\"" + c + "\"" + opacity_attribute("stroke-opacity", item.opacity) +
                   ">\n";
            open = group;
        }
        if (item.kind == VectorItem::Kind::polyline) put_polyline(out, item);
        else put_text(out, item, c);
    }
    if (open != none) out += "</g>\n";
    out += "</g>\n</svg>\n";
    return out;
}
