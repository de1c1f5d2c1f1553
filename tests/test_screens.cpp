// Loading the screens built as shared objects: each one found, and what a user is told when
// one, or a library it needs, is missing.
#include <gtest/gtest.h>

#include <string>

#include "gfx/screens/module_loader.h"
#include "support.h"

TEST(ScreenModules, LoadingSaysWhatIsMissing)
{
    struct Case {
        std::string file;
        bool loads;
        std::string why;  // when it does not
    };
    const Case cases[] = {
        {TEST_WINDOW_MODULE, true, ""},
        {TEST_TERMINAL_MODULE, true, ""},
        {"screen-not-there.so", false, "screen-not-there.so is not installed"},
        {TEST_STUB_SCREEN, false, TEST_STUB_LIBRARY_NAME " is not installed"},
        {TEST_STUB_LIBRARY, false, TEST_STUB_LIBRARY " is not a screen"},
    };
    for (const Case& c : cases) {
        const ChildResult run = run_in_child([&] {  // the loaded libraries stay in the child
            std::string why;
            const OpenScreen open = load_screen(c.file.c_str(), why);
            std::fputs(why.c_str(), stderr);
            _exit(open ? 0 : 1);
        });
        EXPECT_EQ(run.status == 0, c.loads) << c.file << ": " << run.output;
        EXPECT_EQ(run.output, c.why) << c.file;
    }
}

TEST(ScreenModules, TheLoadersMessagesAsAUserIsTold)
{
    struct Case {
        std::string message, told;
    };
    const Case cases[] = {
        {"libSDL2-2.0.so.0: cannot open shared object file: No such file or directory",
         "libSDL2-2.0.so.0 is not installed"},
        {"/usr/lib/eggcrate-ripple/screen-window.so: undefined symbol: SDL_Init",
         "/usr/lib/eggcrate-ripple/screen-window.so: undefined symbol: SDL_Init"},
        {": cannot open shared object file", ": cannot open shared object file"},
        // No room in the address space: a matter of memory, not a missing library.
        {"libX11.so.6: failed to map segment from shared object",
         "not enough memory to load libX11.so.6"},
        {"libcairo.so.2: cannot create shared object descriptor: Cannot allocate memory",
         "not enough memory to load libcairo.so.2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load_failure(c.message), c.told) << c.message;
        const bool memory = c.told.starts_with("not enough memory");
        EXPECT_EQ(module_failed_for_memory(c.message), memory) << c.message;
        EXPECT_EQ(module_failed_for_memory("cannot open the pdf screen: " + c.told), memory)
            << c.told;
    }
}
