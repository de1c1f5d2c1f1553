// Live input and presentation: the calls of input.h, handed to the open screen.
#include "input.h"
#include "layer.h"
#include "overlay.h"
#include "screens/screen.h"

void set_live_input(bool live)
{
    // Only the layer's flag changes and no screen is called, so this works with none open.
    layer.live_input = live;
}

bool read_input(InputEvent& event, int timeout_ms)
{
    Screen* screen = layer.screen.get();
    // With no screen open, the event is closed and comes at once, whatever timeout_ms says.
    if (!screen) {
        event = {};
        event.kind = InputEvent::Kind::closed;
        return true;
    }
    return screen->read_input(event, timeout_ms);
}

void hold_presentation()
{
    if (Screen* screen = layer.screen.get()) screen->hold_presentation();
}

void present()
{
    if (Screen* screen = layer.screen.get()) screen->present();
}

void set_overlay(const std::vector<std::string>& lines)
{
    // No lines make an Overlay of zero width and height, which is how a box is taken away.
    if (Screen* screen = layer.screen.get()) screen->set_overlay(make_overlay(lines));
}

bool screen_covers_output()
{
    Screen* screen = layer.screen.get();
    return screen && screen->covers_standard_output();
}
