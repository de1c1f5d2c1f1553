// SDL events to live input. Characters come from text input, so that '+' and '?' are what was
// typed on any keyboard layout; keys that type nothing come by their SDL_Keycode.
#include "window_input.h"

namespace {

constexpr unsigned char first_printable = ' ';
constexpr unsigned char last_printable = '~';

InputEvent of_kind(InputEvent::Kind kind)
{
    InputEvent e;
    e.kind = kind;
    return e;
}

// The key_* code of a key that types nothing; 0 for the others.
int named_key(SDL_Keycode sym)
{
    switch (sym) {
    case SDLK_UP: return key_up;
    case SDLK_DOWN: return key_down;
    case SDLK_RIGHT: return key_right;
    case SDLK_LEFT: return key_left;
    case SDLK_HOME: return key_home;
    case SDLK_END: return key_end;
    case SDLK_ESCAPE: return key_escape;
    default: return 0;
    }
}

}  // namespace

void WindowInput::take(const SDL_Event& event, std::deque<InputEvent>& out)
{
    switch (event.type) {
    case SDL_QUIT: out.push_back(of_kind(InputEvent::Kind::closed)); break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            out.push_back(of_kind(InputEvent::Kind::closed));
        else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            out.push_back(of_kind(InputEvent::Kind::resized));
        break;
    case SDL_KEYDOWN:
        if (const int key = named_key(event.key.keysym.sym)) {
            InputEvent e = of_kind(InputEvent::Kind::key);
            e.key = key;
            e.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
            out.push_back(e);
        }
        break;
    case SDL_TEXTINPUT:
        for (const char* c = event.text.text; *c; ++c) {
            const auto byte = static_cast<unsigned char>(*c);
            if (byte < first_printable || byte > last_printable) continue;  // not ASCII
            InputEvent e = of_kind(InputEvent::Kind::key);
            e.key = byte;
            out.push_back(e);
        }
        break;
    case SDL_MOUSEWHEEL: {
        InputEvent e = of_kind(InputEvent::Kind::wheel);
        e.steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (e.steps != 0) out.push_back(e);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
            dragging_ = true;
            last_x_ = event.button.x;
            last_y_ = event.button.y;
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) dragging_ = false;
        break;
    case SDL_MOUSEMOTION:
        if (dragging_ && (event.motion.state & SDL_BUTTON_LMASK)) {
            // From the positions, not the relative motion, which the scaling rounds away.
            InputEvent e = of_kind(InputEvent::Kind::drag);
            e.dx = event.motion.x - last_x_;
            e.dy = event.motion.y - last_y_;
            last_x_ = event.motion.x;
            last_y_ = event.motion.y;
            if (e.dx != 0 || e.dy != 0) out.push_back(e);
        }
        break;
    default: break;
    }
}
