// Arithmetic faults end the program with the report: traps on from start-up, SIGFPE caught.
#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include "restore.h"
#include "write_all.h"

namespace {

constexpr int trapped_exceptions = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
constexpr int exit_float_fault = 3;

// The report's name for a floating-point fault, or nullptr for any other SIGFPE
// (an integer division, a signal someone sent).
const char* fault_name(int si_code)
{
    switch (si_code) {
    case FPE_FLTDIV: return "Divide by 0";
    case FPE_FLTINV: return "Domain";
    case FPE_FLTOVF: return "Overflow";
    default: return nullptr;
    }
}

void on_float_fault(int signal_number, siginfo_t* info, void*)
{
    const char* name = fault_name(info->si_code);
    if (!name) {
        end_as_signal(signal_number);  // an ordinary SIGFPE death
        return;  // a hardware fault comes back when the instruction runs again, now fatal
    }
    restore_text_screen();  // first, so the report lands on the text screen and stays
    write_text(STDERR_FILENO, "Floating point error: ");
    write_text(STDERR_FILENO, name);
    write_text(STDERR_FILENO, ".\nAbnormal program termination\n");
    _exit(exit_float_fault);
}

// Before main, in the programs that link this file (the rest of the layer never arms the
// traps): invalid operation, division by zero and overflow trap in the program's own
// arithmetic; libraries are called with them held (fp_hold.h).
[[gnu::constructor]] void install_float_traps()
{
    struct sigaction action {};
    action.sa_sigaction = on_float_fault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
    feclearexcept(FE_ALL_EXCEPT);  // a stale flag would name the next fault wrongly
    feenableexcept(trapped_exceptions);
}

}  // namespace
