// Screens, and other parts built as shared objects of their own, loaded only when chosen.
#pragma once

#include <string>

#include "screen.h"

// The OpenScreen of the shared object `file`, found in the program's private library folder
// through the program's run path (or at `file`, when that names a folder); nullptr, with
// the reason, when it cannot be loaded.
OpenScreen load_screen(const char* file, std::string& why);

// The object named `symbol` in the shared object `file`, found as load_screen finds it, with
// floating-point traps held while it loads; nullptr, with the reason, when it cannot be.
const void* load_module_symbol(const char* file, const char* symbol, std::string& why);

// What a failure to load says to a user, from the dynamic loader's `message`: a missing
// library (the screen's own, or one it needs) as "NAME is not installed"; a failure for
// memory as the loader said it.
std::string load_failure(const std::string& message);

// Whether load_module_symbol's `why` says that memory ran out (a segment not mapped, an
// allocation failed), not that a library is missing.
bool module_failed_for_memory(const std::string& why);
