// The text grid reader: lines split in place, numbers scanned with std::from_chars.
#include "grid_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "expr/number_text.h"

namespace data {
namespace {

constexpr std::size_t chunk_bytes = std::size_t(1) << 20;  // read() asks for this much at a time
constexpr float missing = std::numeric_limits<float>::quiet_NaN();
constexpr std::ptrdiff_t longest_field_shown = 40;  // bytes of a bad field a message quotes
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";  // some spreadsheets start with it

enum class Separator {
    comma,      // ',' between fields; an empty field is a missing value
    semicolon,  // ';' likewise
    tab,        // '\t' likewise
    spaces,     // any run of spaces and tabs; no empty fields
};

// The separator a line uses: the first of ';', ',' and tab found in it, else spaces.
Separator separator_of(const char* begin, const char* end)
{
    const auto has = [&](char c) { return std::memchr(begin, c, end - begin) != nullptr; };
    if (has(';')) return Separator::semicolon;
    if (has(',')) return Separator::comma;
    if (has('\t')) return Separator::tab;
    return Separator::spaces;
}

constexpr char separator_char(Separator s)
{
    switch (s) {
    case Separator::comma: return ',';
    case Separator::semicolon: return ';';
    case Separator::tab: return '\t';
    case Separator::spaces: return ' ';
    }
    return ' ';
}

// Space around a field, not a separator of its own (a tab is one in a tab-separated file).
constexpr bool is_padding(char c, Separator s)
{
    return c == ' ' || (c == '\t' && s != Separator::tab);
}

// Where a field ends: at its separator, or for spaces at the next space or tab.
constexpr bool ends_field(char c, Separator s)
{
    return s == Separator::spaces ? (c == ' ' || c == '\t') : c == separator_char(s);
}

enum class Scan { number, not_a_number, out_of_range, too_many };

// The common short decimal, read as std::from_chars reads it but without its general
// machinery: an optional '-', digits with an optional point, no exponent, at most 2^24 as a
// whole number of digits and at most 10 of them after the point. Both the digits and the power
// of ten are then floats exactly, and their quotient, rounded once, is the nearest float.
// false, nothing read: another form, for from_chars.
bool read_short_decimal(const char*& p, const char* end, float& value)
{
    constexpr float powers_of_ten[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                       1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    constexpr int most_after_point = 10;
    constexpr int most_digits = 18;  // the whole number of digits fits 64 bits
    constexpr std::uint64_t exact_limit = std::uint64_t(1) << 24;  // every whole float up to it
    const auto is_digit = [](char c) { return unsigned(c - '0') < 10; };
    const char* q = p;
    const bool negative = q != end && *q == '-';
    if (negative) ++q;
    std::uint64_t whole = 0;
    int count = 0, after_point = 0;
    for (; q != end && is_digit(*q); ++q, ++count) whole = whole * 10 + unsigned(*q - '0');
    if (q != end && *q == '.') {
        for (++q; q != end && is_digit(*q); ++q, ++count, ++after_point)
            whole = whole * 10 + unsigned(*q - '0');
    }
    if (count == 0 || count > most_digits || after_point > most_after_point ||
        whole > exact_limit || (q != end && (*q == 'e' || *q == 'E')))
        return false;
    const float magnitude = float(whole) / powers_of_ten[after_point];
    value = negative ? -magnitude : magnitude;
    p = q;
    return true;
}

// Scans one value starting at p: a number (an optional '+' or '-'), or a missing-value word;
// `value` gets the number rounded to float, NaN when missing. `p` is left after what was read.
Scan scan_value(const char*& p, const char* end, float& value)
{
    const char* start = p;
    if (start != end && *start == '+' && end - start > 1 && start[1] != '-' && start[1] != '+')
        ++start;
    if (read_short_decimal(start, end, value)) {
        p = start;
        return Scan::number;
    }
    const auto [after, ec] = read_number(start, end, value);  // below a float's range: 0
    if (ec == std::errc{}) {
        p = after;
        if (!std::isfinite(value)) value = missing;  // nan, inf: no height there
        return Scan::number;
    }
    if (ec == std::errc::result_out_of_range) return Scan::out_of_range;
    if (end - p >= 2 && p[0] == 'N' && p[1] == 'A') {
        p += 2;
        value = missing;
        return Scan::number;
    }
    return Scan::not_a_number;
}

// True when no field of the line, split at its own separator, starts with a number or a
// missing-value word: column headers such as "west,east" or "x 1,x 2".
bool holds_no_number(const char* begin, const char* end)
{
    const Separator s = separator_of(begin, end);
    for (const char* p = begin; p != end;) {
        while (p != end && (is_padding(*p, s) || ends_field(*p, s))) ++p;
        if (p == end) break;
        float value = 0.0f;
        const char* after = p;
        if (scan_value(after, end, value) == Scan::number) return false;
        while (p != end && !ends_field(*p, s)) ++p;
    }
    return true;
}

std::string plural(std::int64_t count, const char* one)
{
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

class TextGridReader {
public:
    TextGridReader(const std::string& name, std::int64_t max_values, std::string& error)
        : name_(name), max_values_(max_values), error_(error)
    {}

    bool read(int fd, std::string_view start);
    Grid take() { return std::move(grid_); }

private:
    bool line(const char* begin, const char* end);  // one line without its '\n'
    bool row(const char* line_begin, const char* begin, const char* end);
    bool bad_field(const char* line_begin, const char* field, const char* end, Scan why);
    bool finish();
    bool fail(const std::string& what);  // sets the error; always false

    const std::string& name_;
    const std::int64_t max_values_;  // the most values the grid may hold
    std::string& error_;
    Grid grid_;
    std::int64_t line_number_ = 0;             // of the line being read, from 1
    std::int64_t input_bytes_ = 0;             // size of the file read; 0: unknown (a pipe)
    bool content_seen_ = false;                // a line with more than comments and blanks was seen
    Separator separator_ = Separator::spaces;  // told by the first row
};

bool TextGridReader::fail(const std::string& what)
{
    error_ = name_ + ":" + what;
    return false;
}

bool TextGridReader::read(int fd, std::string_view start)
{
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) input_bytes_ = status.st_size;
    std::vector<char> buffer(std::max(chunk_bytes, start.size()));
    if (!start.empty()) std::memcpy(buffer.data(), start.data(), start.size());
    std::size_t begin = 0;              // start of the first line not yet read
    std::size_t scanned = 0;            // bytes from begin already searched for '\n'
    std::size_t filled = start.size();  // bytes in buffer
    for (;;) {
        while (const void* found = std::memchr(buffer.data() + scanned, '\n', filled - scanned)) {
            const char* newline = static_cast<const char*>(found);
            if (!line(buffer.data() + begin, newline)) return false;
            begin = scanned = std::size_t(newline - buffer.data()) + 1;
        }
        scanned = filled;
        if (begin > 0) {  // the unfinished line to the front
            std::memmove(buffer.data(), buffer.data() + begin, filled - begin);
            filled -= begin;
            scanned -= begin;
            begin = 0;
        }
        if (filled == buffer.size()) buffer.resize(2 * buffer.size());  // a long line
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(std::string(" ") + std::strerror(errno));
        if (got == 0) break;
        filled += std::size_t(got);
    }
    if (filled > 0 && !line(buffer.data(), buffer.data() + filled)) return false;
    return finish();
}

bool TextGridReader::line(const char* begin, const char* end)
{
    ++line_number_;
    if (line_number_ == 1 && std::string_view(begin, end - begin).starts_with(byte_order_mark))
        begin += byte_order_mark.size();
    if (const void* hash = std::memchr(begin, '#', end - begin))
        end = static_cast<const char*>(hash);
    else if (end != begin && end[-1] == '\r') --end;
    const char* first = begin;  // first character that is not a space, tab or CR
    while (first != end && (*first == ' ' || *first == '\t' || *first == '\r')) ++first;
    if (first == end) return true;  // blank or comment only

    if (!content_seen_) {
        content_seen_ = true;
        if (holds_no_number(first, end)) return true;  // column headers
    }
    if (grid_.rows == 0) separator_ = separator_of(first, end);
    return row(begin, first, end);
}

// Scans the fields of one row into `values` for separator S; returns nullptr when all were
// values, else where the field that is not starts, with `why`.
template <Separator S>
const char* scan_row(const char* p, const char* end, std::vector<float>& values, std::size_t room,
                     Scan& why)
{
    for (;;) {
        while (p != end && is_padding(*p, S)) ++p;
        if (S == Separator::spaces && p == end) return nullptr;
        const char* field = p;
        float value = missing;  // an empty field
        if (p != end && !ends_field(*p, S)) {
            why = scan_value(p, end, value);
            if (why != Scan::number) return field;
            if (S != Separator::spaces)
                while (p != end && is_padding(*p, S)) ++p;
            if (p != end && !ends_field(*p, S)) {
                why = Scan::not_a_number;
                return field;
            }
        }
        if (values.size() == room) {
            why = Scan::too_many;
            return field;
        }
        values.push_back(value);
        if (p == end) return nullptr;
        ++p;  // the separator, or for spaces the first blank after the value
    }
}

bool TextGridReader::row(const char* line_begin, const char* begin, const char* end)
{
    std::vector<float>& values = grid_.values;
    const std::size_t row_start = values.size();
    Scan why = Scan::number;
    const char* bad = nullptr;
    switch (separator_) {
    case Separator::comma:
        bad = scan_row<Separator::comma>(begin, end, values, std::size_t(max_values_), why);
        break;
    case Separator::semicolon:
        bad = scan_row<Separator::semicolon>(begin, end, values, std::size_t(max_values_), why);
        break;
    case Separator::tab:
        bad = scan_row<Separator::tab>(begin, end, values, std::size_t(max_values_), why);
        break;
    case Separator::spaces:
        bad = scan_row<Separator::spaces>(begin, end, values, std::size_t(max_values_), why);
        break;
    }
    if (bad && why == Scan::too_many)
        return fail(std::to_string(line_number_) + ": more than " + std::to_string(max_values_) +
                    " values, the most a grid may hold");
    if (bad) return bad_field(line_begin, bad, end, why);

    const std::int64_t count = std::int64_t(values.size() - row_start);
    if (grid_.rows == 0) {
        if (count < 2)
            return fail(std::to_string(line_number_) + ": " + plural(count, "value") +
                        " in the first row; a grid needs at least 2 columns");
        grid_.columns = int(count);
        if (input_bytes_ > 0) {  // room for as many rows as lines this long would make
            const std::int64_t rows = input_bytes_ / (end - line_begin + 1) + 1;
            values.reserve(std::size_t(std::min(max_values_, rows * count)));
        }
    } else if (count != grid_.columns) {
        return fail(std::to_string(line_number_) + ": " + plural(count, "value") +
                    ", the first row has " + std::to_string(grid_.columns));
    }
    ++grid_.rows;
    return true;
}

bool TextGridReader::bad_field(const char* line_begin, const char* field, const char* end, Scan why)
{
    const char* field_end = field;
    while (field_end != end && !ends_field(*field_end, separator_)) ++field_end;
    while (field_end != field && is_padding(field_end[-1], separator_)) --field_end;
    const std::string where =
        std::to_string(line_number_) + ":" + std::to_string(field - line_begin + 1) + ": ";
    std::string text = "'";  // built by appending: GCC 12 misreads "'" + std::string as overlapping
    if (field_end - field > longest_field_shown)
        text.append(field, longest_field_shown).append("...");
    else text.append(field, field_end);
    text.push_back('\'');
    if (why == Scan::out_of_range)
        return fail(where + text + " is beyond the range of a float (about 3.4e38)");
    return fail(where + text + " is not a number");
}

bool TextGridReader::finish()
{
    if (grid_.rows == 0) return fail(" no numbers");
    if (grid_.rows < 2) return fail(" only 1 row; a grid needs at least 2 rows");
    return true;
}

}  // namespace

std::optional<Grid> read_text_grid(int fd, const std::string& name, std::string& error,
                                   std::string_view start, std::int64_t max_values)
{
    TextGridReader reader(name, max_values, error);
    if (!reader.read(fd, start)) return std::nullopt;
    return reader.take();
}

int open_grid_input(const std::string& path, std::string& name, std::string& error)
{
    if (path == "-") {
        name = "standard input";
        return STDIN_FILENO;
    }
    name = path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) error = path + ": " + std::strerror(errno);
    return fd;
}

}  // namespace data
