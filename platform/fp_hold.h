// Floating-point traps held off while a library runs: SDL, chafa, GLib and libpng want them off.
#pragma once

#include <cfenv>

// For the guard's lifetime no floating-point exception traps, and none of the flags
// raised meanwhile survive it: the environment from before comes back whole
// (fesetenv, not feupdateenv, which would raise them again). Threads a library starts
// meanwhile copy the held environment, so they never trap either.
struct HeldFloatTraps {
    HeldFloatTraps() { std::feholdexcept(&saved); }
    ~HeldFloatTraps() { std::fesetenv(&saved); }
    HeldFloatTraps(const HeldFloatTraps&) = delete;
    HeldFloatTraps& operator=(const HeldFloatTraps&) = delete;

    std::fenv_t saved;
};
