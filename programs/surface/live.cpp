// The live loop: input in, the newest view drawn whole, the command line out.
#include "programs/surface/live.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "gfx/input.h"
#include "gfx/save.h"
#include "programs/surface/command_line.h"
#include "programs/surface/picture.h"
#include "view/view.h"

namespace {

constexpr double turn_step = 5.0;       // degrees per arrow key
constexpr double fine_turn_step = 1.0;  // degrees per arrow key with Shift
constexpr double drag_degrees = 0.5;    // per pixel of a picture this wide:
constexpr double drag_reference_width = 640.0;
constexpr double pi = 3.14159265358979323846;
constexpr double degrees_per_radian = 180.0 / pi;
constexpr double straight_up_azimuth = -90.0;  // degrees from +x: the -y side
constexpr char save_prefix[] = "surface";

const std::vector<std::string> help_lines = {
    "Left Right   turn 5 degrees (Shift: 1)",
    "Up Down      raise, lower 5 degrees (Shift: 1)",
    "+ - wheel    zoom in, out",
    "drag         turn the surface with the mouse",
    "a            box (or axes) on, off",
    "s            save as surface-NNN.png",
    "v            save as surface-NNN.svg",
    "p            print the command line",
    "0 Home       back to the start",
    "h ?          this help",
    "q Esc        quit",
};

bool same_options_shown(const Options& a, const Options& b)
{
    return a.view == b.view && a.scale == b.scale && a.axes == b.axes && a.box == b.box;
}

class LiveSession {
public:
    LiveSession(const Options& start, KeptSurface& surface)
        : start_(start), surface_(surface), shown_(start)
    {
        hand_.axes = start.axes || start.box;
        drawn_hand_ = hand_;
        degrees_per_pixel_ = drag_degrees * drag_reference_width / start.width;
    }

    int run()
    {
        present();
        // A screen without input ends at the first look, having sampled only what it drew;
        // on one with input, the other family is sampled in the background while the user
        // looks at the picture, for the first turn past 45 degrees.
        for (;;) {
            InputEvent event;
            if (!read_input(event, 0)) {
                surface_.sample_in_background(other_family());
                if (!read_input(event, -1)) continue;
            }
            bool redraw = false;
            bool end = false;
            // Everything that came meanwhile, then one picture of the newest view.
            do {
                take(event, redraw, end);
            } while (!end && read_input(event, 0));
            if (end) break;
            if (redraw) draw();
        }
        closegraph();
        for (const std::string& line : held_lines_) std::printf("%s\n", line.c_str());
        // The newest view, drawn or not yet.
        const Options last = hand_options(start_, hand_, frozen_scale_);
        if (!same_options_shown(last, start_)) std::printf("%s\n", redraw_command(last).c_str());
        std::fflush(stdout);
        return 0;
    }

private:
    void take(const InputEvent& e, bool& redraw, bool& end)
    {
        switch (e.kind) {
        case InputEvent::Kind::closed: end = true; return;
        case InputEvent::Kind::wheel: zoom(e.steps, redraw); return;
        case InputEvent::Kind::drag:
            // The surface follows the hand: dragged right, it turns to the right.
            turn(-e.dx * degrees_per_pixel_, e.dy * degrees_per_pixel_, redraw);
            return;
        case InputEvent::Kind::key: break;
        default: return;
        }
        const double step = e.shift ? fine_turn_step : turn_step;
        std::vector<std::string> overlay;  // what the key leaves over the picture
        switch (e.key) {
        case 'q':
        case key_escape: end = true; break;
        case key_right: turn(step, 0.0, redraw); break;
        case key_left: turn(-step, 0.0, redraw); break;
        case key_up: turn(0.0, step, redraw); break;
        case key_down: turn(0.0, -step, redraw); break;
        case '+':
        case '=': zoom(1, redraw); break;
        case '-': zoom(-1, redraw); break;
        case 'a':
            hand_.axes = !hand_.axes;
            redraw = true;
            break;
        case '0':
        case key_home:
            hand_ = HandView{.axes = hand_.axes};
            frozen_scale_.reset();
            redraw = true;
            break;
        case 'h':
        case '?':
            if (!help_shown_) overlay = help_lines;
            break;
        case 's':
        case 'v':
        case 'p':
            // Of the newest view: drawn first when input before it changed the view.
            if (redraw) draw();
            redraw = false;
            overlay = e.key == 'p' ? print() : std::vector<std::string>{save(e.key == 'v')};
            break;
        default: overlay = current_overlay_; break;  // any other key does nothing
        }
        help_shown_ = overlay == help_lines;
        current_overlay_ = overlay;
        set_overlay(overlay);
    }

