// The images a terminal screen sends (kitty, iTerm2, sixels) read back into their pixels.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

// `text` in base 64 as bytes; other characters ('=' padding) are skipped.
inline std::vector<unsigned char> from_base64(const std::string& text)
{
    // A character's position is its 6-bit value: 'A' is 0, 'a' 26, '0' 52.
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned char> bytes;
    unsigned bits = 0;
    int bit_count = 0;
    for (char c : text) {
        const std::size_t value = alphabet.find(c);
        if (value == std::string::npos) continue;
        bits = bits << 6 | unsigned(value);
        bit_count += 6;
        // Eight bits or more make a byte, and the rest wait for the next character. "QU" is 16 and
        // 20, 12 bits holding 1044: shifted right by 4 that gives 65, with 4 bits left over. The
        // cast drops older bits still above the byte.
        if (bit_count >= 8) {
            bit_count -= 8;
            bytes.push_back(static_cast<unsigned char>(bits >> bit_count));
        }
    }
    // Fewer than 8 bits left at the end are padding and are dropped.
    return bytes;
}

// An image a terminal screen sent: the sequence's header and its pixels.
struct SentImage {
    std::string header;     // kitty: the keys of the first sequence; iTerm2: the arguments;
                            // sixel: the raster attributes
    std::size_t bytes = 0;  // of its sequences
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB of each, row after row; sixels: as its
                                     // register's percent gives it, pixels left out black
    int registers = 0;               // sixels: the colours defined
    // The index is not checked: x and y must lie within width and height, so tests compare the
    // size first.
    std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * std::size_t(width) + x]; }
};

// A file that does not decode leaves the size 0 x 0 and `rgb` empty, which a caller sees as a
// wrong size.
inline void from_png(const std::vector<unsigned char>& file, SentImage& image)
{
    const Picture picture = decode_png(file);
    if (!picture.ok) return;
    image.width = picture.width;
    image.height = picture.height;
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3)
        image.rgb.push_back(std::uint32_t(picture.rgb[i]) << 16 |
                            std::uint32_t(picture.rgb[i + 1]) << 8 | picture.rgb[i + 2]);
}

// Kitty's images, their data in chunks of sequences that say m=1 while more follow.
inline std::vector<SentImage> kitty_images(const std::string& out)
{
    std::vector<SentImage> images;
    // Only a sequence opening with a=T starts an image; the chunks after it are gathered by the
    // inner loop.
    for (std::size_t at = out.find("\033_Ga=T"); at != std::string::npos;
         at = out.find("\033_Ga=T", at + 1)) {
        SentImage image;
        std::string data;
        std::size_t from = at;
        for (bool more = true; more;) {
            const std::size_t end = out.find("\033\\", from);
            if (end == std::string::npos) break;
            const std::string sequence = out.substr(from + 3, end - from - 3);  // after ESC _ G
            const std::size_t semicolon = sequence.find(';');
            const std::string control = sequence.substr(0, semicolon);
            // Later chunks have control keys too, but the header keeps those of the first.
            if (image.header.empty()) image.header = control;
            more = control.find("m=1") != std::string::npos;
            if (semicolon != std::string::npos) data += sequence.substr(semicolon + 1);
            // Set again at each chunk, so it ends as the distance from the first ESC to the end of
            // the last sequence.
            image.bytes = end + 2 - at;
            from = out.find("\033_G", end);
            if (from == std::string::npos) break;
        }
        // f=100 marks PNG data; with another format the image is still listed, but without pixels.
        if (image.header.find("f=100") != std::string::npos) from_png(from_base64(data), image);
        images.push_back(image);
    }
    return images;
}

// iTerm2's images: ESC ] 1337 ; File = ARGUMENTS : BASE64 BEL, here PNG files.
inline std::vector<SentImage> iterm2_images(const std::string& out)
{
    std::vector<SentImage> images;
    const std::string begin = "\033]1337;File=";
    for (std::size_t at = out.find(begin); at != std::string::npos; at = out.find(begin, at + 1)) {
        const std::size_t colon = out.find(':', at);
        const std::size_t end = out.find('\a', at);
        // A sequence cut off before its colon or BEL ends the search, and that image is not
        // listed.
        if (colon == std::string::npos || end == std::string::npos) break;
        SentImage image;
        image.header = out.substr(at + begin.size(), colon - at - begin.size());
        image.bytes = end + 1 - at;
        from_png(from_base64(out.substr(colon + 1, end - colon - 1)), image);
        images.push_back(image);
    }
    return images;
}

