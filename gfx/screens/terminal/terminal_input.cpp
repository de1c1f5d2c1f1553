// Mouse reports by cell become wheel steps and drags by picture pixel.
#include "terminal_input.h"

namespace {

constexpr int button_bits = 3;             // of the report's button code: 0 left, 1 middle, 2 right
constexpr int modifier_bits = 4 | 8 | 16;  // Shift, Alt, Ctrl
constexpr int motion_bit = 32;
constexpr int wheel_up = 64;
constexpr int wheel_down = 65;
constexpr int left_button = 0;

// The picture pixel under cell `cell` (counted from 1) of a picture `first` cells in, `cells`
// cells across and `pixels` pixels across.
int pixel_of_cell(int cell, int first, int cells, int pixels)
{
    if (cells <= 0) return 0;
    return int((long long)(cell - 1 - first) * pixels / cells);
}

}  // namespace

void TerminalInputReader::feed(const char* bytes, std::size_t count, const PictureLayout& layout,
                               int picture_width, int picture_height, std::deque<InputEvent>& out)
{
    read_.clear();
    reader_.feed(bytes, count, read_);
    for (const TerminalInput& input : read_)
        take(input, layout, picture_width, picture_height, out);
}

void TerminalInputReader::timed_out(std::deque<InputEvent>& out)
{
    read_.clear();
    reader_.timed_out(read_);
    for (const TerminalInput& input : read_) take(input, {}, 0, 0, out);
}

void TerminalInputReader::take(const TerminalInput& input, const PictureLayout& layout,
                               int picture_width, int picture_height, std::deque<InputEvent>& out)
{
    InputEvent e;
    if (input.kind == TerminalInput::Kind::key) {
        e.kind = InputEvent::Kind::key;
        e.key = input.key;
        e.shift = input.shift;
        out.push_back(e);
        return;
    }
    const int button = input.button & ~modifier_bits;
    if (button == wheel_up || button == wheel_down) {
        e.kind = InputEvent::Kind::wheel;
        e.steps = button == wheel_up ? 1 : -1;
        out.push_back(e);
        return;
    }
    const int x = pixel_of_cell(input.column, layout.left, layout.columns, picture_width);
    const int y = pixel_of_cell(input.row, layout.top, layout.rows, picture_height);
    if ((button & button_bits) != left_button) return;
    if (input.released) {
        dragging_ = false;
        return;
    }
    if (!(button & motion_bit) || !dragging_) {  // a press, or motion first seen
        dragging_ = true;
        last_x_ = x;
        last_y_ = y;
        return;
    }
    e.kind = InputEvent::Kind::drag;
    e.dx = x - last_x_;
    e.dy = y - last_y_;
    last_x_ = x;
    last_y_ = y;
    if (e.dx != 0 || e.dy != 0) out.push_back(e);
}
