// Decimal numbers read from text: std::from_chars, with an underflow read as the nearest value.
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The power of ten of the leading digit of the decimal number in [first, last) as
// std::from_chars reads it: negative when it is below 1. Only called on the number
// from_chars called out of range, so the digits are there.
long long decimal_magnitude(const char* first, const char* last)
{
    const auto is_digit = [](char c) { return unsigned(c - '0') < 10; };
    const char* p = first;
    if (p != last && *p == '-') ++p;
    long long magnitude = 0;
    bool seen = false;  // a nonzero digit
    for (; p != last && is_digit(*p); ++p) {
        if (*p != '0') seen = true;
        if (seen) ++magnitude;
    }
    if (p != last && *p == '.') {
        for (++p; p != last && is_digit(*p); ++p) {
            if (seen) continue;
            --magnitude;
            if (*p != '0') seen = true;
        }
    }
    if (seen && magnitude > 0) --magnitude;  // "123" is 1.23e2
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p != last && *p == '-';
        if (p != last && (*p == '-' || *p == '+')) ++p;
        constexpr long long far = 1'000'000'000;  // beyond every type's range, either way
        long long exponent = 0;
        for (; p != last && is_digit(*p); ++p)
            if (exponent < far) exponent = exponent * 10 + (*p - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

template <typename Real>
std::from_chars_result read(const char* first, const char* last, Real& value)
{
    Real read_value{};
    std::from_chars_result result = std::from_chars(first, last, read_value);
    if (result.ec == std::errc()) {
        value = read_value;
    } else if (result.ec == std::errc::result_out_of_range &&
               decimal_magnitude(first, result.ptr) < 0) {
        // Below the smallest subnormal, or rounded to one: std::from_chars gives no value.
        // Read wider where the wider type holds it; else it is a zero.
        long double wide = 0.0L;
        const auto [end, ec] = std::from_chars(first, result.ptr, wide);
        const bool negative = *first == '-';
        value = ec == std::errc() ? Real(wide) : negative ? -Real(0) : Real(0);
        (void)end;
        result.ec = std::errc();
    }
    return result;
}

}  // namespace

std::from_chars_result read_number(const char* first, const char* last, double& value)
{
    return read(first, last, value);
}

std::from_chars_result read_number(const char* first, const char* last, float& value)
{
    return read(first, last, value);
}
