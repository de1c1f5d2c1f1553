// Text for the 8 x 8 font from what the user typed.
#include "programs/surface/label_text.h"

#include "platform/escape.h"

std::string font_text(std::string_view text)
{
    const std::string escaped = escape_controls(text);  // valid UTF-8 from here on
    std::string shown;
    for (std::size_t i = 0; i < escaped.size();) {
        const auto lead = static_cast<unsigned char>(escaped[i]);
        // In valid UTF-8 the lead byte alone gives the length: 0xc3 means 2, 0xe2 means 3.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        if (length == 1) {
            shown += char(lead);
        } else if (length == 2 && i + 1 < escaped.size()) {
            // For é, bytes 0xc3 0xa9: 3 << 6 | 0x29 is 0xe9, its Latin-1 byte.
            const unsigned code =
                (lead & 0x1fu) << 6 | (static_cast<unsigned char>(escaped[i + 1]) & 0x3fu);
            shown += code <= 0xff ? char(code) : beyond_latin1;
        } else {
            // Three and four byte characters start at U+0800; each becomes a single box.
            shown += beyond_latin1;
        }
        i += length;
    }
    return shown;
}
