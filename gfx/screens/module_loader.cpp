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

}  // namespace

bool module_failed_for_memory(const std::string& why)
{
    // The dynamic loader's words when mmap or malloc fails (ENOMEM's text among them).
    static constexpr const char* for_memory[] = {"failed to map segment", "annot allocate memory",
                                                 "out of memory"};
    return std::any_of(std::begin(for_memory), std::end(for_memory),
                       [&](const char* words) { return why.find(words) != std::string::npos; });
}

std::string load_failure(const std::string& message)
{
    if (module_failed_for_memory(message)) return message;
    static constexpr char missing[] = ": cannot open shared object file";
    const std::size_t at = message.find(missing);
    if (at == std::string::npos || at == 0) return message;
    return message.substr(0, at) + " is not installed";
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
