// Escaping control characters in text to be shown.
#include "escape.h"

namespace {

constexpr char hex_digits[] = "0123456789abcdef";
constexpr unsigned first_c1 = 0x80, last_c1 = 0x9f;  // code points of the C1 controls

// Bytes in the UTF-8 sequence that starts at `at` and stands for a code point that is no
// control character; 0 when the bytes there are no such sequence (or a control).
std::size_t printable_sequence(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    if (lead >= 0x20 && lead < 0x7f) return 1;
    std::size_t length = 0;
    unsigned code = 0;
    unsigned smallest = 0;  // below this the sequence is overlong
    if ((lead & 0xe0) == 0xc0) {
        length = 2, code = lead & 0x1f, smallest = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, code = lead & 0x0f, smallest = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;  // ASCII controls, DEL, continuation bytes, 0xf8..0xff
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3f);
    }
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    if (code < smallest || code > 0x10ffff || surrogate) return 0;
    if (code >= first_c1 && code <= last_c1) return 0;
    return length;
}

}  // namespace

std::string escape_controls(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '\\') {
            shown += "\\\\";
            ++at;
        } else if (const std::size_t length = printable_sequence(text, at); length > 0) {
            shown.append(text.substr(at, length));
            at += length;
        } else {
            const auto byte = static_cast<unsigned char>(text[at++]);
            shown += "\\x";
            shown += hex_digits[byte >> 4];
            shown += hex_digits[byte & 0xf];
        }
    }
    return shown;
}

std::string quoted_word(std::string_view text, std::size_t longest)
{
    std::size_t characters = 0, end = 0;
    for (; end < text.size(); ++end)
        if (!continues_character(text[end]) && ++characters > longest) break;
    std::string quoted;
    quoted.reserve(end + sizeof "'...'");
    quoted += '\'';
    quoted.append(text.substr(0, end));
    if (end < text.size()) quoted += "...";
    quoted += '\'';
    return quoted;
}
