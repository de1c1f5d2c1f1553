// The screens the layer offers, and the choice among them: by name, or the best one at hand.
#pragma once

#include <memory>
#include <string>

#include "screen.h"

// Opens the screen `choice` names as GFX_SCREEN does ("window", "terminal", "png:PATH"),
// or, when `choice` is nullptr or empty, the best one this machine has. nullptr when none
// opens, and `why` says so in full ("cannot open the window screen: ...").
std::unique_ptr<Screen> open_screen(const char* choice, const ScreenRequest& request,
                                    std::string& why);

std::string screen_choices();  // every choice, as a user would write it: "window, ... or png:PATH"
