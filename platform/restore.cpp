// The one hook through which every way out puts the text screen back.
#include "restore.h"

#include <atomic>

#include "default_action.h"

namespace {
std::atomic<RestoreHook> hook{nullptr};
static_assert(std::atomic<RestoreHook>::is_always_lock_free, "read from signal handlers");
}  // namespace

void set_restore_hook(RestoreHook h)
{
    hook.store(h);
}

void restore_text_screen()
{
    if (const RestoreHook h = hook.load()) h();
}

void end_as_signal(int signal_number)
{
    restore_text_screen();
    end_as_default_action(signal_number);
}
