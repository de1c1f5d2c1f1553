// The framebuffer as a 4-bit indexed PNG file, made in memory with libpng's low-level calls.
#include "png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <cstddef>
#include <cstring>

#include "platform/fp_hold.h"

const PngCompression best_png_compression{PNG_FILTER_NONE, Z_RLE, Z_DEFAULT_COMPRESSION};

namespace {

constexpr int bits_per_pixel = 4;
constexpr int pixels_per_byte = 8 / bits_per_pixel;
constexpr std::size_t message_size = 200;  // bytes of libpng's reason kept
constexpr std::size_t deflate_buffer =
    std::size_t{64} * 1024;  // bytes: one IDAT chunk for most pictures

// Where libpng's callbacks put what they are given.
struct Output {
    std::vector<std::uint8_t>* file;
    char message[message_size];  // libpng's reason for an error; empty: none
};

void append(png_structp png, png_bytep data, std::size_t size)
{
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    out->file->insert(out->file->end(), data, data + size);
}

void flush_nothing(png_structp) {}

[[noreturn]] void on_error(png_structp png, png_const_charp message)
{
    auto* out = static_cast<Output*>(png_get_error_ptr(png));
    std::strncpy(out->message, message, message_size - 1);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}  // nothing libpng warns of changes the file

// Two pixels a byte, the left one in the high half; an odd last pixel leaves the low half 0.
void pack_row(const std::uint8_t* pixels, int width, png_byte* packed)
{
    const int pairs = width / pixels_per_byte;
    for (int i = 0; i < pairs; ++i, pixels += pixels_per_byte)
        packed[i] =
            png_byte((pixels[0] & colour_mask) << bits_per_pixel | (pixels[1] & colour_mask));
    if (width % pixels_per_byte != 0)
        packed[pairs] = png_byte((pixels[0] & colour_mask) << bits_per_pixel);
}

// Everything that can end in libpng's longjmp, with nothing here that needs destroying.
bool write_picture(png_structp png, png_infop info, const IndexedImage& picture,
                   const PngCompression& compression, png_byte* packed)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_color colours[palette_size];
    for (int i = 0; i < palette_size; ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), bits_per_pixel,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, palette_size);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, compression.filters);
    png_set_compression_strategy(png, compression.strategy);
    png_set_compression_level(png, compression.level);
    png_set_compression_buffer_size(png, deflate_buffer);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        pack_row(picture.pixels + std::size_t(y) * std::size_t(picture.stride), picture.width,
                 packed);
        png_write_row(png, packed);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

std::string encode_png(const IndexedImage& picture, std::vector<std::uint8_t>& file,
                       const PngCompression& compression)
{
    file.clear();
    // Room for the pixels stored, not compressed: the callbacks then never reallocate.
    constexpr std::size_t chunks_and_palette = 1024;  // bytes, more than they take
    file.reserve(std::size_t(picture.width + 2) / pixels_per_byte * std::size_t(picture.height) +
                 chunks_and_palette);
    Output out{&file, {}};
    std::vector<png_byte> packed(std::size_t(picture.width + 1) / pixels_per_byte);
    const HeldFloatTraps held;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, on_error, on_warning);
    if (!png) return "out of memory";
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append, flush_nothing);
    const bool written = info && write_picture(png, info, picture, compression, packed.data());
    png_destroy_write_struct(&png, &info);
    if (written) return "";
    return out.message[0] ? out.message : "out of memory";
}
