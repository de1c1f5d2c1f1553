// Nice tick steps and their numbers.
#include "programs/surface/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Picks evenly spaced round values inside a range and writes them as short, distinct numbers.
// nice_ticks tries steps of 5, 2 and 1 times falling powers of ten, has multiples list the values
// each puts in the range, keeps the step whose count is nearest the preferred one and passes its
// values to tick_labels. That tries plain and exponent forms with growing precision until
// read_back accepts the texts. with_digits and number_like write other single values through the
// same two formatters, plain and exponential; nothing is kept between calls.
constexpr int preferred_ticks = 6;
constexpr int nice_mantissas[] = {5, 2, 1};  // within a power of ten, widest first

// A step of mantissa m times 10^exponent, and the values k * step it puts in min..max, each
// worked out as k * m times or divided by a power of ten, so that 0.3 is 3 / 10, not 3 * 0.1.
struct Step {
    int mantissa;
    int exponent;
    double value(long long k) const
    {
        const double whole = double(k) * mantissa;
        return exponent >= 0 ? whole * std::pow(10.0, exponent) : whole / std::pow(10.0, -exponent);
    }
    double size() const { return value(1); }
};

// The multiples of `step` inside min..max; none when more than `most`.
std::vector<double> multiples(const Step& step, double min, double max, int most)
{
    const double size = step.size();
    const double first = std::ceil(min / size), last = std::floor(max / size);
    // Checked before the casts and the loop, so that a tiny step over a wide range builds no huge
    // list; written negated so that a NaN count gives none too.
    if (!(last - first + 1.0 <= double(most))) return {};
    std::vector<double> values;
    // One multiple more on either side, as the division may round across a whole number: 0.6 / 0.2
    // comes out just under 3 and floors to 2, yet the third multiple, 6 / 10, is 0.6 and belongs
    // to a range ending there. The test against min and max then decides.
    for (auto k = static_cast<long long>(first) - 1; k <= static_cast<long long>(last) + 1; ++k) {
        const double v = step.value(k);
        if (v >= min && v <= max) values.push_back(v);
    }
    return values;
}

// The decimal text of `value` with `decimals` digits after the point, trailing zeros dropped.
std::string plain(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    // Zeros go only after a point; without this test "100" would become "1".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative value can round to nothing: -0.04 with one decimal is "-0.0", stripped to
    // "-0".
    if (s == "-0") s = "0";
    return s;
}

// "2e8", "-1.5e-7": `digits` significant digits after the first, trailing zeros dropped.
std::string exponential(double value, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits, value);
    std::string s = text;
    const std::size_t e = s.find('e');
    std::string mantissa = s.substr(0, e);
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    // Zero needs no exponent, whatever its sign.
    if (mantissa == "-0" || mantissa == "0") return "0";
    // atoi drops the plus sign and leading zeros of printf's exponent: "e+05" becomes "e5", "e-07"
    // becomes "e-7".
    return mantissa + "e" + std::to_string(std::atoi(s.c_str() + e + 1));
}

// Whether the labels all differ and each parses to within a thousandth of step of its value; the
// negated comparison makes a NaN fail.
bool read_back(const std::vector<std::string>& labels, const std::vector<double>& values,
               double step)
{
    if (std::set<std::string>(labels.begin(), labels.end()).size() != labels.size()) return false;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (!(std::fabs(std::strtod(labels[i].c_str(), nullptr) - values[i]) <= step * 1e-3))
            return false;
    return true;
}

std::size_t longest(const std::vector<std::string>& labels)
{
    std::size_t n = 0;
    for (const std::string& l : labels) n = std::max(n, l.size());
    return n;
}

constexpr int most_digits = 17;            // of a double, any more tell nothing apart
constexpr std::size_t exponent_saves = 3;  // characters "2e8" must save to beat plain digits

}  // namespace

