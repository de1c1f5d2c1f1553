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
// machinery: an optional '-', digits with an optional point (`point`, or '.'), no exponent, at
// most 2^24 as a whole number of digits and at most 10 of them after the point. Both the
// digits and the power of ten are then floats exactly, and their quotient, rounded once, is the
// nearest float. false, nothing read: another form, for from_chars.
bool read_short_decimal(const char*& p, const char* end, char point, float& value)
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
    if (q != end && (*q == '.' || *q == point)) {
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

constexpr std::size_t longest_comma_number = 128;  // bytes of a decimal-comma number copied

// read_number on [p, end); with a decimal comma (`point` ','), on a copy of the number with
// '.' for its first ','.
std::from_chars_result chars_to(const char* p, const char* end, char point, float& value)
{
    if (point == '.') return read_number(p, end, value);
    char copy[longest_comma_number];
    const std::size_t length = std::min(std::size_t(end - p), sizeof copy);
    std::memcpy(copy, p, length);
    if (char* comma = static_cast<char*>(std::memchr(copy, ',', length))) *comma = '.';
    const auto [after, ec] = read_number(copy, copy + length, value);
    return {p + (after - copy), ec};
}

// Scans one value starting at p: a number (an optional '+' or '-'), or a missing-value word;
// `value` gets the number rounded to float, NaN when missing. `p` is left after what was read.
// `point` is the decimal point besides '.' (',' in semicolon files).
Scan scan_value(const char*& p, const char* end, char point, float& value)
{
    const char* start = p;
    if (start != end && *start == '+' && end - start > 1 && start[1] != '-' && start[1] != '+')
        ++start;
    if (read_short_decimal(start, end, point, value)) {
        p = start;
        return Scan::number;
    }
    const auto [after, ec] = chars_to(start, end, point, value);  // below a float's range: 0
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

// After an opening '"' at p: where its closing quote is (a doubled "" inside is a quote of the
// text), or nullptr when there is none before `end`.
const char* closing_quote(const char* p, const char* end)
{
    for (const char* q = p + 1; q != end;) {
        const char* found = static_cast<const char*>(std::memchr(q, '"', end - q));
        if (!found) return nullptr;
        if (found + 1 == end || found[1] != '"') return found;
        q = found + 2;
    }
    return nullptr;
}

std::string plural(std::int64_t count, const char* one)
{
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

// A field as a header or a row's name holds it, so much of it as a message quotes.
std::string field_text(const char* begin, const char* end)
{
    if (end - begin > longest_field_shown)
        return std::string(begin, longest_field_shown).append("...");
    return {begin, end};
}

class TextGridReader {
public:
    TextGridReader(const std::string& name, std::int64_t max_values, std::string& error)
        : name_(name), max_values_(max_values), error_(error)
    {}

    bool read(int fd, std::string_view start);
    Grid take() { return std::move(grid_); }

private:
    void start_line();
    bool whole_rest(const char* begin, const char* end);   // the rest of a line, without '\n'
    std::size_t part(const char* begin, const char* end);  // bytes of a long line's fields read
    const char* content(const char* begin, const char* end);
    template <Separator S>
    bool fields(const char* begin, const char* end);
    template <Separator S>
    bool header_fields(const char* begin, const char* end);
    bool fields_of_line(const char* begin, const char* end);
    std::string field_fault(const char* begin, const char* field, const char* end, Scan why);
    bool end_line();
    bool finish();
    bool fail(const std::string& what);  // sets the error; always false

    const std::string& name_;
    const std::int64_t max_values_;  // the most values the grid may hold
    std::string& error_;
    Grid grid_;
    std::int64_t input_bytes_ = 0;             // size of the file read; 0: unknown (a pipe)
    bool content_seen_ = false;                // a line with more than comments and blanks was seen
    Separator separator_ = Separator::spaces;  // told by the first row
    bool row_names_ = false;                   // the header's first field is empty: rows' names
    bool failed_ = false;                      // error_ is set

    // The line being read, which may come in parts when it is longer than the buffer.
    std::int64_t line_number_ = 0;  // from 1
    std::int64_t line_offset_ = 0;  // bytes of it already read (after a byte order mark)
    bool in_line_ = false;          // its first byte was read, not yet its end
    bool in_comment_ = false;       // past a '#'
    bool has_content_ = false;      // it holds a field: it is no blank line
    bool may_be_header_ = false;    // the first line with content
    Separator line_separator_ = Separator::spaces;
    char point_ = '.';                // a decimal point besides '.': ',' in semicolon files
    std::size_t row_start_ = 0;       // its first value in grid_.values
    std::int64_t field_index_ = 0;    // of the field being read, from 0
    std::int64_t numbers_ = 0;        // fields that are numbers (not empty, not missing words)
    bool numbered_header_ = false;    // a header's number fields are 0, 1, 2, ... so far
    bool first_field_empty_ = false;  // its first field is empty or ""
    std::string header_fault_;        // the first field no number, if the line is no header
};

bool TextGridReader::fail(const std::string& what)
{
    error_ = name_ + ":" + what;
    failed_ = true;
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
            if (!whole_rest(buffer.data() + begin, newline)) return false;
            begin = scanned = std::size_t(newline - buffer.data()) + 1;
        }
        scanned = filled;
        if (begin == 0 && filled == buffer.size()) {  // a line longer than the buffer
            begin = part(buffer.data(), buffer.data() + filled);
            if (failed_) return false;
        }
        if (begin > 0) {  // the unread part of the line to the front
            std::memmove(buffer.data(), buffer.data() + begin, filled - begin);
            filled -= begin;
            scanned -= begin;
            begin = 0;
        }
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(std::string(" ") + std::strerror(errno));
        if (got == 0) break;
        filled += std::size_t(got);
    }
    if ((filled > 0 || in_line_) && !whole_rest(buffer.data(), buffer.data() + filled))
        return false;
    return finish();
}

void TextGridReader::start_line()
{
    ++line_number_;
    in_line_ = true;
    line_offset_ = 0;
    in_comment_ = has_content_ = may_be_header_ = false;
    row_start_ = grid_.values.size();
    field_index_ = numbers_ = 0;
    header_fault_.clear();
}

// Skips the blanks that open a line; at its first field, tells how its fields are separated.
// Returns where the content starts, `end` when there is none yet.
const char* TextGridReader::content(const char* begin, const char* end)
{
    if (has_content_) return begin;
    const char* first = begin;  // first character that is not a space, tab or CR
    while (first != end && (*first == ' ' || *first == '\t' || *first == '\r')) ++first;
    if (first == end) return end;
    has_content_ = true;
    may_be_header_ = !content_seen_;
    content_seen_ = true;
    numbered_header_ = true;
    first_field_empty_ = false;
    line_separator_ = grid_.rows == 0 ? separator_of(first, end) : separator_;
    point_ = line_separator_ == Separator::semicolon ? ',' : '.';
    return first;
}

bool TextGridReader::whole_rest(const char* begin, const char* end)
{
    if (!in_line_) start_line();
    if (line_number_ == 1 && line_offset_ == 0 &&
        std::string_view(begin, end - begin).starts_with(byte_order_mark))
        begin += byte_order_mark.size();
    if (!in_comment_) {
        if (const void* hash = std::memchr(begin, '#', end - begin))
            end = static_cast<const char*>(hash);
        else if (end != begin && end[-1] == '\r') --end;
        const char* first = content(begin, end);
        line_offset_ += first - begin;
        if (first != end && !fields_of_line(first, end)) return false;
        line_offset_ += end - first;
    }
    in_line_ = false;
    return !has_content_ || end_line();
}

std::size_t TextGridReader::part(const char* begin, const char* end)
{
    if (!in_line_) start_line();
    const char* const part_begin = begin;
    if (line_number_ == 1 && line_offset_ == 0 &&
        std::string_view(begin, end - begin).starts_with(byte_order_mark))
        begin += byte_order_mark.size();
    if (in_comment_) return std::size_t(end - part_begin);
    if (const void* hash = std::memchr(begin, '#', end - begin)) {
        const char* first = content(begin, static_cast<const char*>(hash));
        line_offset_ += first - begin;
        if (first != hash && !fields_of_line(first, static_cast<const char*>(hash))) return 0;
        in_comment_ = true;
        return std::size_t(end - part_begin);
    }
    const char* first = content(begin, end);
    line_offset_ += first - begin;
    if (first == end) return std::size_t(end - part_begin);  // blanks so far
    // Up to the last separator outside quotes: the field after it may go on.
    const char* cut = first;
    bool quoted = false;
    for (const char* p = first; p != end; ++p) {
        if (*p == '"') quoted = !quoted;
        else if (!quoted && ends_field(*p, line_separator_)) cut = p + 1;
    }
    if (cut == first) {
        if (first != begin) return std::size_t(first - part_begin);  // the field may end later
        fail(std::to_string(line_number_) + ":" + std::to_string(line_offset_ + 1) +
             ": a field longer than " + std::to_string(chunk_bytes) + " bytes");
        return 0;
    }
    if (!fields_of_line(first, cut - 1)) return 0;
    line_offset_ += cut - first;
    return std::size_t(cut - part_begin);
}

bool TextGridReader::fields_of_line(const char* begin, const char* end)
{
    switch (line_separator_) {
    case Separator::comma: return fields<Separator::comma>(begin, end);
    case Separator::semicolon: return fields<Separator::semicolon>(begin, end);
    case Separator::tab: return fields<Separator::tab>(begin, end);
    case Separator::spaces: return fields<Separator::spaces>(begin, end);
    }
    return false;
}

// Reads the field at p, quoted or not, up to its separator (or `end`), where p is left;
// `value` its number (NaN when missing), `empty` whether it holds nothing.
template <Separator S>
[[gnu::always_inline]] inline Scan read_field(const char*& p, const char* end, char point,
                                              float& value, bool& empty)
{
    value = missing;
    empty = p == end || ends_field(*p, S);
    Scan why = Scan::number;
    if (!empty && *p == '"') {
        const char* close = closing_quote(p, end);
        const char* inside = p + 1;
        const char* inside_end = close ? close : end;
        while (inside != inside_end && is_padding(*inside, S)) ++inside;
        while (inside_end != inside && is_padding(inside_end[-1], S)) --inside_end;
        empty = inside == inside_end;
        const bool number =
            close && (empty || (scan_value(inside, inside_end, point, value) == Scan::number &&
                                inside == inside_end));
        if (!number) why = Scan::not_a_number;
        p = close ? close + 1 : end;
    } else if (!empty) {
        why = scan_value(p, end, point, value);
    }
    if (why == Scan::number) {
        if (S != Separator::spaces)
            while (p != end && is_padding(*p, S)) ++p;
        if (p != end && !ends_field(*p, S)) why = Scan::not_a_number;
    }
    return why;
}

// Reads the fields of [begin, end), a line's or a part of it that ends at a field's end, into
// the grid's values: a row's name and a header's names are noted, not kept.
template <Separator S>
bool TextGridReader::fields(const char* begin, const char* end)
{
    if (may_be_header_) return header_fields<S>(begin, end);
    std::vector<float>& values = grid_.values;
    const std::size_t room = std::size_t(max_values_);
    const char* p = begin;
    if (row_names_ && field_index_ == 0) {  // a row's name: skipped, whatever it holds
        while (p != end && is_padding(*p, S)) ++p;
        const char* q = p != end && *p == '"' ? closing_quote(p, end) : nullptr;
        p = q ? q + 1 : p;
        while (p != end && !ends_field(*p, S)) ++p;
        ++field_index_;
        if (p == end) return true;
        ++p;
    }
    const std::size_t first_value = values.size();
    for (;;) {
        while (p != end && is_padding(*p, S)) ++p;
        if (S == Separator::spaces && p == end) break;
        const char* field = p;
        float value = 0.0f;
        bool empty = false;
        const Scan why = read_field<S>(p, end, point_, value, empty);
        if (why != Scan::number) return fail(field_fault(begin, field, end, why));
        if (values.size() == room)
            return fail(std::to_string(line_number_) + ": more than " +
                        std::to_string(max_values_) + " values, the most a grid may hold");
        values.push_back(value);
        if (p == end) break;
        ++p;  // the separator, or for spaces the first blank after the value
    }
    field_index_ += std::int64_t(values.size() - first_value);
    return true;
}

// fields() for the first line with content: its numbers kept, its names noted, the first
// field that is no number kept as the fault it is unless the line proves to be a header.
template <Separator S>
bool TextGridReader::header_fields(const char* begin, const char* end)
{
    std::vector<float>& values = grid_.values;
    const std::size_t room = std::size_t(max_values_);
    for (const char* p = begin;;) {
        while (p != end && is_padding(*p, S)) ++p;
        if (S == Separator::spaces && p == end) return true;
        const char* field = p;
        float value = 0.0f;
        bool empty = false;
        const Scan why = read_field<S>(p, end, point_, value, empty);
        if (field_index_ == 0) first_field_empty_ = empty;
        if (why == Scan::number && !empty) {
            ++numbers_;
            numbered_header_ = numbered_header_ && value == float(field_index_ - 1);
        }
        if (why != Scan::number) {
            // A header's name, or a fault if a number follows.
            if (header_fault_.empty()) header_fault_ = field_fault(begin, field, end, why);
            while (p != end && !ends_field(*p, S)) ++p;
        }
        if (values.size() == room)
            return fail(std::to_string(line_number_) + ": more than " +
                        std::to_string(max_values_) + " values, the most a grid may hold");
        values.push_back(value);
        ++field_index_;
        if (p == end) return true;
        ++p;
    }
}

// What is wrong with the field at `field` of [begin, end), which starts at line_offset_.
std::string TextGridReader::field_fault(const char* begin, const char* field, const char* end,
                                        Scan why)
{
    const char* field_end = field;
    if (field != end && *field == '"') field_end = closing_quote(field, end);
    field_end = field_end ? field_end : field;
    while (field_end != end && !ends_field(*field_end, line_separator_)) ++field_end;
    while (field_end != field && is_padding(field_end[-1], line_separator_)) --field_end;
    const std::string where = std::to_string(line_number_) + ":" +
                              std::to_string(line_offset_ + (field - begin) + 1) + ": ";
    std::string text = "'";  // built by appending: GCC 12 misreads "'" + std::string as overlapping
    text.append(field_text(field, field_end)).push_back('\'');
    if (why == Scan::out_of_range)
        return where + text + " is beyond the range of a float (about 3.4e38)";
    return where + text + " is not a number";
}

bool TextGridReader::end_line()
{
    std::vector<float>& values = grid_.values;
    if (may_be_header_) {
        // No field a number, or a first field empty before the columns' numbers 0, 1, 2, ...:
        // names of the columns, and with an empty first field, rows that start with a name.
        const bool numbered = first_field_empty_ && numbered_header_ && numbers_ >= 2;
        if (numbers_ == 0 || numbered) {
            row_names_ = first_field_empty_ && field_index_ >= 2;
            values.resize(row_start_);
            return true;
        }
        if (!header_fault_.empty()) return fail(header_fault_);
    }
    const std::int64_t count = std::int64_t(values.size() - row_start_);
    if (grid_.rows == 0) {
        separator_ = line_separator_;
        if (count < 2)
            return fail(std::to_string(line_number_) + ": " + plural(count, "value") +
                        " in the first row; a grid needs at least 2 columns");
        grid_.columns = int(count);
        if (input_bytes_ > 0) {  // room for as many rows as lines this long would make
            const std::int64_t rows = input_bytes_ / (line_offset_ + 1) + 1;
            values.reserve(std::size_t(std::min(max_values_, rows * count)));
        }
    } else if (count != grid_.columns) {
        return fail(std::to_string(line_number_) + ": " + plural(count, "value") +
                    ", the first row has " + std::to_string(grid_.columns));
    }
    ++grid_.rows;
    return true;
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
