// What stands behind the framebuffer: a window, a terminal or an image file.
#pragma once

#include <memory>
#include <string>

#include "framebuffer.h"

// One screen is open between initgraph and closegraph. The framebuffer is cleared
// before it opens; every operation after that goes through these calls.
class Screen {
public:
    virtual ~Screen() = default;
    virtual void pixels_changed() {}  // after each change to the framebuffer; show it when it suits
    virtual int wait_key() = 0;       // one key; a key pressed while drawing returns at once
    virtual void close() = 0;         // show the last picture or write it out; restore what changed
};

// Each returns nullptr and says why in `why` when that screen cannot be opened.
// Each shows `framebuffer`, which outlives it.
std::unique_ptr<Screen> open_png_screen(const Framebuffer& framebuffer, const std::string& path,
                                        std::string& why);
std::unique_ptr<Screen> open_window_screen(Framebuffer& framebuffer, const std::string& title,
                                           std::string& why);
// The terminal on standard output, or /dev/tty.
std::unique_ptr<Screen> open_terminal_screen(Framebuffer& framebuffer, std::string& why);
