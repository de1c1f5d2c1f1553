// The command line that draws a picture again: surface with the options that make it.
#pragma once

#include <string>
#include <string_view>

#include "programs/surface/options.h"

// "surface --view=X,Y,Z ... 'EXPRESSION'": the view, the scale when one is set, and every
// other setting that differs from the defaults (with --data, every setting a grid's defaults
// would fill in), each number as "%.9g" writes it, so that it reads back to the same float;
// no output file. Parsed again it gives the same Options.
std::string redraw_command(const Options& o);

// `text` as one word for a POSIX shell: in single quotes unless it needs none.
std::string shell_quoted(std::string_view text);
