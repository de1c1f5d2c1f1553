// Terminal bytes to keys and mouse reports: every form of arrow, Home, a lone Esc, split reads.
#include "gfx/screens/terminal/escape_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gfx/input.h"

namespace {

using Inputs = std::vector<TerminalInput>;

TerminalInput key(int code, bool shift = false)
{
    TerminalInput k{TerminalInput::Kind::key, code};
    k.shift = shift;
    return k;
}

TerminalInput mouse(int button, int column, int row, bool released = false)
{
    TerminalInput m{TerminalInput::Kind::mouse};
    m.button = button;
    m.column = column;
    m.row = row;
    m.released = released;
    return m;
}

std::string shown(const std::string& bytes)
{
    std::string s;
    for (char c : bytes) {
        if (c == '\033') s += "ESC";
        else if (c == '|') s += " | ";
        else s += c;
    }
    return s;
}

}  // namespace

void PrintTo(const TerminalInput& t, std::ostream* os)
{
    if (t.kind == TerminalInput::Kind::key) *os << "key " << t.key << (t.shift ? "+shift" : "");
    else
        *os << "mouse " << t.button << " at " << t.column << "," << t.row
            << (t.released ? " released" : "");
}

namespace {

struct ReadCase {
    std::string bytes;  // reads separated by '|'; "~T" alone: the Esc timeout passes
    Inputs expected;
};

TEST(EscapeReader, BytesToKeys)
{
    const ReadCase cases[] = {
        {"q", {key('q')}},
        {"+-0?ha", {key('+'), key('-'), key('0'), key('?'), key('h'), key('a')}},
        {"\033[A\033[B\033[C\033[D", {key(key_up), key(key_down), key(key_right), key(key_left)}},
        {"\033OA\033OB\033OC\033OD", {key(key_up), key(key_down), key(key_right), key(key_left)}},
        {"\033[1;2A\033[1;2B\033[1;2C\033[1;2D",
         {key(key_up, true), key(key_down, true), key(key_right, true), key(key_left, true)}},
        {"\033O2C", {key(key_right, true)}},
        {"\033[1;5C\033[1;3D", {key(key_right), key(key_left)}},  // Ctrl, Alt: no Shift
        {"\033[1;6A", {key(key_up, true)}},                       // Shift and Ctrl
        {"\033[H\033[1~\033[7~\033OH",
         {key(key_home), key(key_home), key(key_home), key(key_home)}},
        {"\033[1;2H\033[F\033[4~", {key(key_home, true), key(key_end), key(key_end)}},
        {"\033|~T", {key(key_escape)}},                  // a lone Esc, once the wait is over
        {"\033", {}},                                    // ... and not before
        {"\033q", {key(key_escape), key('q')}},          // Esc then q in one read
        {"\033|q", {key(key_escape), key('q')}},         // ... and in two
        {"\033\033[A", {key(key_escape), key(key_up)}},  // Esc, then an arrow
        {"\033|[|1;|2|C", {key(key_right, true)}},       // an arrow split over four reads
        {"\033[|~T|A", {key('A')}},                      // cut short: dropped, then a letter
        {"\033[2~x\033[15~y", {key('x'), key('y')}},     // unknown keys say nothing
        {"\033[[Ax", {key('x')}},                        // the Linux console's F1 too
        {"\033[1;2\033[A", {key(key_up)}},               // a sequence broken by the next
        {"\033[<0;12;5M\033[<32;14;6M\033[<0;14;6m",
         {mouse(0, 12, 5), mouse(32, 14, 6), mouse(0, 14, 6, true)}},
        {"\033[<64;1;1M\033[<65;|80;24M", {mouse(64, 1, 1), mouse(65, 80, 24)}},
        {"\033[?1;2c", {}},         // a terminal's answer to a query: no key
        {"\xc3\xa9z", {key('z')}},  // bytes above 127 are dropped
        {"\r\x7f", {key('\r'), key(0x7f)}},
    };
    for (const ReadCase& c : cases) {
        EscapeReader reader;
        Inputs got;
        std::string rest = c.bytes;
        for (;;) {
            const std::size_t bar = rest.find('|');
            const std::string part = rest.substr(0, bar);
            if (part == "~T") reader.timed_out(got);
            else reader.feed(part.data(), part.size(), got);
            if (bar == std::string::npos) break;
            rest.erase(0, bar + 1);
        }
        EXPECT_EQ(got, c.expected) << "bytes: " << shown(c.bytes);
    }
}

TEST(EscapeReader, WaitsOnlyInsideASequence)
{
    EscapeReader reader;
    Inputs got;
    EXPECT_FALSE(reader.waiting());
    reader.feed("\033[1", 3, got);
    EXPECT_TRUE(reader.waiting());
    reader.feed(";2A", 3, got);
    EXPECT_FALSE(reader.waiting());
    EXPECT_EQ(got, Inputs{key(key_up, true)});
}

}  // namespace

TEST(EscapeReader, WaitForTheRestAsEscdelaySaysIt)
{
    struct Case {
        const char* escdelay;  // nullptr: unset
        long long expected_ns;
    };
    const Case cases[] = {
        {nullptr, lone_escape_wait_ns},
        {"", lone_escape_wait_ns},
        {"25", 25'000'000},
        {"0", 0},
        {"60000", 60'000'000'000},
        {"-5", lone_escape_wait_ns},
        {"12ms", lone_escape_wait_ns},
        {" 12", lone_escape_wait_ns},
        {"1.5", lone_escape_wait_ns},
        {"99999999999999999999", lone_escape_wait_ns},
    };
    for (const Case& c : cases) {
        const long long got = escape_wait_ns(c.escdelay);
        EXPECT_EQ(got, c.expected_ns) << "ESCDELAY " << (c.escdelay ? c.escdelay : "unset")
                                      << ": expected " << c.expected_ns << " ns, got " << got;
    }
}
