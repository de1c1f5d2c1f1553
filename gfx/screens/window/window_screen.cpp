// The window screen: the framebuffer shown in an SDL2 window, enlarged by a whole number, or
// made smaller to fit a window smaller than the picture, keeping its thin lines.
//
// A shared object of its own, loaded only when chosen: SDL2 and X11 are loaded with it.
//
// Drawing never waits for the window: after a change the picture is shown again only when
// enough time has passed since the last time (at most 60 times a second, and rarer when
// showing it is slow); the window's events are read then, and at least 60 times a second
// however slow showing is. Keys pressed meanwhile are kept for wait_key. Closing the window counts
// as a key: wait_key returns 27 (Esc) for it, then and on every later call. A window destroyed by
// another program, or a lost connection to the X server, ends the program at once (x11_errors.h).
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gfx/screens/screen.h"
#include "gfx/screens/shrink.h"
#include "platform/clock.h"
#include "platform/fp_hold.h"
#include "window_input.h"
#include "x11_errors.h"

namespace {

constexpr long long shortest_refresh_interval = nanoseconds_per_second / 60;
constexpr long long longest_event_interval = nanoseconds_per_second / 60;  // a loss seen soon
constexpr long long refresh_share = 20;      // showing the picture takes at most 1/20 of the time
constexpr int close_key = 27;                // wait_key's answer for a closed window: Esc
constexpr std::size_t key_buffer_size = 16;  // keys kept while drawing; later ones are dropped
constexpr std::size_t event_buffer_size = 4096;  // live input kept; later input is dropped
constexpr long long nanoseconds_per_ms = 1'000'000;

// Every call into SDL is made inside one of these, so that whatever SDL needs around
// its calls can be arranged in this one place: the arithmetic-fault traps held (Mesa,
// under SDL_CreateRenderer, trips them; threads SDL starts copy the held state).
template <class F>
decltype(auto) in_sdl(F&& calls)
{
    const HeldFloatTraps held;
    return calls();
}

bool set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

bool is_modifier(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK: return true;
    default: return false;
    }
}

// The largest whole-number enlargement of a `picture` that fits `width` x `height`; at least 1.
int fitting_scale(const Framebuffer& picture, int width, int height)
{
    return std::max(1, std::min(width / picture.width(), height / picture.height()));
}

struct Size {
    int width, height;  // pixels
};

// A `picture` made smaller to fit `width` x `height`, keeping its proportions; at least 1 x 1.
Size fitted(const Framebuffer& picture, int width, int height)
{
    const long long w = picture.width();
    const long long h = picture.height();
    if (width * h <= height * w) return {std::max(1, width), std::max(1, int(h * width / w))};
    return {std::max(1, int(w * height / h)), std::max(1, height)};
}

constexpr std::uint32_t opaque = 0xff000000u;  // ARGB's alpha, all of it

class WindowScreen final : public Screen {
public:
    explicit WindowScreen(Framebuffer& framebuffer)
        : framebuffer_(framebuffer),
          width_(framebuffer.width()),
          height_(framebuffer.height()),
          pitch_(width_ * int(sizeof(std::uint32_t))),
          converted_(std::size_t(width_) * std::size_t(height_)),
          shown_(framebuffer.true_colour() ? 0 : std::size_t(width_) * std::size_t(height_)),
          shown_rgb_(framebuffer.true_colour() ? std::size_t(width_) * std::size_t(height_) : 0)
    {
        for (int i = 0; i < palette_size; ++i) argb_[i] = opaque | packed(palette[i]);
    }
    ~WindowScreen() override { close(); }

    bool open(const std::string& title, std::string& why)
    {
        return in_sdl([&] {
            if (!start_video(title, why) || !create_window(title, why)) {
                stop();
                return false;
            }
            refresh();
            // The first showing is slow (the window is new): no measure for the next ones.
            next_refresh_ = now_ns() + shortest_refresh_interval;
            return true;
        });
    }

    void pixels_changed() override
    {
        const long long now = now_ns();
        if (!held_ && now >= next_refresh_) {  // held: the picture is shown whole by present
            in_sdl([this] { refresh(); });
        } else if (now >= next_events_) {
            in_sdl([this] { read_events(); });
            next_events_ = now + longest_event_interval;
        }
    }

