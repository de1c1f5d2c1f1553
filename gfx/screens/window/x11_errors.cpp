// X errors and a lost connection to the X server.
//
// Xlib's own handlers print several lines and call exit(), whose clean-up then runs SDL's
// teardown on a connection that is gone: it can spin for ever or crash. Ours say what
// happened in one line and end the program at once. While SDL closes the display, a request
// SDL made to its own window, already destroyed, can draw an error; that one is harmless
// and ignored.
#include "x11_errors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/escape.h"
#include "platform/write_all.h"

namespace {

std::string program_name;
bool ignoring = false;
Window watched_window = 0;    // 0: none
std::string watched_display;  // the watched window's

[[noreturn]] void end_with(const std::string& what)
{
    signal(SIGPIPE, SIG_IGN);  // ending anyway: a closed output must not change the status
    std::fflush(stdout);
    const std::string line = program_name + ": " + escape_controls(what) + "\n";
    write_text(STDERR_FILENO, line.c_str());
    _exit(exit_display_lost);
}

// Another program destroyed it, or the server did as it shut down (which it does before it
// closes the connections).
[[noreturn]] void end_for_destroyed_window(const std::string& display)
{
    end_with("the window on the X display " + display + " was destroyed");
}

std::string display_name(Display* display)
{
    const char* name = display ? DisplayString(display) : nullptr;
    return name && *name ? name : "(unnamed)";
}

int on_x_error(Display* display, XErrorEvent* error)
{
    if (ignoring) return 0;
    if (watched_window != 0 && error->resourceid == watched_window)
        end_for_destroyed_window(display_name(display));
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    end_with("the X display " + display_name(display) + " reported an error: " + text);
}

int on_io_error(Display* display)
{
    end_with("lost the connection to the X display " + display_name(display));
}

}  // namespace

void take_x_errors(const char* program)
{
    program_name = program;
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_io_error);
}

void ignore_x_errors(bool yes)
{
    ignoring = yes;
}

void watch_x_window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched_window = info.info.x11.window;
    watched_display = display_name(info.info.x11.display);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void end_if_window_destroyed(const SDL_Event& event)
{
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (!ignoring && watched_window != 0 && message->subsystem == SDL_SYSWM_X11 &&
        message->msg.x11.event.type == DestroyNotify &&
        message->msg.x11.event.xdestroywindow.window == watched_window)
        end_for_destroyed_window(watched_display);
}