std::vector<std::string> tick_labels(const std::vector<double>& values, double step)
{
    std::vector<std::string> best;
    // The fewest decimals that pass win: 0, 0.5, 1 fail with none, as 0.5 is rounded to a whole
    // number, and pass with one.
    for (int decimals = 0; decimals <= most_digits * 2; ++decimals) {
        std::vector<std::string> labels;
        labels.reserve(values.size());
        for (const double v : values) labels.push_back(plain(v, decimals));
        if (read_back(labels, values, step)) {
            best = labels;
            break;
        }
    }
    for (int digits = 0; digits <= most_digits; ++digits) {
        std::vector<std::string> labels;
        labels.reserve(values.size());
        for (const double v : values) labels.push_back(exponential(v, digits));
        if (read_back(labels, values, step)) {
            // The exponent form is taken when no plain form passed or when it saves enough: for
            // 100000 and 200000, 3 + 3 <= 6 gives "1e5" and "2e5"; for 20000 and 40000, 3 + 3 > 5
            // keeps the plain digits.
            if (best.empty() || longest(labels) + exponent_saves <= longest(best)) best = labels;
            break;
        }
    }
    return best;
}

Ticks nice_ticks(double min, double max)
{
    Ticks ticks;
    // An empty, reversed, NaN or infinite range returns no ticks, with step 0; log10 below needs a
    // positive width.
    if (!(min < max) || !std::isfinite(min) || !std::isfinite(max)) return ticks;
    const double width = max - min;
    const int top = int(std::ceil(std::log10(width))) + 1;  // a step wider than the range
    std::vector<double> best;
    Step best_step{};
    int best_distance = 0;
    // The wider bounds are tried only if the first pair finds no step. Over -4.9..14.9 a step of 5
    // gives 3 ticks and 2 gives 10, both outside 4..8; the second pass takes 5, as 3 is nearer 6
    // than 10 is.
    for (const auto& [fewest, most] : {std::pair{fewest_ticks, most_ticks},
                                       std::pair{fewest_ticks_at_worst, most_ticks_at_worst}}) {
        for (int exponent = top; exponent >= top - 4; --exponent) {
            for (const int mantissa : nice_mantissas) {
                const Step step{mantissa, exponent};
                const std::vector<double> values = multiples(step, min, max, most);
                const int count = int(values.size());
                if (count < fewest || count > most) continue;
                const int distance = std::abs(count - preferred_ticks);
                // Strictly less, so a tie keeps the wider step, tried earlier: over 0..7 steps 2
                // and 1 give 4 and 8 ticks, both 2 away from 6, and 2 stays.
                if (best.empty() || distance < best_distance) {
                    best = values;
                    best_step = step;
                    best_distance = distance;
                }
            }
        }
        if (!best.empty()) break;
    }
    if (best.empty()) return ticks;
    ticks.step = best_step.size();
    ticks.values = best;
    ticks.labels = tick_labels(best, ticks.step);
    return ticks;
}

std::string with_digits(double value, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, value);  // rounded: "-4.51e+05"
    // Read from the rounded text, not from log10: 9.996 to three digits is "1.00e+01", so its
    // exponent is 1, not 0.
    const int exponent = std::atoi(std::strchr(text, 'e') + 1);
    // Plain while the digits reach the units place: 0.0125 to three digits has exponent -2 and
    // takes 3 - 1 + 2 = 4 decimals, but 4510 has exponent 3 and becomes "4.51e3".
    if (exponent >= -4 && exponent < digits)
        return plain(value, std::max(0, digits - 1 - exponent));
    return exponential(value, digits - 1);
}

std::string number_like(double value, const Ticks& ticks)
{
    bool exponent = false;
    int decimals = 0;
    for (const std::string& label : ticks.labels) {
        const std::size_t e = label.find('e');
        // One label with an exponent is enough, since zero among them is written "0".
        exponent = exponent || e != std::string::npos;
        const std::size_t point = label.find('.');
        // Decimals are counted up to the "e" if there is one: "1.5e-7" has 1, "0.25" has 2.
        const std::size_t end = e == std::string::npos ? label.size() : e;
        if (point != std::string::npos) decimals = std::max(decimals, int(end - point - 1));
    }
    return exponent ? exponential(value, decimals) : plain(value, decimals);
}
