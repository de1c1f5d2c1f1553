// Reading a grid of numbers written as text, one row a line, from a file or a pipe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "grid.h"

namespace data {

// The text of a grid: one row a line, values separated by commas, semicolons, tabs or spaces
// (one kind a file, told by the first row), `#` to the end of a line a comment, blank lines
// skipped, an optional first line in which no field starts with a number (column headers)
// skipped. A value `nan`, `inf` (any case, either sign), `NA` or an empty field between
// separators is missing.
//
// Reads `fd` to its end in chunks, never holding more of the text than a few lines; `start`
// holds bytes a caller has already read from `fd` (to tell the kind of file), taken first.
// `name` names the input in messages. nullopt and `error` set, as "NAME:LINE: ..." or
// "NAME:LINE:COLUMN: ..." (1-based, in bytes), when the text is not a grid of at least
// 2 x 2 and at most `max_values` values, or cannot be read; it stops at the first fault.
std::optional<Grid> read_text_grid(int fd, const std::string& name, std::string& error,
                                   std::string_view start = {},
                                   std::int64_t max_values = max_grid_values);

// Opens `path` for reading, "-" meaning standard input; `name` gets what messages call it
// (the path, or "standard input"). -1 and `error` set ("PATH: reason") when it cannot.
int open_grid_input(const std::string& path, std::string& name, std::string& error);

}  // namespace data
