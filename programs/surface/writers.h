// The kinds of picture file surface writes, told by the file's name: one row each.
#pragma once

#include <string>
#include <string_view>

constexpr std::string_view standard_output_name = "-";  // -o -: the PNG to standard output

struct Writer {
    const char* kind;    // as --format names it ("png")
    const char* ending;  // of the file's name, any case (".png")
    const char* screen;  // the screen that writes it, as GFX_SCREEN names it ("png")
};

// The writer for `path` by its ending, the PNG writer for standard_output_name; nullptr
// when no writer makes that kind of file.
const Writer* writer_for(std::string_view path);

std::string writer_endings();  // the endings written, for messages: ".png, .svg"
const Writer* writer_of_kind(std::string_view kind);  // by --format's name; nullptr: none
std::string writer_kinds();                           // "png|svg"

// The screen that writes the picture to `path` ("png:plot.png"): the writer of `kind` when it
// is not empty, else the one for the name; `path` has a writer.
std::string output_screen(const std::string& path, const std::string& kind);
