// Text from the user (a setting, a file name) made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

// `text` with every byte a terminal could take for a control written as \xHH: the C0
// controls and DEL, the C1 controls (U+0080..U+009F) and bytes that are not UTF-8; a
// backslash is written \\, so that the escapes cannot be mistaken. Everything else, UTF-8
// letters among it, stays as it is.
std::string escape_controls(std::string_view text);

// Whether byte `c` continues a UTF-8 character (10xxxxxx) rather than starting one: text is
// cut, and its characters counted, only where this is false.
constexpr bool continues_character(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0u) == 0x80u;
}

// A word the user gave, as an error line quotes it: in single quotes, cut after `longest`
// characters (UTF-8 characters counted, never cut inside one) with "..." before the closing
// quote, so that a line stays short whatever was given.
std::string quoted_word(std::string_view text, std::size_t longest);
