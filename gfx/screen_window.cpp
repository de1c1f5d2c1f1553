// A real window with SDL2 (to be written).
#include "screen.h"

std::unique_ptr<Screen> open_window_screen(const std::string&, std::string& why)
{
    why = "no window screen in this build";
    return nullptr;
}
