// Decimal numbers read from text the one way every input reads them.
#pragma once

#include <charconv>

// Reads a decimal number as std::from_chars does (no '+', no hex: the caller handles a sign
// of its own), with one difference: a number too small in magnitude for the type reads as
// the nearest value the type holds, a subnormal or a zero of its sign ("1e-400" is 0 in
// double, "1e-300" is 0 in float). Only a number too large for the type is
// result_out_of_range, and then `value` is unchanged. `ptr` is after what was read.
std::from_chars_result read_number(const char* first, const char* last, double& value);
std::from_chars_result read_number(const char* first, const char* last, float& value);
