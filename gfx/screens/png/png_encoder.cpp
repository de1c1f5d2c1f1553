// The framebuffer as a PNG file, made in memory: with libpng's low-level calls, or, in true
// colour, in bands of rows deflated side by side.
#include "png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>

#include "platform/cores.h"
#include "platform/fp_hold.h"
#include "platform/threads.h"

const PngCompression best_png_compression{PNG_FILTER_NONE, Z_RLE, Z_DEFAULT_COMPRESSION};
constexpr int image_level = 6;
const PngCompression image_png_compression{PNG_FILTER_SUB, Z_DEFAULT_STRATEGY, image_level};

namespace {

constexpr int sixteen_bits = 4;    // bits a pixel of the default palette
constexpr int palette_bits = 8;    // bits a pixel of a palette of the picture's colours
constexpr int most_palette = 256;  // colours a palette holds at most
constexpr int rgb_bytes = 3;       // bytes a pixel of an RGB picture
constexpr int rgba_bytes = 4;      // bytes a pixel of an RGBA picture
constexpr int alpha_shift = 24;    // of an 0xAARRGGBB pixel's alpha
constexpr std::uint32_t opaque_alpha = 0xffu;
constexpr int pixels_per_byte = 8 / sixteen_bits;
constexpr std::size_t message_size = 200;  // bytes of libpng's reason kept
constexpr std::size_t deflate_buffer =
    std::size_t{64} * 1024;                       // bytes: one IDAT chunk for most pictures
constexpr std::size_t chunks_and_palette = 2048;  // bytes, more than they take
constexpr std::size_t band_bytes = std::size_t{64} * 1024;  // rows' bytes deflated by themselves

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

// How a picture is written: the default palette, its own colours, RGB, or RGBA (its pixels
// 0xAARRGGBB).
enum class Kind { sixteen, own_palette, rgb, rgba };

// Bytes a pixel of a banded picture (one of its own palette, RGB or RGBA) takes.
std::size_t pixel_bytes(Kind kind)
{
    return kind == Kind::own_palette ? 1 : kind == Kind::rgba ? rgba_bytes : rgb_bytes;
}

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

// The default palette's 16 colours, as the file's palette.
void set_default_palette(png_structp png, png_infop info)
{
    png_color entries[palette_size];
    for (int i = 0; i < palette_size; ++i) entries[i] = {palette[i].r, palette[i].g, palette[i].b};
    png_set_PLTE(png, info, entries, palette_size);
}

// A width x height picture, 4 bits a pixel in the default palette, index_of(x, y) its
// pixels'. Everything that can end in libpng's longjmp, with nothing here that needs
// destroying.
template <class IndexOf>
bool write_sixteen(png_structp png, png_infop info, int width, int height,
                   const PngCompression& compression, png_byte* row, IndexOf index_of)
{
    if (setjmp(png_jmpbuf(png))) return false;
    set_header(png, info, width, height, sixteen_bits, PNG_COLOR_TYPE_PALETTE, compression);
    set_default_palette(png, info);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        pack_row(width, row, [&](int x) { return index_of(x, y); });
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

// A PNG chunk: its length, type, data and CRC, appended to `file`.
void put_chunk(std::vector<std::uint8_t>& file, const char (&type)[5], const std::uint8_t* data,
               std::size_t size)
{
    const auto put_32 = [&file](std::uint32_t v) {
        for (const int shift : {24, 16, 8, 0}) file.push_back(std::uint8_t(v >> shift));
    };
    put_32(std::uint32_t(size));
    const std::size_t type_at = file.size();
    file.insert(file.end(), type, type + 4);
    if (size > 0) file.insert(file.end(), data, data + size);
    put_32(std::uint32_t(crc32(crc32(0, nullptr, 0), file.data() + type_at, uInt(size + 4))));
}

// One band of rows of the picture, filtered (no filter: a 0 before each row) and deflated
// by itself, ending on a byte (Z_SYNC_FLUSH) or, the last, the stream's end: the bands
// joined are one deflate stream, as pigz makes one. Done on any thread.
struct Band {
    const RgbImage* picture = nullptr;
    Kind kind = Kind::rgb;
    const Colours* colours = nullptr;  // an own palette's
    const PngCompression* compression = nullptr;
    int filter = PNG_FILTER_VALUE_NONE;  // every row's: none, sub, up or Paeth
    int first = 0, last = -1;            // rows
    bool final = false;
    std::vector<std::uint8_t> deflated;
    std::size_t raw_size = 0;  // bytes of the rows filtered
    std::uint32_t adler = 0;   // of those bytes
    bool ok = false;

    // `raw` and `out`: the thread's room, kept from band to band; the band keeps its
    // deflated bytes.
    void run(std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>& out)
    {
        try {
            deflate_rows(raw, out);
        } catch (const std::bad_alloc&) {  // said once, by the caller, as out of memory
            ok = false;
        }
    }
    void deflate_rows(std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>& out)
    {
        const std::size_t row_bytes = std::size_t(picture->width) * pixel_bytes(kind) + 1;
        raw.resize(row_bytes * std::size_t(last - first + 1));
        Colours lookup = colours ? *colours : Colours{};  // its own: the lookup remembers
        if (filter == PNG_FILTER_VALUE_NONE) {
            std::uint8_t* at = raw.data();
            for (int y = first; y <= last; ++y) {
                *at++ = PNG_FILTER_VALUE_NONE;
                at = put_row(y, at, lookup);
            }
        } else {
            filter_rows(raw.data(), row_bytes - 1, lookup);
        }
        raw_size = raw.size();
        adler = std::uint32_t(adler32(adler32(0, nullptr, 0), raw.data(), uInt(raw.size())));
        z_stream z{};
        constexpr int raw_deflate = -15, memory_level = 8;  // no zlib header: joined below
        if (deflateInit2(&z, compression->level, Z_DEFLATED, raw_deflate, memory_level,
                         compression->strategy) != Z_OK)
            return;
        out.resize(deflateBound(&z, uLong(raw.size())) + band_slack);
        z.next_in = raw.data();
        z.avail_in = uInt(raw.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        const int result = deflate(&z, final ? Z_FINISH : Z_SYNC_FLUSH);
        const bool done = final ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
        const std::size_t size = z.total_out;
        deflateEnd(&z);
        if (!done) return;
        deflated.assign(out.begin(), out.begin() + std::ptrdiff_t(size));
        ok = true;
    }
    static constexpr std::size_t band_slack = 64;  // bytes beyond deflateBound for the flush

    // Row y's pixels' bytes from `at` on, unfiltered; where they end.
    std::uint8_t* put_row(int y, std::uint8_t* at, Colours& lookup) const
    {
        for (int x = 0; x < picture->width; ++x) {
            const std::uint32_t rgb = picture->at(x, y);
            if (kind == Kind::own_palette) {
                *at++ = std::uint8_t(lookup.index(rgb));
                continue;
            }
            const Rgb c = unpacked(rgb);
            *at++ = c.r;
            *at++ = c.g;
            *at++ = c.b;
            if (kind == Kind::rgba) *at++ = std::uint8_t(rgb >> alpha_shift);
        }
        return at;
    }

    // The band's rows, each `bytes` long after its filter byte, by `filter` from the row
    // above (the picture's first row's: zeros), into `at`.
    void filter_rows(std::uint8_t* at, std::size_t bytes, Colours& lookup) const
    {
        const std::size_t step = pixel_bytes(kind);  // to the byte of the pixel on the left
        std::vector<std::uint8_t> row(bytes), above(bytes, 0);
        if (first > 0) put_row(first - 1, above.data(), lookup);
        for (int y = first; y <= last; ++y) {
            put_row(y, row.data(), lookup);
            *at++ = std::uint8_t(filter);
            for (std::size_t i = 0; i < bytes; ++i) {
                const int a = i >= step ? row[i - step] : 0, b = above[i];
                const int c = i >= step ? above[i - step] : 0;
                int predicted = a;  // sub
                if (filter == PNG_FILTER_VALUE_UP) {
                    predicted = b;
                } else if (filter == PNG_FILTER_VALUE_PAETH) {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                              pc = std::abs(p - c);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                }
                *at++ = std::uint8_t(row[i] - predicted);
            }
            row.swap(above);
        }
    }
};

// The one filter a banded picture's rows take, from libpng's mask of them: Paeth where it
// names Paeth, else up, else sub, else none.
int band_filter(int filters)
{
    if (filters & PNG_FILTER_PAETH) return PNG_FILTER_VALUE_PAETH;
    if (filters & PNG_FILTER_UP) return PNG_FILTER_VALUE_UP;
    if (filters & PNG_FILTER_SUB) return PNG_FILTER_VALUE_SUB;
    return PNG_FILTER_VALUE_NONE;
}

// The bands shared by the threads that deflate them.
struct SharedBands {
    std::vector<Band>* bands;
    std::atomic<std::size_t> next{0};  // the next band no thread has taken
    int running = 0;                   // helpers not done yet, under `lock`
    std::mutex lock;
    std::condition_variable done;
};

// Deflates the bands no thread has taken, one at a time, with room of this thread's own.
void take_bands(SharedBands& s)
{
    std::vector<std::uint8_t> raw, out;
    for (std::size_t i; (i = s.next.fetch_add(1)) < s.bands->size();) (*s.bands)[i].run(raw, out);
}

// Runs every band, on as many threads as there are processors to spare (at most one a
// band); the file is the same whichever ran which.
void run_bands(std::vector<Band>& bands)
{
    SharedBands shared;
    shared.bands = &bands;
    const auto helper = [](void* context) {
        auto& s = *static_cast<SharedBands*>(context);
        take_bands(s);
        const std::lock_guard<std::mutex> held(s.lock);
        if (--s.running == 0) s.done.notify_one();
    };
    constexpr int most_helpers = 7;
    const int helpers = std::min({usable_cores() - 1, int(bands.size()) - 1, most_helpers});
    for (int h = 0; h < helpers; ++h) {
        {
            const std::lock_guard<std::mutex> held(shared.lock);
            ++shared.running;
        }
        if (!start_thread(helper, &shared)) {
            const std::lock_guard<std::mutex> held(shared.lock);
            --shared.running;
            break;
        }
    }
    take_bands(shared);
    std::unique_lock<std::mutex> held(shared.lock);
    shared.done.wait(held, [&] { return shared.running == 0; });
}

// The PNG file of a picture in 8-bit RGB or RGBA, or in its own palette of `colours`
// (own_palette), written here in bands deflated side by side: "" when done, else the reason.
std::string write_banded(const RgbImage& picture, Kind kind, const Colours* colours,
                         const PngCompression& compression, std::vector<std::uint8_t>& file)
{
    const std::size_t row_bytes = std::size_t(picture.width) * pixel_bytes(kind) + 1;
    const int rows_per_band = int(std::max<std::size_t>(1, band_bytes / row_bytes));
    std::vector<Band> bands;
    for (int first = 0; first < picture.height; first += rows_per_band) {
        Band& b = bands.emplace_back();
        b.picture = &picture;
        b.kind = kind;
        b.colours = colours;
        b.compression = &compression;
        b.filter = band_filter(compression.filters);
        b.first = first;
        b.last = std::min(first + rows_per_band, picture.height) - 1;
        b.final = b.last == picture.height - 1;
    }
    run_bands(bands);
    std::size_t deflated = 0;
    for (const Band& b : bands) {
        if (!b.ok) return "out of memory";
        deflated += b.deflated.size();
    }
    file.clear();
    file.reserve(deflated + chunks_and_palette);
    constexpr std::uint8_t signature[] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
    file.insert(file.end(), std::begin(signature), std::end(signature));
    const auto big_endian = [](std::uint8_t* to, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) to[i] = std::uint8_t(v >> (24 - 8 * i));
    };
    std::uint8_t header[13] = {};
    big_endian(header, std::uint32_t(picture.width));
    big_endian(header + 4, std::uint32_t(picture.height));
    header[8] = palette_bits;
    header[9] = kind == Kind::own_palette ? PNG_COLOR_TYPE_PALETTE
                : kind == Kind::rgba      ? PNG_COLOR_TYPE_RGB_ALPHA
                                          : PNG_COLOR_TYPE_RGB;
    put_chunk(file, "IHDR", header, sizeof header);
    const std::uint8_t intent = PNG_sRGB_INTENT_PERCEPTUAL;
    put_chunk(file, "sRGB", &intent, 1);
    if (kind == Kind::own_palette) {
        std::vector<std::uint8_t> entries;
        for (int i = 0; i < colours->count(); ++i) {
            const Rgb c = unpacked(colours->colour(i));
            entries.insert(entries.end(), {c.r, c.g, c.b});
        }
        put_chunk(file, "PLTE", entries.data(), entries.size());
    }
    // The zlib stream, one IDAT: its header (deflate, 32 KB window, the fastest level's
    // flag), the bands, and the Adler-32 of all the rows; written in place, its CRC after.
    constexpr std::uint8_t zlib_header[] = {0x78, 0x01};
    constexpr std::size_t adler_bytes = 4;
    std::uint8_t length[4];
    big_endian(length, std::uint32_t(sizeof zlib_header + deflated + adler_bytes));
    file.insert(file.end(), std::begin(length), std::end(length));
    const std::size_t type_at = file.size();
    file.insert(file.end(), {'I', 'D', 'A', 'T'});
    file.insert(file.end(), std::begin(zlib_header), std::end(zlib_header));
    std::uint32_t adler = std::uint32_t(adler32(0, nullptr, 0));
    for (const Band& b : bands) {
        file.insert(file.end(), b.deflated.begin(), b.deflated.end());
        adler = std::uint32_t(adler32_combine(adler, b.adler, z_off_t(b.raw_size)));
    }
    std::uint8_t check[4];
    big_endian(check, adler);
    file.insert(file.end(), std::begin(check), std::end(check));
    big_endian(check, std::uint32_t(crc32(crc32(0, nullptr, 0), file.data() + type_at,
                                          uInt(file.size() - type_at))));
    file.insert(file.end(), std::begin(check), std::end(check));
    put_chunk(file, "IEND", nullptr, 0);
    return "";
}

}  // namespace

std::string encode_png(const IndexedImage& picture, std::vector<std::uint8_t>& file,
                       const PngCompression& compression)
{
    const std::size_t row_bytes = std::size_t(picture.width + 1) / pixels_per_byte;
    std::vector<png_byte> row(row_bytes);
    return encode(
        file, (row_bytes + 1) * std::size_t(picture.height), [&](png_structp png, png_infop info) {
            return write_sixteen(png, info, picture.width, picture.height, compression, row.data(),
                                 [&](int x, int y) { return picture.at(x, y); });
        });
}

std::string encode_png(const RgbImage& picture, std::vector<std::uint8_t>& file,
                       const PngCompression& compression)
{
    Colours colours;
    const Kind kind = kind_of(picture, colours);
    if (kind != Kind::sixteen) {
        const HeldFloatTraps held;
        return write_banded(picture, kind, kind == Kind::own_palette ? &colours : nullptr,
                            compression, file);
    }
    const std::size_t row_bytes = std::size_t(picture.width + 1) / pixels_per_byte;
    std::vector<png_byte> row(row_bytes);
    return encode(
        file, (row_bytes + 1) * std::size_t(picture.height), [&](png_structp png, png_infop info) {
            return write_sixteen(png, info, picture.width, picture.height, compression, row.data(),
                                 [&](int x, int y) { return default_index(picture.at(x, y)); });
        });
}

std::string encode_png(const ArgbImage& picture, std::vector<std::uint8_t>& file,
                       const PngCompression& compression)
{
    const RgbImage pixels{picture.pixels, picture.width, picture.height, picture.stride};
    bool opaque = true;
    for (int y = 0; y < picture.height && opaque; ++y)
        for (int x = 0; x < picture.width && opaque; ++x)
            opaque = pixels.at(x, y) >> alpha_shift == opaque_alpha;
    const HeldFloatTraps held;
    return write_banded(pixels, opaque ? Kind::rgb : Kind::rgba, nullptr, compression, file);
}