    int wait_key() override
    {
        return in_sdl([this] {
            upload_changes();
            show();
            read_events();
            while (keys_.empty() && !closed_) {
                SDL_Event event;
                if (!SDL_WaitEvent(&event)) return close_key;  // no more events will come
                handle(event);
                read_events();
                if (redraw_) show();
            }
            if (keys_.empty()) return close_key;
            const int key = keys_.front();
            keys_.pop_front();
            return key;
        });
    }

    void close() override
    {
        in_sdl([this] { stop(); });
    }

    void start_live() override
    {
        in_sdl([this] {
            live_ = true;
            SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);
            SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
            SDL_StartTextInput();
        });
    }

    bool read_input(InputEvent& event, int timeout_ms) override
    {
        return in_sdl([&] {
            const long long deadline = now_ns(CLOCK_MONOTONIC) + timeout_ms * nanoseconds_per_ms;
            for (;;) {
                read_events();
                if (redraw_) show();
                if (!events_.empty()) {
                    event = events_.front();
                    events_.pop_front();
                    return true;
                }
                int wait = -1;
                if (timeout_ms >= 0) {
                    const long long left = deadline - now_ns(CLOCK_MONOTONIC);
                    if (left <= 0) return false;
                    wait = int((left + nanoseconds_per_ms - 1) / nanoseconds_per_ms);
                }
                SDL_Event e;
                if (SDL_WaitEventTimeout(&e, wait)) handle(e);
            }
        });
    }

    void hold_presentation() override { held_ = true; }

    void present() override
    {
        held_ = false;
        in_sdl([this] {
            upload_changes();
            show();
        });
    }

    void set_overlay(const Overlay& overlay) override
    {
        const RowSpan before = overlay_.rows();
        if (overlay.lines == overlay_.lines) return;
        overlay_ = overlay;
        const RowSpan after = overlay_.rows();
        overlay_rows_ = {std::min({overlay_rows_.first, before.first, after.first}),
                         std::max({overlay_rows_.last, before.last, after.last})};
        if (!held_) present();
    }

