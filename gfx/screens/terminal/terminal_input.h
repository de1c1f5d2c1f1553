// The terminal's keys and mouse reports as live input, in picture pixels.
#pragma once

#include <deque>
#include <vector>

#include "escape_reader.h"
#include "gfx/input.h"
#include "terminal_picture.h"

// Turns on button-motion mouse reports in the SGR form, and off again.
constexpr char mouse_reports_on[] = "\033[?1002h\033[?1006h";
constexpr char mouse_reports_off[] = "\033[?1006l\033[?1002l";

class TerminalInputReader {
public:
    // Bytes as read from the terminal; what they complete goes to `out`. Cells are turned into
    // pixels of a `picture_width` x `picture_height` picture laid out as `layout` says.
    void feed(const char* bytes, std::size_t count, const PictureLayout& layout, int picture_width,
              int picture_height, std::deque<InputEvent>& out);
    bool waiting() const { return reader_.waiting(); }  // for more of an escape sequence
    void timed_out(std::deque<InputEvent>& out);        // none came: a lone Esc

private:
    void take(const TerminalInput& input, const PictureLayout& layout, int picture_width,
              int picture_height, std::deque<InputEvent>& out);

    EscapeReader reader_;
    std::vector<TerminalInput> read_;  // reused between calls
    bool dragging_ = false;
    int last_x_ = 0, last_y_ = 0;  // picture pixels where the drag was last seen
};
