// The terminal screen on a pseudo-terminal: the picture, the keys, and every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/graphics.h"
#include "pty_run.h"
#include "support.h"
#include "test_terminal_images.h"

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
constexpr int exit_no_program = 127;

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

// The moment that matters, made to happen every time: the wrapper has stopped, the program
// has put the terminal back but not yet stopped, and fg's SIGCONT comes then. The probe's
// stops wait at a gate (a FIFO) until the test opens it, once fg has sent SIGCONT.
TEST(TerminalScreen, AContinueBeforeTheProgramHasStoppedIsNotLost)
{
    const std::string gate = scratch_dir() + "/stop-gate";
    unlink(gate.c_str());
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0) << gate;
    PtyOptions options{terminal_environment()};
    options.environment.push_back("TERM_PROBE_STOP_GATE=" + gate);
    options.shell_takes_terminal = true;
    PtyRun run({"/bin/sh", "-c", "\"$0\" key; exit $?", EGG_PROBE}, options);
    ASSERT_TRUE(run.wait_for("stop gate set"));
    const int gate_fd = open(gate.c_str(), O_WRONLY | O_CLOEXEC);  // the probe holds it open
    ASSERT_GE(gate_fd, 0);
    for (int round = 0; round < 3; ++round) {
        const std::size_t stopped_from = run.output().size();
        run.type(std::string(1, ctrl_z));
        ASSERT_TRUE(run.wait_stopped()) << "round " << round;
        ASSERT_TRUE(run.wait_for("stop at the gate", stopped_from)) << "round " << round;
        const std::size_t resumed_from = run.output().size();
        run.fg();
        ASSERT_EQ(write(gate_fd, "g", 1), 1);
        ASSERT_TRUE(run.wait_for(enter_alternate, resumed_from))
            << "round " << round << ": the terminal was not taken back after fg";
    }
    close(gate_fd);
    run.type("k");
    EXPECT_EQ(run.wait_exit(), 0);
    expect_terminal_restored(run);
    EXPECT_NE(run.output().find("key 107"), std::string::npos);
}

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
    EXPECT_NE(out.find("window, terminal, png:PATH, svg:PATH or pdf:PATH"), std::string::npos)
        << out;
    EXPECT_EQ(run.settings(), run.settings_before());
}

// The palette colour `rgb` is, to the percent a sixel colour is given in; -1: none.
int palette_index(std::uint32_t rgb)
{
    constexpr int percent_error = 2;  // levels 0..255 a channel, at most
    const Rgb c = unpacked(rgb);
    for (int i = 0; i < palette_size; ++i)
        if (std::abs(palette[i].r - c.r) <= percent_error &&
            std::abs(palette[i].g - c.g) <= percent_error &&
            std::abs(palette[i].b - c.b) <= percent_error)
            return i;
    return -1;
}

// Pixels of `image` that differ from `want` on black out to the image's size.
std::size_t differing_pixels(const SentImage& image, const Picture& want)
{
    std::size_t differing = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            int expected = 0;
            if (x < want.width && y < want.height) {
                const unsigned char* rgb =
                    &want.rgb[(std::size_t(y) * std::size_t(want.width) + std::size_t(x)) * 3];
                expected = palette_index(packed({rgb[0], rgb[1], rgb[2]}));
            }
            if (palette_index(image.at(x, y)) != expected) ++differing;
        }
    return differing;
}

bool all_black(const SentImage& image)
{
    return std::all_of(image.rgb.begin(), image.rgb.end(), [](std::uint32_t p) { return p == 0; });
}

constexpr std::size_t most_bytes_for_ripple = 40'000;
constexpr auto frame_interval = std::chrono::milliseconds(100);  // the screen's pace while drawing

struct ImageTerminal {
    const char* name;
    std::vector<std::string> environment;
    std::vector<SentImage> (*images)(const std::string& out);
    const char* header;  // of the last image
    int width, height;   // pixels of the last image
};

