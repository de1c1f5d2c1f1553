// surface's options, one row each: getopt_long's table, --help, the redraw line and the manual
// are all made from these rows.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "programs/surface/options.h"

struct OptionRow {
    const char* name;    // the long name, without "--"; only the full name is accepted
    char letter;         // the short letter, or 0
    const char* value;   // the value's name ("MIN:MAX", "PX|fit"); nullptr: takes none
    const char* help;    // --help's words after the option, with the default in parentheses
    const char* manual;  // the manual's paragraph (roff); nullptr: said with the next row's
    Request request;     // Request::draw, or what the option asks for instead (help, version)
    // Reads the value (or, taking none, sets the option) into `o`: "" when it is good, else
    // why not ("is not a positive number"), to follow "--name: 'VALUE' ".
    std::string (*read)(std::string_view value, Options& o);
    // The redraw line: whether `o` holds the default (nullptr: never printed), and the value as
    // printed, reading back to the same setting (nullptr for an option that takes none).
    bool (*is_default)(const Options& o);
    std::string (*printed)(const Options& o);
    bool grid_default;  // a grid gives its default: with --data it is always printed
};

std::span<const OptionRow> option_rows();  // in the order of --help and the manual

// The step along the curves when none is given: with joined curves the wider range over the
// picture's wider side (about a pixel a step where a curve crosses the whole picture, so
// that each height is still sampled once whatever the fitted scale); with points a
// thousandth of the y range.
float default_sample_step(const Options& o);