// Sixel images: DCS ... q, raster attributes, colour registers in percent, six rows a band.
inline std::vector<SentImage> sixel_images(const std::string& out)
{
    constexpr int most_registers = 256;
    std::vector<SentImage> images;
    for (std::size_t at = out.find("\033P"); at != std::string::npos;
         at = out.find("\033P", at + 1)) {
        const std::size_t q = out.find('q', at);
        const std::size_t end = out.find("\033\\", at);
        if (q == std::string::npos || end == std::string::npos) break;
        SentImage image;
        image.bytes = end + 2 - at;
        // Registers start black for each image, so no colour carries over from the one before.
        std::vector<std::uint32_t> registers(most_registers, 0);
        std::uint32_t colour = 0;
        int x = 0;
        int band = 0;
        // Reads digits from `i` on and leaves `i` at the first character that is not one; with no
        // digits it returns 0.
        auto number = [&](std::size_t& i) {
            int n = 0;
            while (i < end && std::isdigit(static_cast<unsigned char>(out[i])))
                n = n * 10 + (out[i++] - '0');
            return n;
        };
        // Draws one sixel `count` times to the right. Bit 0 is the top row of the band, so '@' (1)
        // sets just that row and '~' (63) all six; bit 3 in band 2 is row 15. Clear bits leave
        // what an earlier colour drew.
        auto put = [&](int bits, int count) {
            for (int k = 0; k < count; ++k, ++x)
                for (int row = 0; row < 6; ++row)
                    if (bits >> row & 1) {
                        const int y = band * 6 + row;
                        // The last band may reach below the picture: 100 rows take 17 bands, 102
                        // rows, and the extra two are cut here. `x` moves on even where nothing is
                        // stored.
                        if (x < image.width && y < image.height)
                            image.rgb[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] =
                                colour;
                    }
        };
        for (std::size_t i = q + 1; i < end;) {
            const char c = out[i];
            if (c == '"') {
                const std::size_t from = ++i;
                std::vector<int> n;
                for (;;) {
                    n.push_back(number(i));
                    if (out[i] != ';') break;
                    ++i;
                }
                image.header = out.substr(from, i - from);
                // The last two of the four numbers are the width and height; pixels can be stored
                // only once these are known.
                if (n.size() == 4) {
                    image.width = n[2];
                    image.height = n[3];
                    image.rgb.assign(std::size_t(image.width) * std::size_t(image.height), 0);
                }
            } else if (c == '#') {
                ++i;
                // The remainder keeps the index inside the table.
                const int r = number(i) % most_registers;
                if (out[i] == ';') {  // #N;2;R;G;B: a colour defined, in percent
                    int v[4] = {};
                    // Each pass steps over a semicolon, then reads a number; v[0] takes the 2 and
                    // v[1] to v[3] the percentages.
                    for (int& part : v) {
                        ++i;
                        part = number(i);
                    }
                    auto level = [](int percent) {
                        // Rounds to the nearest level: 33 percent is 8465 / 100, so 84.
                        // to_the_percent in test_terminal_picture.cpp rounds the same way, and its
                        // exact comparisons need the two to agree.
                        return std::uint32_t(percent * 255 + 50) / 100;
                    };
                    registers[std::size_t(r)] = level(v[1]) << 16 | level(v[2]) << 8 | level(v[3]);
                    // Counts definitions, so a register defined twice counts twice.
                    ++image.registers;
                }
                // A definition also selects its register; "#3" alone selects what was defined
                // before.
                colour = registers[std::size_t(r)];
            } else if (c == '!') {
                ++i;
                const int count = number(i);
                // The character after the count is the sixel to repeat: "!12~" fills 12 columns of
                // the band.
                put(out[i] - '?', count);
                ++i;
            } else if (c == '$') {
                // Back to the left edge in the same band, so that the next colour can be laid over
                // it.
                x = 0;
                ++i;
            } else if (c == '-') {
                x = 0;
                ++band;
                ++i;
            } else {
                // Sixels run from '?' (0) to '~' (63); other characters, such as line breaks, are
                // passed over.
                if (c >= '?' && c <= '~') put(c - '?', 1);
                ++i;
            }
        }
        images.push_back(image);
    }
    return images;
}