// On a 120 x 40 terminal of 9 x 17 pixel cells, an image shows the framebuffer pixel for
// pixel on whole cells: 640 x 480 padded to 72 x 29 cells, a sixel image to whole bands
// (492 rows). No image is all black, and the last is the committed picture exactly. A whole
// run of ripple, drawn in well under a tenth of a second, costs at most 40 KB: the first
// pixels, then the picture. Where the machine is slow, each further tenth of a second of
// the run may add one frame, no larger than the picture, and no more.
TEST(TerminalScreen, ImagesArePixelForPixelAndCostWhatThePictureCosts)
{
    const ImageTerminal cases[] = {
        {"kitty",
         {"TERM=xterm-kitty", "KITTY_WINDOW_ID=1"},
         kitty_images,
         "a=T,f=100,s=648,v=493,c=72,r=29,m=1",
         648,
         493},
        {"iterm2",
         {"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"},
         iterm2_images,
         "inline=1;width=72;height=29;preserveAspectRatio=0",
         648,
         493},
        {"sixel", {"TERM=foot"}, sixel_images, "1;1;648;492", 648, 492},
    };
    const Picture want = read_png(docs_dir() + "/ripple.png");
    ASSERT_TRUE(want.ok);
    for (const ImageTerminal& c : cases) {
        PtyOptions options{terminal_environment(), 120, 40, 9, 17};
        options.environment.erase(options.environment.begin());  // TERM, set here
        for (const std::string& e : c.environment) options.environment.push_back(e);
        const auto start = std::chrono::steady_clock::now();
        PtyRun run({EGG_RIPPLE}, options);
        ASSERT_TRUE(run.wait_for(enter_alternate)) << c.name;
        run.type("q");  // taken once the finished picture has gone out
        EXPECT_EQ(run.wait_exit(), 0) << c.name;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        expect_terminal_restored(run);
        const std::string& out = run.output();
        const std::vector<SentImage> images = c.images(out);
        ASSERT_FALSE(images.empty()) << c.name << ": no image sent";
        std::size_t image_bytes = 0;
        for (const SentImage& image : images) image_bytes += image.bytes;
        std::cout << c.name << ": " << out.size() << " bytes in all, " << images.size()
                  << " images of " << image_bytes << " bytes\n";
        const std::size_t slow_frames = images.size() > 2 ? images.size() - 2 : 0;
        EXPECT_LE(slow_frames, std::size_t(elapsed / frame_interval))
            << c.name << ": more than ten frames a second";
        EXPECT_LE(out.size(), most_bytes_for_ripple + slow_frames * images.back().bytes)
            << c.name << ": " << images.size() << " images";
        for (std::size_t i = 0; i < images.size(); ++i)
            EXPECT_FALSE(all_black(images[i])) << c.name << ": image " << i << " shows nothing";
        const SentImage& last = images.back();
        EXPECT_EQ(last.header, c.header) << c.name;
        ASSERT_EQ(last.width, c.width) << c.name;
        ASSERT_EQ(last.height, c.height) << c.name;
        EXPECT_EQ(differing_pixels(last, want), 0u)
            << c.name << ": pixels differ from the committed picture or its black margin";
    }
}

// A terminal that stops reading while the picture is drawn holds nothing up, and gets no
// backlog: the probe draws noise for 1.4 s, a row every 3 ms, whose kitty images are too large
// for the pseudo-terminal to hold; nothing is read until it has all been drawn. Then the rest of
// the frame that was going out comes, and the finished picture: a few images, where drawing that
// waited for each frame would send one every tenth of a second, fourteen or more.
TEST(TerminalScreen, ATerminalThatStopsReadingGetsTheNewestPictureNotABacklog)
{
    PtyOptions options{terminal_environment("xterm-kitty"), 120, 40, 9, 17};
    options.environment.emplace_back("KITTY_WINDOW_ID=1");
    const std::string reference = scratch_dir() + "/noise.png";
    const ChildResult made = run_in_child([&] {
        setenv("GFX_SCREEN", ("png:" + reference).c_str(), 1);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(exit_no_program);  // its "key 0"
        execl(EGG_PROBE, EGG_PROBE, "noise", static_cast<char*>(nullptr));
        _exit(exit_no_program);
    });
    ASSERT_EQ(made.status, 0) << made.output;
    const Picture want = read_png(reference);
    ASSERT_TRUE(want.ok);

    const std::string drawn = scratch_dir() + "/drawn";
    options.environment.push_back("TERM_PROBE_DRAWN=" + drawn);
    PtyRun run({EGG_PROBE, "noise"}, options);
    ASSERT_TRUE(run.wait_for(enter_alternate));
    // The terminal reads nothing until the probe has drawn it all, however long that takes.
    ASSERT_TRUE(eventually([&] { return access(drawn.c_str(), F_OK) == 0; }));
    run.type("q");
    EXPECT_EQ(run.wait_exit(), 0);
    expect_terminal_restored(run);
    const std::vector<SentImage> images = kitty_images(run.output());
    std::cout << images.size() << " images, " << run.output().size() << " bytes\n";
    ASSERT_FALSE(images.empty());
    EXPECT_LE(images.size(), 4u) << "frames queued while the terminal read nothing";
    const SentImage& last = images.back();
    ASSERT_EQ(last.width, 648);
    ASSERT_EQ(last.height, 493);
    EXPECT_EQ(differing_pixels(last, want), 0u) << "the last image is not the finished picture";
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
    const std::vector<SentImage> images = kitty_images(kitty.output());
    ASSERT_FALSE(images.empty());
    const SentImage& image = images.back();
    EXPECT_EQ(image.header, "a=T,f=100,s=108,v=68,c=12,r=4,m=1");
    ASSERT_EQ(image.width, 108);
    ASSERT_EQ(image.height, 68);
    const auto lit = [&](int x, int y) { return image.at(x, y) != 0; };
    EXPECT_FALSE(lit(99, 0));
    EXPECT_TRUE(lit(10, 10)) << "the probe's diagonal crosses the picture";
    EXPECT_FALSE(lit(100, 10)) << "the black margin";
}

