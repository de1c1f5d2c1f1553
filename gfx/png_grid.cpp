// Reading greyscale PNG pictures with libpng into grey levels.
#include "png_grid.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "platform/fp_hold.h"

namespace {

// What libpng's error callback leaves for the reader; the callback then jumps back.
struct Failure {
    char message[200] = "";
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message)
{
    Failure* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}  // a damaged ancillary chunk is no matter

const char* colour_name(int colour_type)
{
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "grey with alpha";
    case PNG_COLOR_TYPE_PALETTE: return "palette colour";
    case PNG_COLOR_TYPE_RGB: return "RGB colour";
    case PNG_COLOR_TYPE_RGB_ALPHA: return "RGB colour with alpha";
    default: return "of an unknown colour type";
    }
}

// What a file that ends before its picture does is told, in place of libpng's "Read Error".
constexpr char truncated[] = "the PNG ends early (truncated)";

// The ancillary chunks libpng knows, each a name and its NUL: skipped unread, as unknown
// ones are, for the grid needs none of them, and reading them would let a chunk's declared
// length or its compressed text make libpng allocate what the file does not hold (an sPLT
// chunk declaring 1.9 GB in a file of 162 bytes).
constexpr png_byte ignored_chunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
    "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0tRNS\0zTXt";
constexpr std::size_t chunk_name_bytes = 5;  // four letters and a NUL

// Deflate turns at most this many bytes out of each byte it is given.
constexpr double max_deflate_ratio = 1032.0;

// When `file` is a regular file: why the bytes left in it cannot hold the declared picture
// (its rows of samples, each with its filter byte, deflated as far as deflate can). Empty
// when they can, and for pipes, whose picture is held only as its rows arrive.
std::string check_declared_size(std::FILE* file, png_uint_32 width, png_uint_32 height,
                                int bit_depth)
{
    struct stat about {};
    const long at = std::ftell(file);
    if (fstat(fileno(file), &about) != 0 || !S_ISREG(about.st_mode) || at < 0) return {};
    const double left = double(about.st_size) - double(at);
    const double row_bytes = std::ceil(double(width) * bit_depth / 8.0) + 1.0;
    if (double(height) * row_bytes <= left * max_deflate_ratio) return {};
    return std::to_string(width) + " x " + std::to_string(height) + " pixels declared, more than " +
           std::to_string(about.st_size) + " bytes of file can hold";
}

// The decoding itself, between libpng's setjmp and its error jumps: every object here has a
// trivial destructor, so a jump out of libpng skips nothing. `rows` is the caller's, sized
// here once the header is known; `why` is set when the picture will not do.
bool decode(png_structp png, png_infop info, std::FILE* file, int signature_bytes,
            std::int64_t max_pixels, PngGrid* grid, std::vector<png_byte>* pixels,
            std::vector<png_bytep>* rows, std::string* why)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_sig_bytes(png, signature_bytes);
    png_read_info(png, info);
    const int colour_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (colour_type != PNG_COLOR_TYPE_GRAY) {
        *why = std::string("the picture is ") + colour_name(colour_type) + ", not greyscale";
        return false;
    }
    if (std::int64_t(width) * height > max_pixels) {
        *why = std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
               std::to_string(max_pixels);
        return false;
    }
    if (std::string too_short = check_declared_size(file, width, height, bit_depth);
        !too_short.empty()) {
        *why = std::move(too_short);
        return false;
    }
    if (bit_depth < 8) png_set_packing(png);  // one level a byte, not scaled up
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_set_interlace_handling(png);  // png_read_image then runs every pass
    png_read_update_info(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);

    grid->width = int(width);
    grid->height = int(height);
    grid->max_level = (1 << bit_depth) - 1;
    // Levels from one row of unpacked samples.
    auto append_levels = [&](const png_byte* p) {
        for (std::size_t c = 0; c < width; ++c)
            grid->levels.push_back(bit_depth == 16 ? std::uint16_t(p[2 * c] << 8 | p[2 * c + 1])
                                                   : p[c]);
    };
    if (!interlaced) {
        // Row by row: what is held grows with the rows the file really holds, whatever its
        // header declares.
        pixels->resize(row_bytes);
        for (png_uint_32 r = 0; r < height; ++r) {
            png_read_row(png, pixels->data(), nullptr);
            append_levels(pixels->data());
        }
    } else {
        // Every pass of an interlaced picture touches every row: the whole picture is held.
        pixels->resize(row_bytes * height);
        rows->resize(height);
        for (png_uint_32 r = 0; r < height; ++r) (*rows)[r] = pixels->data() + r * row_bytes;
        png_read_image(png, rows->data());
        grid->levels.reserve(std::size_t(width) * height);
        for (png_uint_32 r = 0; r < height; ++r) append_levels((*rows)[r]);
    }
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

std::string read_png_grid(std::FILE* file, int signature_bytes, std::int64_t max_pixels,
                          PngGrid& grid)
{
    const HeldFloatTraps held;
    Failure failure;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (!png) return "out of memory";
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "out of memory";
    }
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // our own limit is max_pixels
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, ignored_chunks,
                                int(sizeof ignored_chunks / chunk_name_bytes));

    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
    std::string why;
    errno = 0;
    if (!decode(png, info, file, signature_bytes, max_pixels, &grid, &pixels, &rows, &why) &&
        why.empty()) {
        why = std::ferror(file) && errno ? std::strerror(errno)
              : std::feof(file)          ? truncated
                                         : failure.message;
        if (why.empty()) why = "not a PNG picture";
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!why.empty()) grid = PngGrid{};
    return why;
}