    // Turns by `right` degrees and raises by `up`; the scale a fitted start had stays put.
    void turn(double right, double up, bool& redraw)
    {
        if (right == 0.0 && up == 0.0) return;
        freeze_scale();
        hand_.turn += right;
        hand_.raise += up;
        redraw = true;
    }

    void zoom(int steps, bool& redraw)
    {
        if (steps == 0) return;
        freeze_scale();
        hand_.zoom += steps;
        redraw = true;
    }

    // The family of curves the view now on the screen does not draw.
    static Family other_family()
    {
        const Family drawn = curve_order(view_state.view_dir).family;
        return drawn == Family::constant_x ? Family::constant_y : Family::constant_x;
    }

    void freeze_scale()
    {
        if (!start_.scale && !frozen_scale_) frozen_scale_ = view_state.scale;
    }

    void draw()
    {
        const Options next = hand_options(start_, hand_, frozen_scale_);
        hold_presentation();
        cleardevice();
        try {
            draw_picture(next, surface_);
            shown_ = next;
            drawn_hand_ = hand_;
        } catch (const std::bad_alloc&) {  // this side's heights do not fit: back to the last
            hand_ = drawn_hand_;
            cleardevice();
            draw_picture(shown_, surface_);
            set_overlay({"not enough memory to keep the heights for this side"});
        }
        present();
    }

    std::string save(bool as_svg)  // the picture shown, as a PNG or an SVG
    {
        std::string why;
        const std::string name =
            as_svg ? save_vector_picture(
                         save_prefix, [this] { draw_picture(shown_, surface_); }, why)
                   : save_picture(save_prefix, why);
        return name.empty() ? "not saved: " + why : "saved " + name;
    }

    // The command line now, or on leaving when the picture covers standard output.
    std::vector<std::string> print()
    {
        const std::string line = redraw_command(shown_);
        if (screen_covers_output()) {
            held_lines_.push_back(line);
            return {"the command line is printed on leaving"};
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        return {};
    }

    const Options& start_;
    KeptSurface& surface_;
    Options shown_;  // the options of the picture on the screen
    HandView hand_;
    HandView drawn_hand_;                // the hand view of the picture on the screen
    std::optional<float> frozen_scale_;  // a fitted start's scale, once the view moved
    double degrees_per_pixel_;           // of a drag
    bool help_shown_ = false;
    std::vector<std::string> current_overlay_;
    std::vector<std::string> held_lines_;  // printed once the screen is closed
};

}  // namespace

Options hand_options(const Options& start, const HandView& hand, std::optional<float> frozen_scale)
{
    Options o = start;
    // `a` turns off what the start shows, the axes or the box, or turns the box on.
    if (!hand.axes) {
        o.axes = false;
        o.box = false;
    } else if (!start.axes && !start.box) {
        o.box = true;
    }
    if (hand.turn != 0.0 || hand.raise != 0.0) {
        const Vec3 s = start.view;
        const double across = std::hypot(double(s.x), double(s.y));
        const double length = std::sqrt(across * across + double(s.z) * s.z);
        const double elevation = std::atan2(double(s.z), across) * degrees_per_radian;
        double raised = elevation + hand.raise;
        if (raised > max_elevation) raised = std::max(elevation, max_elevation);
        if (raised < min_elevation) raised = std::min(elevation, min_elevation);
        // Straight above or below, the eye leaves from the -y side, where the picture has
        // +x to the right and +y up (above) or down (below) as it has there: no jump.
        const double start_azimuth = across > 0.0
                                         ? std::atan2(double(s.y), double(s.x)) * degrees_per_radian
                                         : straight_up_azimuth;
        const double azimuth = start_azimuth + hand.turn;
        const double a = azimuth / degrees_per_radian;
        const double e = raised / degrees_per_radian;
        o.view = {float(length * std::cos(e) * std::cos(a)),
                  float(length * std::cos(e) * std::sin(a)), float(length * std::sin(e))};
    }
    const std::optional<float> base = start.scale ? start.scale : frozen_scale;
    if (base) {
        float scale = *base;
        for (int i = 0; i < hand.zoom; ++i) scale = float(double(scale) * zoom_step);
        for (int i = 0; i > hand.zoom; --i) scale = float(double(scale) / zoom_step);
        o.scale = scale;
    }
    return o;
}

int run_live(const Options& start, KeptSurface& surface)
{
    return LiveSession(start, surface).run();
}
