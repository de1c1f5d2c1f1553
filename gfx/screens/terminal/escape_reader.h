// Keys and mouse reports from the bytes a terminal sends, read in pieces as they come.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TerminalInput {
    enum class Kind { key, mouse };
    Kind kind = Kind::key;
    int key = 0;         // key: ASCII 1..127 or a key_* code of gfx/input.h
    bool shift = false;  // key: Shift held
    // mouse, as an SGR (1006) report says it: the button code with its modifier bits (0 the
    // left button, 32 added for motion, 64 and 65 the wheel), the cell counted from 1, and
    // whether the button was released.
    int button = 0;
    int column = 0, row = 0;
    bool released = false;
    bool operator==(const TerminalInput&) const = default;
};

// Reads escape sequences: CSI and SS3 arrows with and without modifiers, Home and End in
// their forms (CSI H, CSI 1~, CSI 7~, SS3 H, ...), SGR mouse reports. A sequence may be split
// across calls. An Esc not followed by more within the caller's timeout is a key of its own:
// the caller then calls timed_out. Unknown sequences and bytes above 127 are dropped.
constexpr long long lone_escape_wait_ns = 100'000'000;  // an Esc with nothing after it this long

// How long an Esc waits for the rest of its sequence, from the value of ESCDELAY as curses
// takes it (whole milliseconds, 0 and up); nullptr, empty or anything else: the usual wait.
long long escape_wait_ns(const char* escdelay);

class EscapeReader {
public:
    void feed(const char* bytes, std::size_t count, std::vector<TerminalInput>& out);
    bool waiting() const { return !sequence_.empty(); }  // a sequence has begun and not ended
    void timed_out(std::vector<TerminalInput>& out);     // no more bytes came: lone Esc as a key

private:
    void take(char byte, std::vector<TerminalInput>& out);
    void finish(std::vector<TerminalInput>& out);  // sequence_ is complete

    std::string sequence_;  // the sequence read so far, from its Esc; empty: none begun
};
