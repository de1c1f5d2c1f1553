// Errors the X server reports while the window screen closes its display.
#pragma once

void take_x_errors();            // before the display is opened; once is enough
void ignore_x_errors(bool yes);  // while closing: errors about our own, gone window are harmless
