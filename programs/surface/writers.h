// The kinds of picture file surface writes, told by the file's name: one row each.
#pragma once

#include <string>
#include <string_view>

constexpr std::string_view standard_output_name = "-";  // -o -: the PNG to standard output

struct Writer {
    const char* ending;  // of the file's name, any case (".png")
    const char* screen;  // the screen that writes it, as GFX_SCREEN names it ("png")
};

// The writer for `path` by its ending, the PNG writer for standard_output_name; nullptr
// when no writer makes that kind of file.
const Writer* writer_for(std::string_view path);

std::string writer_endings();  // the endings written, for messages: ".png"

// The screen that writes the picture to `path` ("png:plot.png"); `path` has a writer.
std::string output_screen(const std::string& path);
