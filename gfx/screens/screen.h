// What stands behind the framebuffer: a window, a terminal or an image file.
#pragma once

#include <memory>
#include <string>

#include "gfx/framebuffer.h"
#include "gfx/input.h"
#include "gfx/overlay.h"
#include "platform/restore.h"

// One screen is open between initgraph and closegraph. The framebuffer is cleared before
// it opens; the screen shows it until it closes, taking the rows that changed from it.
class Screen {
public:
    virtual ~Screen() = default;
    virtual void pixels_changed() {}  // after each change to the framebuffer; show it when it suits
    virtual int wait_key() = 0;       // one key; a key pressed while drawing returns at once
    virtual void close() = 0;         // show the last picture or write it out; restore what changed
    // What puts the text screen back should the program end while this screen is open;
    // nullptr: nothing to put back.
    virtual RestoreHook restore_hook() const { return nullptr; }

    // Live use, as gfx/input.h describes it. A screen without input reports `closed` at once
    // and shows every picture anyway.
    virtual void start_live() {}  // right after opening, when set_live_input asked for it
    virtual bool read_input(InputEvent& event, int /*timeout_ms*/)
    {
        event = {};
        event.kind = InputEvent::Kind::closed;
        return true;
    }
    virtual void hold_presentation() {}
    virtual void present() {}
    virtual void set_overlay(const Overlay& /*overlay*/) {}
    virtual bool covers_standard_output() const { return false; }  // shown where stdout goes
};

// What a screen is opened with.
struct ScreenRequest {
    Framebuffer& framebuffer;  // the picture to show; outlives the screen
    std::string path;          // the file, for a screen that writes one
    std::string title;         // the program's name, for a screen that shows one
};

// Opens a screen: nullptr, with the reason in `why`, when it cannot be opened.
using OpenScreen = std::unique_ptr<Screen> (*)(const ScreenRequest& request, std::string& why);

// A screen built as a shared object of its own gives its OpenScreen as this one symbol:
//   extern "C" [[gnu::visibility("default")]] const OpenScreen gfx_open_screen = ...;
constexpr char open_screen_symbol[] = "gfx_open_screen";
