// The graphics operations over the framebuffer, the choice of screen and the failure path.
#include "graphics.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console.h"
#include "framebuffer.h"
#include "layer.h"
#include "restore.h"
#include "screen.h"

extern "C" char* program_invocation_short_name;  // set by glibc at start-up

// Defined beside the arithmetic-fault set-up, which runs before main; referring to it
// keeps that file in every program that draws.
extern const int float_traps_linked;
[[gnu::used]] static const int* const keep_float_traps = &float_traps_linked;

const char EGAVGA[] = "EGAVGA";

namespace {

constexpr int default_colour = 15;  // white, current after initgraph
constexpr int exit_not_initialised = 255;

std::unique_ptr<Screen> screen;  // nullptr: graphics not initialised
int last_result = grOk;
int current_colour = default_colour;
int requested_width = default_screen_width;    // pixels of the screen the next initgraph opens
int requested_height = default_screen_height;  // pixels
std::string selected_screen;                   // as GFX_SCREEN would name it; empty: not chosen

const char screen_choices[] = "set GFX_SCREEN to window, terminal or png:PATH";

}  // namespace

// The layer's failure path: any drawing without an open screen ends the program.
void require_screen()
{
    if (screen) return;
    restore_text_screen();  // so that the message stays on the text screen
    std::fflush(stdout);
    std::fputs("BGI Error: Graphics not initialized (use 'initgraph')\n", stderr);
    std::exit(exit_not_initialised);
}

Framebuffer framebuffer;

void set_screen_pixel(int x, int y, int colour)
{
    framebuffer.set(x, y, colour);
    screen->pixels_changed();
}

namespace {

bool display_reachable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Opens the screen GFX_SCREEN names, or the best one this machine has.
std::unique_ptr<Screen> open_screen(std::string& why)
{
    const char* choice =
        selected_screen.empty() ? std::getenv("GFX_SCREEN") : selected_screen.c_str();
    const std::string title = program_invocation_short_name;
    if (choice && *choice) {
        const std::string name = choice;
        if (name.rfind("png:", 0) == 0) {
            if (name.size() == 4) {
                why = "GFX_SCREEN=png: needs a file name";
                return nullptr;
            }
            return open_png_screen(framebuffer, name.substr(4), why);
        }
        if (name == "window") return open_window_screen(framebuffer, title, why);
        if (name == "terminal") return open_terminal_screen(framebuffer, why);
        why = "unknown GFX_SCREEN '" + name + "'";
        return nullptr;
    }
    std::string window_why = "no display found";
    if (display_reachable()) {
        if (auto window = open_window_screen(framebuffer, title, window_why)) return window;
    }
    if (!isatty(STDOUT_FILENO)) {
        why = window_why + " and standard output is not a terminal";
        return nullptr;
    }
    auto terminal = open_terminal_screen(framebuffer, why);
    if (!terminal) why = window_why + "; " + why;
    return terminal;
}

}  // namespace

bool set_screen_size(int width, int height)
{
    if (width < min_screen_width || width > max_screen_width || height < min_screen_height ||
        height > max_screen_height)
        return false;
    requested_width = width;
    requested_height = height;
    return true;
}

void select_screen(const char* choice)
{
    selected_screen = choice ? choice : "";
}

int registerbgidriver(const void*)
{
    return VGA;
}

void initgraph(int* graphdriver, int* graphmode, const char*)
{
    if (screen) closegraph();
    framebuffer.open(requested_width, requested_height);
    current_colour = default_colour;
    std::string why;
    screen = open_screen(why);
    if (!screen) {
        std::fprintf(stderr, "%s: cannot open a screen: %s (%s)\n", program_invocation_short_name,
                     why.c_str(), screen_choices);
        last_result = grNotDetected;
        if (graphdriver) *graphdriver = grNotDetected;
        return;
    }
    last_result = grOk;
    if (graphdriver) *graphdriver = VGA;
    if (graphmode) *graphmode = VGAHI;
}

int graphresult()
{
    const int result = last_result;
    last_result = grOk;
    return result;
}

void closegraph()
{
    if (!screen) return;
    screen->close();
    screen.reset();
}

int getmaxx()
{
    return screen ? framebuffer.width() - 1 : 0;
}

int getmaxy()
{
    return screen ? framebuffer.height() - 1 : 0;
}

int getcolor()
{
    return current_colour;
}

void setcolor(int colour)
{
    require_screen();
    current_colour = colour & colour_mask;
}

void putpixel(int x, int y, int colour)
{
    require_screen();
    if (x < 0 || x >= framebuffer.width() || y < 0 || y >= framebuffer.height()) return;
    set_screen_pixel(x, y, colour & colour_mask);
}

int getpixel(int x, int y)
{
    if (x < 0 || x >= framebuffer.width() || y < 0 || y >= framebuffer.height()) return 0;
    return framebuffer.at(x, y);
}

int getch()
{
    if (!screen) return 0;
    return screen->wait_key();
}
