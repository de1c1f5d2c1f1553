// Switching the display to graphics with automatic detection of the adapter.
#include "open_graphics.h"

#include "gfx/graphics.h"

int open_graphics()
{
    int driver = DETECT;
    int mode = 0;
    registerbgidriver(EGAVGA);  // the built-in driver needs no file
    initgraph(&driver, &mode, "");
    return graphresult() == grOk ? 1 : 0;
}
