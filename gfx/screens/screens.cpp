// The one table of screens, and the choice among them.
#include "screens.h"

#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <utility>

#include "module_loader.h"
#include "png/png_screen.h"
#include "vector/vector_screen.h"

namespace {

bool set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

bool display_reachable()
{
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

bool output_is_a_terminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

struct ScreenKind {
    const char* name;      // as GFX_SCREEN names it
    bool takes_path;       // named "name:PATH"
    OpenScreen built_in;   // how it opens, when every program holds it; nullptr: loaded
    const char* module;    // the shared object it is loaded from otherwise
    bool (*usable)();      // whether to try it when no screen is named; nullptr: never
    const char* unusable;  // why it was not tried then
};

// In the order they are tried when no screen is named.
const ScreenKind screen_kinds[] = {
    {"window", false, nullptr, GFX_WINDOW_MODULE, display_reachable, "no display found"},
    {"terminal", false, nullptr, GFX_TERMINAL_MODULE, output_is_a_terminal,
     "standard output is not a terminal"},
    {"png", true, open_png_screen, nullptr, nullptr, nullptr},
    {"svg", true, open_svg_screen, nullptr, nullptr, nullptr},
    {"pdf", true, open_pdf_screen, nullptr, nullptr, nullptr},
};

std::unique_ptr<Screen> open_kind(const ScreenKind& kind, const ScreenRequest& request,
                                  std::string& why)
{
    OpenScreen open = kind.built_in;
    if (!open) open = load_screen(kind.module, why);
    return open ? open(request, why) : nullptr;
}

// The best screen at hand; the reasons for each one that did not open, in order.
std::unique_ptr<Screen> open_best(const ScreenRequest& request, std::string& why)
{
    std::string reasons;
    for (const ScreenKind& kind : screen_kinds) {
        if (!kind.usable) continue;
        if (!kind.usable()) {
            reasons += (reasons.empty() ? "" : " and ") + std::string(kind.unusable);
            continue;
        }
        std::string failure;
        if (auto screen = open_kind(kind, request, failure)) return screen;
        reasons += (reasons.empty() ? "" : "; ") + std::string(kind.name) + " screen: " + failure;
    }
    why = "cannot open a screen: " + reasons;
    return nullptr;
}

}  // namespace

std::unique_ptr<Screen> open_screen(const char* choice, const ScreenRequest& request,
                                    std::string& why)
{
    if (!choice || !*choice) return open_best(request, why);
    const std::string chosen = choice;
    for (const ScreenKind& kind : screen_kinds) {
        const std::string name = kind.name;
        const bool named = kind.takes_path ? chosen.rfind(name + ":", 0) == 0 : chosen == name;
        if (!named) continue;
        ScreenRequest with_path = request;
        if (kind.takes_path) with_path.path = chosen.substr(name.size() + 1);
        std::string failure = kind.takes_path && with_path.path.empty() ? "needs a file name" : "";
        std::unique_ptr<Screen> screen;
        if (failure.empty()) screen = open_kind(kind, with_path, failure);
        if (!screen) why = "cannot open the " + name + " screen: " + std::move(failure);
        return screen;
    }
    why = "cannot open a screen: unknown screen '" + chosen + "'";
    return nullptr;
}

std::string screen_choices()
{
    std::string list;
    constexpr std::size_t count = std::size(screen_kinds);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) list += i + 1 == count ? " or " : ", ";
        list += screen_kinds[i].name;
        if (screen_kinds[i].takes_path) list += ":PATH";
    }
    return list;
}
