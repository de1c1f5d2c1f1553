// Switching the display to graphics, as both programs start.
#pragma once

int open_graphics();  // 1 if the graphics screen was opened, 0 if not
