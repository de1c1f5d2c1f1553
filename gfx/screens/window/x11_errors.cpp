// Errors the X server reports while the window screen closes its display.
//
// Xlib ends the program on any error the server reports. While SDL closes the display, a
// request SDL made to its own window, already destroyed, can draw such an error; then it
// is harmless and ignored. At any other time Xlib's own handler decides.
#include "x11_errors.h"

#include <X11/Xlib.h>

namespace {

XErrorHandler xlib_handler = nullptr;  // Xlib's own: prints the error and exits
bool ignoring = false;

int on_x_error(Display* display, XErrorEvent* error)
{
    if (ignoring || !xlib_handler) return 0;
    return xlib_handler(display, error);
}

}  // namespace

void take_x_errors()
{
    static bool taken = false;
    if (taken) return;
    taken = true;
    xlib_handler = XSetErrorHandler(on_x_error);
}

void ignore_x_errors(bool yes)
{
    ignoring = yes;
}
