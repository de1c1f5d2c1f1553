// Numbered ticks for an axis: nice steps over a range and the shortest numbers that tell them
// apart.
#pragma once

#include <string>
#include <vector>

struct Ticks {
    double step = 0.0;                // 1, 2 or 5 times a power of ten; 0: no ticks
    std::vector<double> values;       // ascending, each a whole multiple of step in the range
    std::vector<std::string> labels;  // one a value, distinct, as short as tells them apart
};

constexpr int fewest_ticks = 4, most_ticks = 8;  // an axis's tick count where a step allows
constexpr int fewest_ticks_at_worst = 3, most_ticks_at_worst = 10;  // where none does

// Ticks of the nice step whose count inside min..max (finite, min < max) is nearest six within
// fewest_ticks..most_ticks, or failing that within the worst-case bounds.
Ticks nice_ticks(double min, double max);

// The values written as tick numbers: plain decimals, or "2e8" where that is 3 or more
// characters shorter ("510000" stays, "200000000" does not), trailing
// zeros dropped, "-0" as "0"; every label reads back to its value within a thousandth of step.
std::vector<std::string> tick_labels(const std::vector<double>& values, double step);

// `value` with `digits` significant digits, in the form of the ticks' numbers: plain where
// that needs no zeros beyond those digits ("0.0125", "4510"), else as "4.51e5".
std::string with_digits(double value, int digits);

// `value` in the form of the ticks' numbers: as many decimals as the longest has after its
// point, or as many digits before "e" where they are written so ("2e8").
std::string number_like(double value, const Ticks& ticks);