// The pixels of `image` other than `want`'s, exactly, on black out to the image's size: their
// count, and the box round them.
struct Difference {
    std::size_t pixels = 0;
    int left = -1, top = -1;      // the leftmost and highest pixel that differs
    int right = -1, bottom = -1;  // the rightmost and lowest
};

Difference difference(const SentImage& image, const Picture& want)
{
    Difference d;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t expected = 0;
            if (x < want.width && y < want.height) {
                const unsigned char* rgb =
                    &want.rgb[(std::size_t(y) * std::size_t(want.width) + std::size_t(x)) * 3];
                expected = packed({rgb[0], rgb[1], rgb[2]});
            }
            if (image.at(x, y) == expected) continue;
            if (d.pixels++ == 0) d.left = x, d.top = y;
            d.left = std::min(d.left, x);
            d.right = std::max(d.right, x);
            d.bottom = std::max(d.bottom, y);
        }
    return d;
}

// surface draws in true colour: on kitty's terminal its picture is the file it writes, pixel
// for pixel, and its help box lies over the picture's top left, white text on it.
TEST(TerminalScreen, SurfaceInTrueColourIsItsFileWithTheHelpOverIt)
{
    const std::string expression = "3*sin(x)*sin(y)/(sin(x)*sin(y) + 2)";
    const std::string file = scratch_dir() + "/surface.png";
    const ChildResult written = run_program("surface", {}, {expression, "-o", file});
    ASSERT_EQ(written.status, 0) << written.output;
    const Picture want = read_png(file);
    ASSERT_TRUE(want.ok);

    PtyOptions options{terminal_environment("xterm-kitty"), 120, 40, 9, 17};
    options.environment.emplace_back("KITTY_WINDOW_ID=1");
    PtyRun run({EGG_SURFACE, expression}, options);
    ASSERT_TRUE(run.wait_for(enter_alternate));
    auto newest = [](const std::string& out) {  // of those sent whole
        SentImage found;
        for (const SentImage& image : kitty_images(out))
            if (image.width > 0) found = image;
        return found;
    };
    ASSERT_TRUE(run.wait_until([&](const std::string& out) {
        const SentImage image = newest(out);
        return image.width > 0 && difference(image, want).pixels == 0;
    })) << "no image is the picture surface writes";
    const std::size_t help_from = run.output().size();
    run.type("?");
    ASSERT_TRUE(run.wait_until([&](const std::string& out) {
        const SentImage image = newest(out.substr(help_from));
        return image.width > 0 && difference(image, want).pixels > 0;
    })) << "the help was never shown";
    run.type("q");
    EXPECT_EQ(run.wait_exit(), 0);
    expect_terminal_restored(run);
    const SentImage help = newest(run.output().substr(help_from));
    const Difference d = difference(help, want);
    constexpr int margin = 16;  // pixels, at most, between the box and the picture's corner
    std::cout << "the help differs in " << d.pixels << " pixels, " << d.left << "," << d.top
              << " to " << d.right << "," << d.bottom << "\n";
    EXPECT_LE(d.left, margin) << "the help is not at the left";
    EXPECT_LE(d.top, margin) << "the help is not at the top";
    EXPECT_LT(d.bottom, want.height / 2) << "the help reaches past the upper half";
    EXPECT_NE(std::find(help.rgb.begin(), help.rgb.end(), 0xffffffu), help.rgb.end())
        << "no white text";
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
        EXPECT_NE(
            r.output.find("(set GFX_SCREEN to window, terminal, png:PATH, svg:PATH or pdf:PATH)\n"),
            std::string::npos)
            << c.name << ": " << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1)
            << c.name << ": " << r.output;
    }
}

}  // namespace
