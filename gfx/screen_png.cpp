// The image screen: the finished picture written to a 4-bit indexed PNG file.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fp_hold.h"
#include "framebuffer.h"
#include "screen.h"

namespace {

constexpr int exit_write_failed = 1;

// The mode a newly created file gets: read and write for all, less the umask.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A file of our own beside `path`, to be renamed over it once complete; -1 and errno on failure.
int create_temporary(const std::string& path, std::string& temporary)
{
    temporary = path + ".XXXXXX";
    return mkstemp(temporary.data());
}

// Writes the framebuffer as PNG to a temporary file, then renames it over `path`.
// Returns an empty string, or the reason it failed; never leaves the temporary behind.
std::string write_png(const Framebuffer& framebuffer, const std::string& path)
{
    std::string temporary;
    const int fd = create_temporary(path, temporary);
    if (fd < 0) return std::strerror(errno);
    fchmod(fd, new_file_mode());  // mkstemp makes it private

    FILE* file = fdopen(fd, "wb");
    if (!file) {
        std::string why = std::strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        return why;
    }

    png_color colours[palette_size];
    for (int i = 0; i < palette_size; ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(framebuffer.width());
    image.height = png_uint_32(framebuffer.height());
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = palette_size;

    std::string why;
    errno = 0;
    {
        const HeldFloatTraps held;
        if (!png_image_write_to_stdio(&image, file, 0, framebuffer.pixels(), framebuffer.width(),
                                      colours))
            why = errno ? std::strerror(errno) : image.message;
    }
    if (why.empty() && fflush(file) != 0) why = std::strerror(errno);
    if (why.empty() && fsync(fileno(file)) != 0) why = std::strerror(errno);
    if (fclose(file) != 0 && why.empty()) why = std::strerror(errno);
    if (why.empty() && rename(temporary.c_str(), path.c_str()) != 0) why = std::strerror(errno);
    if (!why.empty()) unlink(temporary.c_str());
    const HeldFloatTraps held;
    png_image_free(&image);
    return why;
}

class PngScreen final : public Screen {
public:
    PngScreen(const Framebuffer& framebuffer, std::string path)
        : framebuffer_(framebuffer), path_(std::move(path))
    {}

    int wait_key() override { return 0; }  // no keyboard: the wait ends at once

    void close() override
    {
        const std::string why = write_png(framebuffer_, path_);
        if (why.empty()) return;
        std::fprintf(stderr, "cannot write %s: %s\n", path_.c_str(), why.c_str());
        std::exit(exit_write_failed);
    }

private:
    const Framebuffer& framebuffer_;
    std::string path_;
};

}  // namespace

std::unique_ptr<Screen> open_png_screen(const Framebuffer& framebuffer, const std::string& path,
                                        std::string& why)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        why = path + " is not a regular file";
        return nullptr;
    }
    // Find out now whether the picture can be written there, leaving nothing behind.
    std::string temporary;
    const int fd = create_temporary(path, temporary);
    if (fd < 0) {
        why = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    close(fd);
    unlink(temporary.c_str());
    return std::make_unique<PngScreen>(framebuffer, path);
}
