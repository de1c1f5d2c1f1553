// The framebuffer as a PNG file, made in memory with libpng's low-level calls.
#include "png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstring>

#include "platform/fp_hold.h"

const PngCompression best_png_compression{PNG_FILTER_NONE, Z_RLE, Z_DEFAULT_COMPRESSION};

namespace {

constexpr int sixteen_bits = 4;    // bits a pixel of the default palette
constexpr int palette_bits = 8;    // bits a pixel of a palette of the picture's colours
constexpr int most_palette = 256;  // colours a palette holds at most
constexpr int rgb_bytes = 3;       // bytes a pixel of an RGB picture
constexpr int pixels_per_byte = 8 / sixteen_bits;
constexpr std::size_t message_size = 200;  // bytes of libpng's reason kept
constexpr std::size_t deflate_buffer =
    std::size_t{64} * 1024;                       // bytes: one IDAT chunk for most pictures
constexpr std::size_t chunks_and_palette = 2048;  // bytes, more than they take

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
template <class IndexOf>
void pack_row(int width, png_byte* packed, IndexOf index_of)
{
    const int pairs = width / pixels_per_byte;
    for (int i = 0; i < pairs; ++i)
        packed[i] = png_byte(index_of(2 * i) << sixteen_bits | index_of(2 * i + 1));
    if (width % pixels_per_byte != 0) packed[pairs] = png_byte(index_of(2 * pairs) << sixteen_bits);
}

// The colours of a picture, each with its palette index, in the order first seen: an open
// hash table of twice the palette's size.
class Colours {
public:
    // Index of `rgb`, added when new; -1 when the palette is full.
    int index(std::uint32_t rgb)
    {
        if (rgb == last_rgb_) return last_index_;
        std::size_t slot = (rgb * 2654435761u) >> hash_shift & (table_size - 1);
        while (used_[slot]) {
            if (keys_[slot] == rgb) return remember(rgb, indices_[slot]);
            slot = (slot + 1) & (table_size - 1);
        }
        if (count_ == most_palette) return -1;
        used_[slot] = true;
        keys_[slot] = rgb;
        indices_[slot] = count_;
        colours_[std::size_t(count_)] = rgb;
        return remember(rgb, count_++);
    }
    int count() const { return count_; }
    std::uint32_t colour(int i) const { return colours_[std::size_t(i)]; }

private:
    static constexpr std::size_t table_size = std::size_t{2} * most_palette;
    static constexpr int hash_shift = 16;
    int remember(std::uint32_t rgb, int index)
    {
        last_rgb_ = rgb;
        last_index_ = index;
        return index;
    }
    std::array<bool, table_size> used_{};
    std::array<std::uint32_t, table_size> keys_{};
    std::array<int, table_size> indices_{};
    std::array<std::uint32_t, most_palette> colours_{};
    int count_ = 0;
    std::uint32_t last_rgb_ = 0xffffffffu;  // no colour: nothing looked up yet
    int last_index_ = -1;
};

// The default palette's index of `rgb`, -1 when it holds no such colour.
int default_index(std::uint32_t rgb)
{
    for (int i = 0; i < palette_size; ++i)
        if (packed(palette[i]) == rgb) return i;
    return -1;
}

// How an RGB picture is written: the default palette, its own colours, or RGB.
enum class Kind { sixteen, own_palette, rgb };

Kind kind_of(const RgbImage& picture, Colours& colours)
{
    bool all_default = true;
    std::uint32_t last = 0xffffffffu;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t rgb = picture.at(x, y);
            if (rgb == last) continue;
            last = rgb;
            if (colours.index(rgb) < 0) return Kind::rgb;
            all_default = all_default && default_index(rgb) >= 0;
        }
    return all_default ? Kind::sixteen : Kind::own_palette;
}

void set_header(png_structp png, png_infop info, int width, int height, int bits, int type,
                const PngCompression& compression)
{
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bits, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, compression.filters);
    png_set_compression_strategy(png, compression.strategy);
    png_set_compression_level(png, compression.level);
    png_set_compression_buffer_size(png, deflate_buffer);
}

