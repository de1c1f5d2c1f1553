// The terminal's escape sequences turned into keys and mouse reports.
#include "escape_reader.h"

#include <charconv>
#include <cstring>

#include "gfx/input.h"

namespace {

constexpr char esc = '\033';
constexpr std::size_t longest_sequence = 64;  // bytes; a longer one is no sequence we know
constexpr int no_modifier = 1;                // the modifier parameter when none is held
constexpr int shift_bit = 1;                  // of the modifier parameter less one
constexpr long long nanoseconds_per_ms = 1'000'000;
constexpr long long longest_escape_wait_ms = 1'000'000'000;  // about eleven days: no overflow

bool final_byte(char c)
{
    return c >= 0x40 && c <= 0x7e;
}

bool parameter_byte(char c)  // parameters (0x30..0x3f) and intermediates (0x20..0x2f)
{
    return c >= 0x20 && c <= 0x3f;
}

// The numbers of "1;2" or "<0;12;5"'s tail; an empty field is 0.
std::vector<int> numbers(std::string_view text)
{
    std::vector<int> result;
    for (;;) {
        const std::size_t end = text.find(';');
        const std::string_view field = text.substr(0, end);
        int value = 0;
        std::from_chars(field.data(), field.data() + field.size(), value);
        result.push_back(value);
        if (end == std::string_view::npos) return result;
        text.remove_prefix(end + 1);
    }
}

// The key a final byte names, with its first parameter for the "~" forms; 0: none.
int named_key(char final, int first)
{
    switch (final) {
    case 'A': return key_up;
    case 'B': return key_down;
    case 'C': return key_right;
    case 'D': return key_left;
    case 'H': return key_home;
    case 'F': return key_end;
    case '~':
        switch (first) {
        case 1:
        case 7: return key_home;
        case 4:
        case 8: return key_end;
        default: return 0;
        }
    default: return 0;
    }
}

}  // namespace

void EscapeReader::feed(const char* bytes, std::size_t count, std::vector<TerminalInput>& out)
{
    for (std::size_t i = 0; i < count; ++i) take(bytes[i], out);
}

long long escape_wait_ns(const char* escdelay)
{
    if (!escdelay || !*escdelay) return lone_escape_wait_ns;
    const char* end = escdelay + std::strlen(escdelay);
    long long ms = 0;
    const auto [stop, error] = std::from_chars(escdelay, end, ms);
    if (error != std::errc{} || stop != end || ms < 0 || ms > longest_escape_wait_ms)
        return lone_escape_wait_ns;
    return ms * nanoseconds_per_ms;
}

void EscapeReader::timed_out(std::vector<TerminalInput>& out)
{
    if (sequence_.size() == 1) out.push_back({TerminalInput::Kind::key, key_escape});
    sequence_.clear();  // a sequence cut short says nothing
}

void EscapeReader::take(char byte, std::vector<TerminalInput>& out)
{
    if (sequence_.empty()) {
        if (byte == esc) sequence_ = byte;
        else if (byte > 0) out.push_back({TerminalInput::Kind::key, int(byte)});
        return;
    }
    if (sequence_.size() == 1) {
        if (byte == '[' || byte == 'O') {
            sequence_ += byte;
            return;
        }
        out.push_back({TerminalInput::Kind::key, key_escape});  // Esc, then this byte on its own
        sequence_.clear();
        take(byte, out);
        return;
    }
    // The Linux console's "CSI [ A" (its F1): the second '[' is part of the sequence.
    const bool console_form = sequence_ == "\033[" && byte == '[';
    if (final_byte(byte) && !console_form) {
        sequence_ += byte;
        finish(out);
        sequence_.clear();
        return;
    }
    if ((parameter_byte(byte) || console_form) && sequence_.size() < longest_sequence) {
        sequence_ += byte;
        return;
    }
    sequence_.clear();  // not a sequence after all: drop it, and read the byte afresh
    take(byte, out);
}

void EscapeReader::finish(std::vector<TerminalInput>& out)
{
    const char final = sequence_.back();
    std::string_view body(sequence_);
    body = body.substr(2, body.size() - 3);
    if (sequence_[1] == '[' && !body.empty() && body[0] == '<') {
        if (final != 'M' && final != 'm') return;
        const std::vector<int> n = numbers(body.substr(1));
        if (n.size() != 3) return;
        TerminalInput report{TerminalInput::Kind::mouse};
        report.button = n[0];
        report.column = n[1];
        report.row = n[2];
        report.released = final == 'm';
        out.push_back(report);
        return;
    }
    if (!body.empty() && (body[0] < '0' || body[0] > ';')) return;  // private forms: not keys
    const std::vector<int> n = numbers(body);
    const int key = named_key(final, n[0]);
    if (key == 0) return;
    // CSI 1;2A carries the modifier second; SS3 2A (an older form) first.
    const int modifier = n.size() >= 2 ? n[1] : (sequence_[1] == 'O' && n[0] > 0 ? n[0] : 0);
    TerminalInput k{TerminalInput::Kind::key, key};
    k.shift = modifier > no_modifier && ((modifier - 1) & shift_bit) != 0;
    out.push_back(k);
}