private:
    // Everything below calls SDL and runs only inside in_sdl.

    // Starts SDL's video on a real display. SDL would otherwise settle for its "offscreen"
    // driver when there is none, and show nothing; a driver the user names is taken unless
    // it shows nothing either.
    bool start_video(const std::string& program, std::string& why)
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        take_x_errors(program.c_str());  // before SDL opens the display: SDL keeps ours in place
        if (set("SDL_VIDEODRIVER")) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                why = std::string("no display: ") + SDL_GetError();
                return false;
            }
        } else {
            std::vector<const char*> drivers{"x11"};
            if (set("WAYLAND_DISPLAY")) drivers.push_back("wayland");
            why = "no display:";
            bool started = false;
            for (const char* driver : drivers) {
                SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
                if ((started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)) break;
                why += std::string(" ") + driver + ": " + SDL_GetError() + ";";
            }
            if (!started) {
                why.pop_back();
                return false;
            }
        }
        video_started_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        for (const char* blind : {"dummy", "offscreen", "evdev"})
            if (driver && std::strcmp(driver, blind) == 0) {
                why =
                    std::string("no display: SDL's video driver '") + driver + "' shows no window";
                return false;
            }
        take_x_errors(program.c_str());  // again: ours, whatever SDL set while opening
        return true;
    }

    bool create_window(const std::string& title, std::string& why)
    {
        SDL_Rect usable{0, 0, width_, height_};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
        int scale = fitting_scale(framebuffer_, usable.w, usable.h);
        // A picture larger than the display: a window that fits, the picture made smaller.
        const Size size = usable.w < width_ || usable.h < height_
                              ? fitted(framebuffer_, usable.w, usable.h)
                              : Size{width_ * scale, height_ * scale};
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                   SDL_WINDOWPOS_CENTERED_DISPLAY(0), size.width, size.height,
                                   SDL_WINDOW_RESIZABLE);
        if (!window_) {
            why = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }

        // The frame a window manager adds is known only now; shrink the window if it no
        // longer fits with it.
        int top = 0, left = 0, bottom = 0, right = 0;
        if (scale > 1 && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
            const int framed =
                fitting_scale(framebuffer_, usable.w - left - right, usable.h - top - bottom);
            if (framed < scale) {
                scale = framed;
                SDL_SetWindowSize(window_, width_ * scale, height_ * scale);
                SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                      SDL_WINDOWPOS_CENTERED_DISPLAY(0));
            }
        }

        renderer_ = SDL_CreateRenderer(window_, -1, 0);  // no vsync: showing must not wait
        if (!renderer_) {
            why = std::string("cannot draw in the window: ") + SDL_GetError();
            return false;
        }
        if (SDL_RenderSetIntegerScale(renderer_, SDL_TRUE) != 0 ||
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE) != 0) {
            why = std::string("cannot scale the window: ") + SDL_GetError();
            return false;
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width_, height_);
        if (!texture_) {
            why = std::string("cannot make the window's picture: ") + SDL_GetError();
            return false;
        }
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        if (!fit_to_window(why)) return false;
        SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
        SDL_EventState(SDL_TEXTINPUT, SDL_IGNORE);
        SDL_EventState(SDL_TEXTEDITING, SDL_IGNORE);
        watch_x_window(window_);  // only now: making the renderer can replace the X window
        return true;
    }

    // Forgets each resource before releasing it, so that a second stop from inside the
    // first does nothing: should an X error end the program in the middle of SDL_Quit,
    // exit() destroys this screen again.
    void stop()
    {
        if (SDL_Texture* texture = std::exchange(small_texture_, nullptr))
            SDL_DestroyTexture(texture);
        if (SDL_Texture* texture = std::exchange(texture_, nullptr)) SDL_DestroyTexture(texture);
        if (SDL_Renderer* renderer = std::exchange(renderer_, nullptr))
            SDL_DestroyRenderer(renderer);
        ignore_x_errors(true);
        if (SDL_Window* window = std::exchange(window_, nullptr)) SDL_DestroyWindow(window);
        if (std::exchange(video_started_, false)) SDL_Quit();
        ignore_x_errors(false);
    }

    // Converts the rows changed since the last time to ARGB and hands only those to SDL.
    // Rows under the overlay get it drawn over them on the way.
    void upload_changes()
    {
        RowSpan changed = framebuffer_.take_changed();
        if (!overlay_rows_.empty()) {
            changed = {std::max(0, std::min(changed.first, overlay_rows_.first)),
                       std::min(height_ - 1, std::max(changed.last, overlay_rows_.last))};
            overlay_rows_ = {0, -1};
        }
        if (changed.empty()) return;
        const RowSpan box = overlay_.rows();
        if (framebuffer_.true_colour()) {
            for (int y = changed.first; y <= changed.last; ++y) {
                std::uint32_t* out = &converted_[std::size_t(y) * std::size_t(width_)];
                std::uint32_t* kept = &shown_rgb_[std::size_t(y) * std::size_t(width_)];
                if (y >= box.first && y <= box.last) {
                    overlay_.compose_row(y, framebuffer_.rgb_row(y), kept, width_);
                } else {
                    std::memcpy(kept, framebuffer_.rgb_row(y), std::size_t(width_) * sizeof *kept);
                }
                for (int x = 0; x < width_; ++x) out[x] = opaque | kept[x];
            }
        } else {
            composed_.resize(std::size_t(width_));
            for (int y = changed.first; y <= changed.last; ++y) {
                std::uint32_t* out = &converted_[std::size_t(y) * std::size_t(width_)];
                const std::uint8_t* in = framebuffer_.row(y);
                if (y >= box.first && y <= box.last) {
                    overlay_.compose_row(y, in, composed_.data(), width_);
                    in = composed_.data();
                }
                for (int x = 0; x < width_; ++x) out[x] = argb_[in[x] & colour_mask];
                std::memcpy(&shown_[std::size_t(y) * std::size_t(width_)], in, std::size_t(width_));
            }
        }
        const SDL_Rect rows{0, changed.first, width_, changed.last - changed.first + 1};
        SDL_UpdateTexture(texture_, &rows,
                          &converted_[std::size_t(changed.first) * std::size_t(width_)], pitch_);
        if (small_texture_) shrink(rows_showing(changed, height_, small_.height));
    }

    // Rows of the smaller picture, from the framebuffer, to its texture.
    void shrink(RowSpan rows)
    {
        const int w = small_.width;
        if (framebuffer_.true_colour()) {
            shrink_rows({shown_rgb_.data(), width_, height_, width_}, shown_rgb_[0], w,
                        small_.height, rows.first, rows.last, small_converted_.data(), w);
            for (int y = rows.first; y <= rows.last; ++y)
                for (int x = 0; x < w; ++x)
                    small_converted_[std::size_t(y) * std::size_t(w) + std::size_t(x)] |= opaque;
        } else {
            shrink_rows({shown_.data(), width_, height_, width_}, w, small_.height, rows.first,
                        rows.last, small_indices_.data(), w);
            for (int y = rows.first; y <= rows.last; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::size_t at = std::size_t(y) * std::size_t(w) + std::size_t(x);
                    small_converted_[at] = argb_[small_indices_[at]];
                }
        }
        const SDL_Rect changed{0, rows.first, w, rows.last - rows.first + 1};
        SDL_UpdateTexture(small_texture_, &changed,
                          &small_converted_[std::size_t(rows.first) * std::size_t(w)],
                          w * int(sizeof(std::uint32_t)));
    }

    // A window at least as large as the picture shows it enlarged by the largest whole number
    // that fits, in black margins; a smaller one shows it whole, made smaller to fit.
    bool fit_to_window(std::string& why)
    {
        fit_pending_ = false;
        int w = 0;
        int h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) w = width_, h = height_;
        if (w >= width_ && h >= height_) {
            if (SDL_Texture* texture = std::exchange(small_texture_, nullptr))
                SDL_DestroyTexture(texture);
            if (SDL_RenderSetLogicalSize(renderer_, width_, height_) != 0) {
                why = std::string("cannot scale the window: ") + SDL_GetError();
                return false;
            }
            return true;
        }
        const Size size = fitted(framebuffer_, w, h);
        SDL_RenderSetLogicalSize(renderer_, 0, 0);  // drawn as it is, in the window's pixels
        small_target_ = {(w - size.width) / 2, (h - size.height) / 2, size.width, size.height};
        if (small_texture_ && size.width == small_.width && size.height == small_.height)
            return true;
        if (SDL_Texture* texture = std::exchange(small_texture_, nullptr))
            SDL_DestroyTexture(texture);
        small_ = size;
        const std::size_t pixels = std::size_t(size.width) * std::size_t(size.height);
        small_indices_.assign(pixels, 0);
        small_converted_.assign(pixels, 0);
        small_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
        if (!small_texture_) {
            why = std::string("cannot make the window's picture: ") + SDL_GetError();
            return false;
        }
        SDL_SetTextureBlendMode(small_texture_, SDL_BLENDMODE_NONE);
        shrink({0, size.height - 1});
        return true;
    }

    void show()
    {
        std::string why;
        if (fit_pending_) fit_to_window(why);  // failing, the picture is shown as before
        SDL_RenderClear(renderer_);
        if (small_texture_) SDL_RenderCopy(renderer_, small_texture_, nullptr, &small_target_);
        else SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        redraw_ = false;
    }

    // Shows the changes, reads the events, and sets when to do so next: no sooner than
    // 1/60 s, nor before the time this took is a small share of the time between.
    void refresh()
    {
        const long long start = now_ns(CLOCK_MONOTONIC);
        upload_changes();
        show();
        read_events();
        const long long took = now_ns(CLOCK_MONOTONIC) - start;
        const long long now = now_ns();
        next_refresh_ = now + std::max(shortest_refresh_interval, took * refresh_share);
        next_events_ = now + longest_event_interval;
    }

    void read_events()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event);
    }

    void handle(const SDL_Event& event)
    {
        if (live_ && events_.size() < event_buffer_size) input_.take(in_picture(event), events_);
        switch (event.type) {
        case SDL_QUIT: closed(); break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: closed(); break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                redraw_ = true;
                fit_pending_ = true;
                break;
            default: break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:  // the textures may have lost their contents
            SDL_UpdateTexture(texture_, nullptr, converted_.data(), pitch_);
            if (small_texture_)
                SDL_UpdateTexture(small_texture_, nullptr, small_converted_.data(),
                                  small_.width * int(sizeof(std::uint32_t)));
            redraw_ = true;
            break;
        case SDL_SYSWMEVENT: end_if_window_destroyed(event); break;
        case SDL_KEYDOWN:
            if (!is_modifier(event.key.keysym.sym)) {
                const SDL_Keycode key = event.key.keysym.sym;
                keep_key(key >= 0 && key < 128 ? int(key) : 0);
            }
            break;
        default: break;
        }
    }

    // The mouse's position in picture pixels: the renderer's logical size makes it so, but
    // for the smaller picture, which is drawn in the window's own pixels.
    SDL_Event in_picture(SDL_Event event) const
    {
        if (!small_texture_) return event;
        auto to_picture = [](Sint32& at, int origin, int shown, int picture) {
            at = Sint32((long long)(at - origin) * picture / shown);
        };
        if (event.type == SDL_MOUSEMOTION) {
            to_picture(event.motion.x, small_target_.x, small_.width, width_);
            to_picture(event.motion.y, small_target_.y, small_.height, height_);
        } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
            to_picture(event.button.x, small_target_.x, small_.width, width_);
            to_picture(event.button.y, small_target_.y, small_.height, height_);
        }
        return event;
    }

    void closed()
    {
        if (!closed_) keep_key(close_key);  // in its place among the keys pressed before
        closed_ = true;
    }

    void keep_key(int key)
    {
        if (keys_.size() < key_buffer_size) keys_.push_back(key);
    }

    Framebuffer& framebuffer_;  // the picture shown
    int width_, height_;        // the picture's pixels
    int pitch_;                 // bytes per converted row
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;              // the picture as it is
    SDL_Texture* small_texture_ = nullptr;        // made smaller for a smaller window; else nullptr
    Size small_{0, 0};                            // its pixels
    SDL_Rect small_target_{};                     // where it goes in the window
    std::vector<std::uint8_t> small_indices_;     // its colour indices, row after row
    std::vector<std::uint32_t> small_converted_;  // the same as ARGB
    bool fit_pending_ = false;  // the window's size changed: fit the picture again
    bool video_started_ = false;
    std::uint32_t argb_[palette_size];
    std::vector<std::uint32_t> converted_;  // the whole picture as ARGB, row after row
    std::vector<std::uint8_t> shown_;       // the same as colour indices, the overlay over it
    std::vector<std::uint32_t> shown_rgb_;  // or in true colour: 0xRRGGBB, the overlay over it
    std::deque<int> keys_;                  // pressed and not yet returned by wait_key
    bool closed_ = false;                   // the window was asked to close
    bool redraw_ = false;                   // the window needs the picture shown again
    long long next_refresh_ = 0;            // CLOCK_MONOTONIC_COARSE time of the next refresh
    bool live_ = false;                     // start_live was called: events_ are kept
    bool held_ = false;                     // between hold_presentation and present
    WindowInput input_;                     // drags in progress
    std::deque<InputEvent> events_;         // live input not yet returned by read_input
    Overlay overlay_;                       // text over the picture
    RowSpan overlay_rows_{0, -1};           // rows to show again for the overlay's sake
    std::vector<std::uint8_t> composed_;    // one row with the overlay over it
    long long next_events_ = 0;             // and of the next reading of events alone
};

std::unique_ptr<Screen> open_window_screen(const ScreenRequest& request, std::string& why)
{
    auto screen = std::make_unique<WindowScreen>(request.framebuffer);
    if (!screen->open(request.title, why)) return nullptr;
    return screen;
}

}  // namespace

extern "C" [[gnu::visibility("default")]] const OpenScreen gfx_open_screen = open_window_screen;
