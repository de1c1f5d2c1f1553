// Screens built as shared objects of their own, loaded with dlopen only when chosen.
#include "module_loader.h"

#include <dlfcn.h>

#include "gfx/platform/fp_hold.h"

std::string load_failure(const std::string& message)
{
    static constexpr char missing[] = ": cannot open shared object file";
    const std::size_t at = message.find(missing);
    if (at == std::string::npos || at == 0) return message;
    return message.substr(0, at) + " is not installed";
}

OpenScreen load_screen(const char* file, std::string& why)
{
    const HeldFloatTraps held;  // the libraries' own start-up code runs now
    void* module = dlopen(file, RTLD_NOW | RTLD_LOCAL);  // kept loaded until the program ends
    if (!module) {
        const char* message = dlerror();
        why = load_failure(message ? message : file);
        return nullptr;
    }
    const void* symbol = dlsym(module, open_screen_symbol);
    if (!symbol) {
        why = std::string(file) + " is not a screen";
        return nullptr;
    }
    return *static_cast<const OpenScreen*>(symbol);
}
