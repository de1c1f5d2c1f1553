// Text from the user as the 8 x 8 font shows it: controls escaped, UTF-8 read as Latin-1.
#pragma once

#include <string>
#include <string_view>

constexpr char beyond_latin1 = '\x7f';  // shown for a character beyond Latin-1: the hollow box

// `text` with its control characters and bytes that are not UTF-8 escaped ("\x1b"), then each
// character as its Latin-1 byte, or beyond_latin1 where Latin-1 has none.
std::string font_text(std::string_view text);
