// A finished picture file written out whole, to its path or the standard output.
#pragma once

#include <cstddef>
#include <string>

constexpr char standard_output_path[] = "-";  // png:-, svg:- write to standard output

// Whether the file screen may write `path` later: "" when it may, else why. Leaves nothing.
std::string check_picture_path(const std::string& path);

// Writes the `size` bytes at `data` to `path` whole (platform/replace_file.h), or to the
// standard output; `why` not empty, or a failed write, ends the program with one line and
// status 1.
void write_picture_or_end(const std::string& path, const void* data, std::size_t size,
                          std::string why);
