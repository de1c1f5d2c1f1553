// Live input and presentation: the calls of input.h, handed to the open screen.
#include "input.h"
#include "layer.h"
#include "overlay.h"
#include "screens/screen.h"

namespace {
bool live_wanted = false;  // set_live_input(true) was called
}  // namespace

bool live_input_wanted()
{
    return live_wanted;
}

void set_live_input(bool live)
{
    live_wanted = live;
}

bool read_input(InputEvent& event, int timeout_ms)
{
    Screen* screen = open_screen_or_null();
    if (!screen) {
        event = {};
        event.kind = InputEvent::Kind::closed;
        return true;
    }
    return screen->read_input(event, timeout_ms);
}

void hold_presentation()
{
    if (Screen* screen = open_screen_or_null()) screen->hold_presentation();
}

void present()
{
    if (Screen* screen = open_screen_or_null()) screen->present();
}

void set_overlay(const std::vector<std::string>& lines)
{
    if (Screen* screen = open_screen_or_null()) screen->set_overlay(make_overlay(lines));
}

bool screen_covers_output()
{
    Screen* screen = open_screen_or_null();
    return screen && screen->covers_standard_output();
}
