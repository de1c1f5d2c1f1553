// Screens built as shared objects of their own, loaded with dlopen only when chosen.
#include "module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/fp_hold.h"

namespace {

// Where `file` is: in the first folder of the program's own library search path (its run
// path, with $ORIGIN made the program's folder, among them) that holds it, as the dynamic
// loader would search. The loader is asked for that path, not left to
// search it for dlopen: a sanitizer's dlopen searches from the sanitizer's library instead.
// `file` itself when no folder holds it, or when it names a folder of its own.
std::string locate(const char* file)
{
    std::string name = file;
    if (name.find('/') != std::string::npos) return name;
    void* program = dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size{};
    if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) return name;
    std::vector<unsigned char> storage(size.dls_size);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
    *info = size;  // dlinfo wants the sizes it gave back in place
    if (dlinfo(program, RTLD_DI_SERINFO, info) != 0) return name;
    for (unsigned i = 0; i < info->dls_cnt; ++i) {
        std::string path = std::string(info->dls_serpath[i].dls_name) + "/" + name;
        if (access(path.c_str(), F_OK) == 0) return path;
    }
    return name;
}

// How the dynamic loader says that it found no memory: mapping a library's segments into
// the address space, or allocating its own records; and load_failure's own words.
constexpr const char* memory_marks[] = {
    "failed to map segment from shared object",
    "Cannot allocate memory",
    "cannot allocate memory",
    "out of memory",
    "not enough memory",
};
constexpr char memory_failure[] = "not enough memory to load ";

}  // namespace

std::string load_failure(const std::string& message)
{
    static constexpr char missing[] = ": cannot open shared object file";
    if (module_failed_for_memory(message)) {
        const std::size_t colon = message.find(':');
        return std::string(memory_failure) +
               (colon == std::string::npos || colon == 0 ? "a module" : message.substr(0, colon));
    }
    const std::size_t at = message.find(missing);
    if (at == std::string::npos || at == 0) return message;
    return message.substr(0, at) + " is not installed";
}

bool module_failed_for_memory(const std::string& message)
{
    return std::any_of(std::begin(memory_marks), std::end(memory_marks),
                       [&](const char* mark) { return message.find(mark) != std::string::npos; });
}

const void* load_module_symbol(const char* file, const char* symbol, std::string& why)
{
    const HeldFloatTraps held;  // the libraries' own start-up code runs now
    const std::string path = locate(file);
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept until the program ends
    if (!module) {
        const char* message = dlerror();
        why = load_failure(message ? message : file);
        return nullptr;
    }
    const void* found = dlsym(module, symbol);
    if (!found) why = std::string(file) + " has no " + symbol;
    return found;
}

OpenScreen load_screen(const char* file, std::string& why)
{
    const void* symbol = load_module_symbol(file, open_screen_symbol, why);
    if (!symbol) {
        if (why.ends_with(std::string(" has no ") + open_screen_symbol))
            why = std::string(file) + " is not a screen";
        return nullptr;
    }
    return *static_cast<const OpenScreen*>(symbol);
}