void set_palette(png_structp png, png_infop info, int count,
                 std::uint32_t (*colour)(const void*, int), const void* from)
{
    std::array<png_color, most_palette> entries{};
    for (int i = 0; i < count; ++i) {
        const Rgb c = unpacked(colour(from, i));
        entries[std::size_t(i)] = {c.r, c.g, c.b};
    }
    png_set_PLTE(png, info, entries.data(), count);
}

std::uint32_t default_colour(const void*, int i)
{
    return packed(palette[i]);
}

std::uint32_t own_colour(const void* colours, int i)
{
    return static_cast<const Colours*>(colours)->colour(i);
}

// Everything that can end in libpng's longjmp, with nothing here that needs destroying.
bool write_indexed(png_structp png, png_infop info, const IndexedImage& picture,
                   const PngCompression& compression, png_byte* row)
{
    if (setjmp(png_jmpbuf(png))) return false;
    set_header(png, info, picture.width, picture.height, sixteen_bits, PNG_COLOR_TYPE_PALETTE,
               compression);
    set_palette(png, info, palette_size, default_colour, nullptr);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        pack_row(picture.width, row, [&](int x) { return picture.at(x, y); });
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

bool write_rgb(png_structp png, png_infop info, const RgbImage& picture, Kind kind,
               Colours& colours, const PngCompression& compression, png_byte* row)
{
    if (setjmp(png_jmpbuf(png))) return false;
    const int bits = kind == Kind::sixteen ? sixteen_bits : 8;
    const int type = kind == Kind::rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE;
    set_header(png, info, picture.width, picture.height, bits, type, compression);
    if (kind == Kind::sixteen) set_palette(png, info, palette_size, default_colour, nullptr);
    if (kind == Kind::own_palette) set_palette(png, info, colours.count(), own_colour, &colours);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        if (kind == Kind::sixteen) {
            pack_row(picture.width, row, [&](int x) { return default_index(picture.at(x, y)); });
        } else if (kind == Kind::own_palette) {
            for (int x = 0; x < picture.width; ++x)
                row[x] = png_byte(colours.index(picture.at(x, y)));
        } else {
            for (int x = 0; x < picture.width; ++x) {
                const Rgb c = unpacked(picture.at(x, y));
                png_byte* to = row + std::size_t(x) * rgb_bytes;
                to[0] = c.r;
                to[1] = c.g;
                to[2] = c.b;
            }
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

// Runs `write(png, info)` with libpng's structures made and destroyed about it.
template <class Write>
std::string encode(std::vector<std::uint8_t>& file, std::size_t stored_size, Write write)
{
    file.clear();
    // Room for the pixels stored, not compressed: the callbacks then never reallocate.
    file.reserve(stored_size + chunks_and_palette);
    Output out{&file, {}};
    const HeldFloatTraps held;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, on_error, on_warning);
    if (!png) return "out of memory";
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append, flush_nothing);
    const bool written = info && write(png, info);
    png_destroy_write_struct(&png, &info);
    if (written) return "";
    return out.message[0] ? out.message : "out of memory";
}

}  // namespace

std::string encode_png(const IndexedImage& picture, std::vector<std::uint8_t>& file,
                       const PngCompression& compression)
{
    const std::size_t row_bytes = std::size_t(picture.width + 1) / pixels_per_byte;
    std::vector<png_byte> row(row_bytes);
    return encode(file, (row_bytes + 1) * std::size_t(picture.height),
                  [&](png_structp png, png_infop info) {
                      return write_indexed(png, info, picture, compression, row.data());
                  });
}

std::string encode_png(const RgbImage& picture, std::vector<std::uint8_t>& file,
                       const PngCompression& compression)
{
    Colours colours;
    const Kind kind = kind_of(picture, colours);
    const std::size_t row_bytes = kind == Kind::rgb ? std::size_t(picture.width) * rgb_bytes
                                  : kind == Kind::own_palette
                                      ? std::size_t(picture.width)
                                      : std::size_t(picture.width + 1) / pixels_per_byte;
    std::vector<png_byte> row(row_bytes);
    return encode(file, (row_bytes + 1) * std::size_t(picture.height),
                  [&](png_structp png, png_infop info) {
                      return write_rgb(png, info, picture, kind, colours, compression, row.data());
                  });
}
