// The graphics operations over the framebuffer, opening and closing the screen, the failure path.
#include "graphics.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console.h"
#include "framebuffer.h"
#include "layer.h"
#include "platform/escape.h"
#include "platform/restore.h"
#include "platform/write_all.h"
#include "screens/screens.h"

extern "C" char* program_invocation_short_name;  // set by glibc at start-up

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
bool report_failure = true;                    // a failing initgraph prints why
std::string failure;                           // why the last initgraph opened no screen

}  // namespace

// The layer's failure path: any drawing without an open screen ends the program.
void require_screen()
{
    if (screen) return;
    restore_text_screen();     // so that the message stays on the text screen
    signal(SIGPIPE, SIG_IGN);  // ending with its status: a closed output must not change it
    std::fflush(stdout);
    write_text(STDERR_FILENO, "BGI Error: Graphics not initialized (use 'initgraph')\n");
    std::exit(exit_not_initialised);
}

Framebuffer framebuffer;

void set_screen_pixel(int x, int y, int colour)
{
    framebuffer.set(x, y, colour);
    screen->pixels_changed();
}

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

void report_screen_failure(bool report)
{
    report_failure = report;
}

const char* screen_failure()
{
    return failure.c_str();
}

const char* screen_choice_list()
{
    static const std::string list = screen_choices();
    return list.c_str();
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
    const char* choice =
        selected_screen.empty() ? std::getenv("GFX_SCREEN") : selected_screen.c_str();
    screen = open_screen(choice, {framebuffer, "", program_invocation_short_name}, why);
    failure = screen ? "" : why;
    if (screen && live_input_wanted()) screen->start_live();
    if (!screen) {
        if (report_failure) {
            // What the user set is part of the reason: shown with its control characters
            // escaped.
            const std::string line = std::string(program_invocation_short_name) + ": " +
                                     escape_controls(failure) + " (set GFX_SCREEN to " +
                                     screen_choices() + ")\n";
            write_text(STDERR_FILENO, line.c_str());
        }
        last_result = grNotDetected;
        if (graphdriver) *graphdriver = grNotDetected;
        return;
    }
    set_restore_hook(screen->restore_hook());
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
    set_restore_hook(nullptr);
    screen.reset();
}

Screen* open_screen_or_null()
{
    return screen.get();
}

int getmaxx()
{
    return screen ? framebuffer.width() - 1 : 0;
}

int getmaxy()
{
    return screen ? framebuffer.height() - 1 : 0;
}

void cleardevice()
{
    require_screen();
    framebuffer.clear();
    screen->pixels_changed();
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
