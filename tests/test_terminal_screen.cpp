// The terminal screen on a pseudo-terminal: the picture, the keys, and every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "pty_run.h"
#include "support.h"

namespace {

constexpr char enter_alternate[] = "\033[?1049h";
constexpr char leave_alternate[] = "\033[?1049l";
constexpr char hide_cursor[] = "\033[?25l";
constexpr char show_cursor[] = "\033[?25h";
constexpr int ctrl_c = 3;
constexpr int ctrl_backslash = 28;
constexpr int ctrl_z = 26;
constexpr int exit_not_initialised = 255;
constexpr int exit_float_fault = 3;

std::vector<std::string> terminal_environment(const std::string& term = "xterm-256color")
{
    std::vector<std::string> environment{"TERM=" + term, "PATH=/usr/bin:/bin",
                                         "HOME=/tmp"};  // no display, no GFX_SCREEN
    // The sanitizers' settings, when the tests run under them, hold for the child too.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    return environment;
}

// Colours set while the alternate screen was in use, as true-colour (r, g, b).
struct Colours {
    bool greenish = false;  // green clearly above red and blue
    bool light = false;     // every channel high: white, or grey from thin white lines
};

Colours colours_between(const std::string& out, std::size_t from, std::size_t to)
{
    static const std::regex rgb("[34]8;2;([0-9]+);([0-9]+);([0-9]+)");
    Colours c;
    const std::string part = out.substr(from, to - from);
    for (std::sregex_iterator i(part.begin(), part.end(), rgb), end; i != end; ++i) {
        const int r = std::stoi((*i)[1]);
        const int g = std::stoi((*i)[2]);
        const int b = std::stoi((*i)[3]);
        if (g >= 60 && g > 2 * r && g > 2 * b) c.greenish = true;
        if (r >= 100 && g >= 100 && b >= 100) c.light = true;
    }
    return c;
}

// What every way out must leave: the settings as before, the alternate screen left and
// the cursor shown again.
void expect_terminal_restored(const PtyRun& run)
{
    const std::string& out = run.output();
    const std::size_t entered = out.rfind(enter_alternate);
    const std::size_t left = out.rfind(leave_alternate);
    ASSERT_NE(entered, std::string::npos) << "never took over the terminal";
    ASSERT_NE(left, std::string::npos) << "never left the alternate screen";
    EXPECT_GT(left, entered) << "still on the alternate screen at the end";
    const std::size_t hidden = out.rfind(hide_cursor);
    ASSERT_NE(hidden, std::string::npos) << "the cursor was never hidden";
    EXPECT_NE(out.find(show_cursor, hidden), std::string::npos) << "the cursor is left hidden";
    EXPECT_EQ(run.settings(), run.settings_before()) << "terminal settings not restored";
}

TEST(TerminalScreen, ThePictureAppearsAndAKeyEndsTheProgram)
{
    PtyRun run({EGG_EGGCRATE}, {terminal_environment()});
    ASSERT_TRUE(run.wait_for(enter_alternate));
    EXPECT_NE(run.settings(), run.settings_before()) << "no raw mode while showing the picture";
    run.type("q");
    EXPECT_EQ(run.wait_exit(), 0);
    expect_terminal_restored(run);
    const std::string& out = run.output();
    const Colours seen =
        colours_between(out, out.find(enter_alternate), out.rfind(leave_alternate));
    EXPECT_TRUE(seen.greenish) << "no green top side";
    EXPECT_TRUE(seen.light) << "no white underside";
}

struct WayOut {
    const char* name;
    const char* probe_way;  // term_probe's argument
    char key;               // typed once the picture shows; 0: none
    int signal_number;      // sent once the picture shows; 0: none
    int status;             // expected exit status, 128 + signal for a signal
    const char* message;    // expected on the text screen after leaving, or ""
};

void PrintTo(const WayOut& w, std::ostream* os)
{
    *os << w.name;
}

class WaysOut : public testing::TestWithParam<WayOut> {};

TEST_P(WaysOut, RestoreTheTerminal)
{
    const WayOut& w = GetParam();
    PtyRun run({EGG_PROBE, w.probe_way}, {terminal_environment()});
    ASSERT_TRUE(run.wait_for(enter_alternate));
    if (w.key) run.type(std::string(1, w.key));
    if (w.signal_number) run.send_signal(w.signal_number);
    EXPECT_EQ(run.wait_exit(), w.status) << w.name;
    expect_terminal_restored(run);
    const std::string& out = run.output();
    if (*w.message) {
        const std::size_t at = out.find(w.message);
        ASSERT_NE(at, std::string::npos) << w.name << ": no message in\n"
                                         << out.substr(out.rfind(leave_alternate));
        EXPECT_GT(at, out.rfind(leave_alternate))
            << w.name << ": message written on the alternate screen";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, WaysOut,
    testing::Values(WayOut{"key", "key", 'x', 0, 0, "key 120"},
                    WayOut{"ctrl_c", "key", ctrl_c, 0, 128 + SIGINT, ""},
                    WayOut{"ctrl_backslash", "key", ctrl_backslash, 0, 128 + SIGQUIT, ""},
                    WayOut{"sigterm", "key", 0, SIGTERM, 128 + SIGTERM, ""},
                    WayOut{"sighup", "key", 0, SIGHUP, 128 + SIGHUP, ""},
                    WayOut{
                        "fault", "fault", 'x', 0, exit_float_fault,
                        "Floating point error: Divide by 0.\r\nAbnormal program termination\r\n"},
                    WayOut{"not_initialised", "not_initialised", 'x', 0, exit_not_initialised,
                           "BGI Error: Graphics not initialized (use 'initgraph')"}),
    [](const testing::TestParamInfo<WayOut>& case_info) {
        return std::string(case_info.param.name);
    });

struct EndingSignal {
    const char* name;
    int signal_number;
};

void PrintTo(const EndingSignal& e, std::ostream* os)
{
    *os << e.name;
}

class EndingSignals : public testing::TestWithParam<EndingSignal> {};

// Whatever signal ends the program, the terminal is as it was and the program ends by that
// signal. Under AddressSanitizer its own handlers for faults are turned off: they would
// report instead, and the layer leaves a signal someone else handles alone.
TEST_P(EndingSignals, RestoreTheTerminalAndEndByThatSignal)
{
    const EndingSignal& e = GetParam();
    PtyOptions options{terminal_environment()};
    for (std::string& setting : options.environment)
        if (setting.rfind("ASAN_OPTIONS=", 0) == 0)
            setting += ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
    PtyRun run({EGG_PROBE, "key"}, options);
    ASSERT_TRUE(run.wait_for(enter_alternate));
    ASSERT_TRUE(run.wait_for(hide_cursor));
    run.send_signal(e.signal_number);
    EXPECT_EQ(run.wait_exit(), 128 + e.signal_number) << e.name;
    expect_terminal_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    EachSignal, EndingSignals,
    testing::Values(EndingSignal{"alrm", SIGALRM}, EndingSignal{"usr1", SIGUSR1},
                    EndingSignal{"usr2", SIGUSR2}, EndingSignal{"pipe", SIGPIPE},
                    EndingSignal{"xcpu", SIGXCPU}, EndingSignal{"xfsz", SIGXFSZ},
                    EndingSignal{"vtalrm", SIGVTALRM}, EndingSignal{"prof", SIGPROF},
                    EndingSignal{"poll", SIGPOLL}, EndingSignal{"pwr", SIGPWR},
                    EndingSignal{"stkflt", SIGSTKFLT}, EndingSignal{"segv", SIGSEGV},
                    EndingSignal{"abrt", SIGABRT}, EndingSignal{"bus", SIGBUS},
                    EndingSignal{"ill", SIGILL}, EndingSignal{"trap", SIGTRAP},
                    EndingSignal{"sys", SIGSYS}, EndingSignal{"rtmin", SIGRTMIN},
                    EndingSignal{"rtmax", SIGRTMAX}),
    [](const testing::TestParamInfo<EndingSignal>& case_info) {
        return std::string(case_info.param.name);
    });

// A signal ignored when the program starts (nohup's SIGHUP, a background job's SIGINT)
// stays ignored: the terminal screen takes only those that would end the program.
TEST(TerminalScreen, SignalsIgnoredAtStartStayIgnored)
{
    PtyOptions options{terminal_environment()};
    options.ignored_signals = {SIGHUP, SIGINT, SIGUSR1};
    PtyRun run({EGG_PROBE, "key"}, options);
    ASSERT_TRUE(run.wait_for(enter_alternate));
    for (const int s : options.ignored_signals) run.send_signal(s);
    run.type("i");
    EXPECT_EQ(run.wait_exit(), 0);
    expect_terminal_restored(run);
    EXPECT_NE(run.output().find("key 105"), std::string::npos);
}

TEST(TerminalScreen, CtrlZStopsWithTheTerminalRestoredAndContinuingTakesItBack)
{
    PtyRun run({EGG_PROBE, "key"}, {terminal_environment()});
    ASSERT_TRUE(run.wait_for(enter_alternate));
    run.type(std::string(1, ctrl_z));
    ASSERT_TRUE(run.wait_stopped());
    expect_terminal_restored(run);

    const std::size_t resumed_from = run.output().size();
    run.send_signal(SIGCONT);  // what fg does
    ASSERT_TRUE(run.wait_for(enter_alternate, resumed_from)) << "not back on the alternate screen";
    EXPECT_TRUE(run.wait_until([&](const std::string& out) {
        const Colours seen = colours_between(out, resumed_from, out.size());
        return seen.greenish && seen.light;
    })) << "the picture was not drawn again";
    EXPECT_NE(run.settings(), run.settings_before()) << "no raw mode after coming back";

    run.type("k");
    EXPECT_EQ(run.wait_exit(), 0);
    expect_terminal_restored(run);
    EXPECT_NE(run.output().find("key 107"), std::string::npos);
}

struct StopUnderWrapper {
    const char* name;
    const char* program;  // run as `sh -c 'PROGRAM key; exit $?'`
    int fg_after_ms;      // from the wrapper's stop to fg
};

void PrintTo(const StopUnderWrapper& s, std::ostream* os)
{
    *os << s.name;
}

class StopsUnderAWrapper : public testing::TestWithParam<StopUnderWrapper> {};

// Under a wrapper that stops with it, the shell takes the terminal back as soon as the
// wrapper stops, perhaps before the program has put it back: that must not stop the
// program half-way, and after fg it must not stay stopped, at any delay.
TEST_P(StopsUnderAWrapper, NeverStaysStoppedAfterFg)
{
    const StopUnderWrapper& s = GetParam();
    PtyOptions options{terminal_environment()};
    options.shell_takes_terminal = true;
    PtyRun run({"/bin/sh", "-c", "\"$0\" key; exit $?", s.program}, options);
    ASSERT_TRUE(run.wait_for(enter_alternate));
    for (int round = 0; round < 3; ++round) {
        run.type(std::string(1, ctrl_z));
        ASSERT_TRUE(run.wait_stopped()) << s.name << ", round " << round;
        if (s.fg_after_ms > 0) usleep(useconds_t(s.fg_after_ms) * 1000);
        const std::size_t resumed_from = run.output().size();
        run.fg();
        ASSERT_TRUE(run.wait_for(enter_alternate, resumed_from))
            << s.name << ", round " << round << ": the terminal was not taken back after fg";
    }
    run.type("k");
    EXPECT_EQ(run.wait_exit(), 0) << s.name;
    expect_terminal_restored(run);
}

INSTANTIATE_TEST_SUITE_P(
    EachDelay, StopsUnderAWrapper,
    testing::Values(StopUnderWrapper{"drawing_fg_at_once", EGG_EGGCRATE, 0},
                    StopUnderWrapper{"drawing_fg_after_50ms", EGG_EGGCRATE, 50},
                    StopUnderWrapper{"waiting_fg_at_once", EGG_PROBE, 0},
                    StopUnderWrapper{"waiting_fg_after_10ms", EGG_PROBE, 10},
                    StopUnderWrapper{"waiting_fg_after_200ms", EGG_PROBE, 200}),
    [](const testing::TestParamInfo<StopUnderWrapper>& case_info) {
        return std::string(case_info.param.name);
    });

// Chafa's worker threads must not take the signals meant for the waiting main thread.
TEST(TerminalScreen, LibraryThreadsBlockTheTerminalSignals)
{
    PtyRun run({EGG_PROBE, "threads"}, {terminal_environment()});
    ASSERT_TRUE(run.wait_for(enter_alternate));
    run.type("t");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_NE(run.output().find(", open to signals 0\r\n"), std::string::npos)
        << run.output().substr(run.output().rfind(leave_alternate));
}

struct Redirection {
    const char* name;
    std::vector<std::string> extra_environment;
    bool stdin_from_null, stdout_to_null;
};

// The terminal is found, and read and written, whichever standard stream is redirected.
TEST(TerminalScreen, WorksWithRedirectedStreams)
{
    const Redirection cases[] = {
        {"keys_from_dev_tty", {}, true, false},
        {"asked_for_with_output_redirected", {"GFX_SCREEN=terminal"}, false, true},
        {"unreachable_display_falls_back", {"DISPLAY=:65535"}, false, false},
        {"a_driver_showing_nothing_falls_back",
         {"DISPLAY=:65535", "SDL_VIDEODRIVER=dummy"},
         false,
         false},
    };
    for (const Redirection& c : cases) {
        PtyOptions options{terminal_environment()};
        for (const std::string& e : c.extra_environment) options.environment.push_back(e);
        options.stdin_from_null = c.stdin_from_null;
        options.stdout_to_null = c.stdout_to_null;
        PtyRun run({EGG_PROBE, "key"}, options);
        ASSERT_TRUE(run.wait_for(enter_alternate)) << c.name << "\n" << run.output();
        run.type("z");
        EXPECT_EQ(run.wait_exit(), 0) << c.name;
        expect_terminal_restored(run);
        if (!c.stdout_to_null) {
            EXPECT_NE(run.output().find("key 122"), std::string::npos) << c.name;
        }
    }
}

TEST(TerminalScreen, AResizeRedrawsThePicture)
{
    PtyRun run({EGG_PROBE, "key"}, {terminal_environment()});
    ASSERT_TRUE(run.wait_for(enter_alternate));
    ASSERT_TRUE(run.wait_for("\033[2J"));  // the first, cleared screen
    const std::size_t resized_from = run.output().size();
    run.resize(60, 20);
    EXPECT_TRUE(run.wait_for("\033[2J", resized_from)) << "no fresh picture after the resize";
    run.type("q");
    EXPECT_EQ(run.wait_exit(), 0);
    expect_terminal_restored(run);
}

TEST(TerminalScreen, ADumbTerminalHasNoScreen)
{
    PtyRun run({EGG_EGGCRATE}, {terminal_environment("dumb")});
    EXPECT_EQ(run.wait_exit(), exit_not_initialised);
    const std::string& out = run.output();
    EXPECT_EQ(out.find(enter_alternate), std::string::npos);
    EXPECT_NE(out.find("cannot open a screen"), std::string::npos) << out;
    EXPECT_NE(out.find("window, terminal or png:PATH"), std::string::npos) << out;
    EXPECT_EQ(run.settings(), run.settings_before());
}

// The last kitty image in `out`: its header (a=T,...) and its pixels, decoded.
struct KittyImage {
    std::string header;
    std::vector<unsigned char> rgba;
};

KittyImage last_kitty_image(const std::string& out)
{
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    KittyImage image;
    std::size_t at = out.rfind("\033_Ga=T");
    if (at == std::string::npos) return image;
    unsigned bits = 0;
    int bit_count = 0;
    for (bool more = true; more && at != std::string::npos;) {
        const std::size_t end = out.find("\033\\", at);
        if (end == std::string::npos) break;
        const std::string sequence = out.substr(at + 3, end - at - 3);  // after ESC _ G
        const std::size_t semicolon = sequence.find(';');
        const std::string control = sequence.substr(0, semicolon);
        if (image.header.empty()) image.header = control;
        more = control.find("m=1") != std::string::npos;
        bits = 0;  // each chunk is encoded on its own
        bit_count = 0;
        if (semicolon != std::string::npos)
            for (char c : sequence.substr(semicolon + 1)) {
                const std::size_t value = alphabet.find(c);
                if (value == std::string::npos) continue;  // '=' padding
                bits = bits << 6 | unsigned(value);
                bit_count += 6;
                if (bit_count >= 8) {
                    bit_count -= 8;
                    image.rgba.push_back(static_cast<unsigned char>(bits >> bit_count));
                }
            }
        at = out.find("\033_G", end);
    }
    return image;
}

// Where the cell size is known, an image shows the framebuffer pixel for pixel on whole
// cells: 640 x 480 padded to 72 x 29 cells of 9 x 17 pixels (a sixel image to whole bands).
TEST(TerminalScreen, ImagesArePixelForPixel)
{
    PtyOptions options{terminal_environment("xterm-kitty"), 100, 36, 9, 17};
    options.environment.emplace_back("KITTY_WINDOW_ID=1");
    PtyRun kitty({EGG_EGGCRATE}, options);
    ASSERT_TRUE(kitty.wait_for(enter_alternate));
    kitty.type("q");
    EXPECT_EQ(kitty.wait_exit(), 0);
    expect_terminal_restored(kitty);
    const KittyImage image = last_kitty_image(kitty.output());
    EXPECT_EQ(image.header, "a=T,f=32,s=648,v=493,c=72,r=29,m=1");
    const Picture want = read_png(docs_dir() + "/eggcrate.png");
    ASSERT_TRUE(want.ok);
    ASSERT_EQ(image.rgba.size(), std::size_t(648 * 493 * 4));
    std::size_t differing = 0;
    for (int y = 0; y < 493; ++y)
        for (int x = 0; x < 648; ++x) {
            const unsigned char* got = &image.rgba[std::size_t(y * 648 + x) * 4];
            const bool inside = x < 640 && y < 480;
            const unsigned char* expected =
                inside ? &want.rgb[std::size_t(y * 640 + x) * 3] : nullptr;
            for (int c = 0; c < 3; ++c)
                if (got[c] != (expected ? expected[c] : 0)) {
                    ++differing;
                    break;
                }
        }
    EXPECT_EQ(differing, 0u) << "pixels differ from the committed picture or its black margin";

    PtyRun sixel({EGG_EGGCRATE}, {terminal_environment("foot"), 100, 36, 9, 17});
    ASSERT_TRUE(sixel.wait_for(enter_alternate));
    sixel.type("q");
    EXPECT_EQ(sixel.wait_exit(), 0);
    expect_terminal_restored(sixel);
    EXPECT_NE(sixel.output().find("\"1;1;648;492"), std::string::npos)
        << "sixel image not 648 x 492";
}

// A screen of another size is shown at that size: 100 x 60 pixels on 12 x 4 cells of 9 x 17.
TEST(TerminalScreen, AScreenOfAnotherSizeIsShownAtItsSize)
{
    PtyOptions options{terminal_environment("xterm-kitty"), 100, 36, 9, 17};
    options.environment.emplace_back("KITTY_WINDOW_ID=1");
    PtyRun kitty({EGG_PROBE, "key", "100x60"}, options);
    ASSERT_TRUE(kitty.wait_for(enter_alternate));
    kitty.type("q");
    EXPECT_EQ(kitty.wait_exit(), 0);
    expect_terminal_restored(kitty);
    const KittyImage image = last_kitty_image(kitty.output());
    EXPECT_EQ(image.header, "a=T,f=32,s=108,v=68,c=12,r=4,m=1");
    ASSERT_EQ(image.rgba.size(), std::size_t(108 * 68 * 4));
    const auto lit = [&](int x, int y) {
        return image.rgba[std::size_t(y * 108 + x) * 4 + 1] != 0;
    };
    EXPECT_FALSE(lit(99, 0));
    EXPECT_TRUE(lit(10, 10)) << "the probe's diagonal crosses the picture";
    EXPECT_FALSE(lit(100, 10)) << "the black margin";
}

struct Choice {
    const char* name;
    const char* gfx_screen;  // nullptr: unset
    const char* message;     // in initgraph's one line, after the program's name
};

// Without a terminal or a display: no controlling terminal, standard output a file.
TEST(ScreenChoice, WithNoTerminalInitgraphFailsWithItsOneLine)
{
    const Choice cases[] = {
        {"asked_for", "terminal", "cannot open the terminal screen: no terminal: "},
        {"automatic", nullptr,
         "cannot open a screen: no display found and standard output is not a terminal"},
    };
    for (const Choice& c : cases) {
        const ChildResult r = run_in_child([&] {
            setsid();  // away from any terminal the tests run on
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("TERM", "xterm-256color", 1);
            if (c.gfx_screen) setenv("GFX_SCREEN", c.gfx_screen, 1);
            else unsetenv("GFX_SCREEN");
            int driver = DETECT;
            int mode = 0;
            initgraph(&driver, &mode, "");
            _exit(graphresult() == grNotDetected && driver == grNotDetected ? 0 : 1);
        });
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << ": " << r.output;
        EXPECT_NE(r.output.find("(set GFX_SCREEN to window, terminal or png:PATH)\n"),
                  std::string::npos)
            << c.name << ": " << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1)
            << c.name << ": " << r.output;
    }
}

}  // namespace
