// Input for programs that stay open and redraw: keys with arrows, the mouse, the window itself.
#pragma once

#include <string>
#include <vector>

// Key codes beyond ASCII; printable keys arrive as their ASCII code, Esc as key_escape.
constexpr int key_escape = 27;
constexpr int key_up = 0x101;
constexpr int key_down = 0x102;
constexpr int key_right = 0x103;
constexpr int key_left = 0x104;
constexpr int key_home = 0x105;
constexpr int key_end = 0x106;

struct InputEvent {
    enum class Kind {
        none,     // nothing came
        key,      // `key` was pressed
        wheel,    // the mouse wheel turned by `steps`
        drag,     // the mouse moved by (dx, dy) with its left button held
        closed,   // the window was closed, or no more input will come: the program should end
        resized,  // the screen's size changed; the picture is shown again by the layer itself
    };
    Kind kind = Kind::none;
    int key = 0;         // key: an ASCII code 1..126 or one of the key_* codes above
    bool shift = false;  // key: Shift was held (arrows, Home, End)
    int steps = 0;       // wheel: clicks away from the user (up) positive
    int dx = 0, dy = 0;  // drag: motion in picture pixels, right and down positive
};

// Before initgraph: the screen is to be used live, with read_input. The terminal then also
// reports the mouse (where it can) until the screen closes, by whatever way the program ends;
// the window reports drags and typed characters. eggcrate and ripple never call it.
void set_live_input(bool live);

// The next input, waiting up to `timeout_ms` milliseconds for it (negative: as long as it
// takes; 0: only what has come already). Input that came while drawing is kept in order.
// A screen without input (an image file) reports `closed` at once. False when none came.
bool read_input(InputEvent& event, int timeout_ms);

// Live redraws: from hold_presentation to present nothing drawn is shown, and present shows
// the picture whole. On the terminal a picture goes out only once the one before it has gone;
// a picture presented meanwhile is sent later, and only the newest.
void hold_presentation();
void present();

// Lines of text shown over the top left of the picture until replaced; {} shows none. They
// are not part of the picture: getpixel and a saved picture never see them.
void set_overlay(const std::vector<std::string>& lines);

// True while the open screen shows on the terminal standard output writes to: a line written
// there now would land on the picture and be lost with it.
bool screen_covers_output();
