// The terminal screen used live: keys and mouse as the terminal sends them, mouse reports on
// only while live and off by every way out, and a terminal that stops reading holds nothing up.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_run.h"
#include "support.h"

namespace {

constexpr char enter_alternate[] = "\033[?1049h";
constexpr char leave_alternate[] = "\033[?1049l";
constexpr char mouse_on[] = "\033[?1002h\033[?1006h";
constexpr char mouse_off[] = "\033[?1006l\033[?1002l";

std::vector<std::string> terminal_environment()
{
    std::vector<std::string> environment{"TERM=xterm-256color", "PATH=/usr/bin:/bin", "HOME=/tmp"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    return environment;
}

std::vector<std::string> lines_of(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The probe's count of inputs read, as its overlay shows it.
std::string events_shown(int count)
{
    return " events " + std::to_string(count) + " ";
}

void expect_restored(const PtyRun& run)
{
    const std::string& out = run.output();
    const std::size_t on = out.rfind(mouse_on);
    const std::size_t off = out.rfind(mouse_off);
    ASSERT_NE(on, std::string::npos) << "mouse reports never turned on";
    ASSERT_NE(off, std::string::npos) << "mouse reports never turned off";
    EXPECT_GT(off, on) << "mouse reports still on at the end";
    EXPECT_GT(out.rfind(leave_alternate), out.rfind(enter_alternate)) << "alternate screen kept";
    EXPECT_EQ(run.settings(), run.settings_before()) << "terminal settings not restored";
}

TEST(LiveTerminal, KeysAndMouseAsTheTerminalSendsThem)
{
    const std::string log = scratch_dir() + "/inputs";
    std::vector<std::string> environment = terminal_environment();
    // An Esc waits for the rest of its sequence as long as the test may take: however long
    // the gap between two pieces on a loaded machine, they make one key.
    environment.emplace_back("ESCDELAY=60000");
    PtyRun run({EGG_LIVE_PROBE, log}, {environment});
    ASSERT_TRUE(run.wait_for(events_shown(0)));
    struct Piece {
        const char* bytes;
        int events_after;  // inputs the probe has read once it has these bytes too
    };
    // Each piece goes out on its own once the probe has read what came before; the second
    // half of Shift-Up follows its first half, which makes no input of its own.
    const Piece pieces[] = {{"\033[C", 1},
                            {"\033[1;", 1},
                            {"2A", 2},
                            {"\033OD", 3},
                            {"\033[1~", 4},
                            {"+", 5},
                            {"\033[<0;20;10M\033[<32;25;10M", 6},
                            {"\033[<32;25;12M\033[<0;25;12m", 7},
                            {"\033[<64;20;10M", 8},
                            {"\033[<65;20;10M", 9}};
    int events = 0;
    for (const Piece& piece : pieces) {
        const std::size_t from = run.output().size();
        run.type(piece.bytes);
        if (piece.events_after == events) {  // most often read apart; together they mean the same
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        events = piece.events_after;
        ASSERT_TRUE(run.wait_for(events_shown(events), from)) << "after " << events << " inputs";
    }
    run.type("q");
    EXPECT_EQ(run.wait_exit(), 0);
    expect_restored(run);
    // A 100 x 30 terminal shows the 640 x 480 picture on 80 x 30 cells from column 11:
    // 8 pixels a column, 16 a row.
    const std::vector<std::string> expected = {"key 259",  "key 257 shift", "key 260",   "key 261",
                                               "key 43",   "drag 40 0",     "drag 0 32", "wheel 1",
                                               "wheel -1", "key 113"};
    EXPECT_EQ(lines_of(log), expected);
}

// However long the machine takes, an Esc with nothing after it is a key once the wait is up.
TEST(LiveTerminal, ALoneEscIsAKeyOnceNothingFollowsIt)
{
    struct Case {
        const char* escdelay;  // "": unset, the usual wait
        const char* keys;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", "x\033", {"key 120", "key 27"}},
        {"ESCDELAY=0", "\033", {"key 27"}},
        {"ESCDELAY=300", "+\033", {"key 43", "key 27"}},
    };
    for (const Case& c : cases) {
        const std::string log = scratch_dir() + "/inputs";
        std::vector<std::string> environment = terminal_environment();
        if (*c.escdelay) environment.emplace_back(c.escdelay);
        PtyRun run({EGG_LIVE_PROBE, log}, {environment});
        ASSERT_TRUE(run.wait_for(events_shown(0)));
        run.type(c.keys);  // the probe ends on the Esc
        EXPECT_EQ(run.wait_exit(), 0) << c.escdelay << ", keys " << c.keys;
        expect_restored(run);
        EXPECT_EQ(lines_of(log), c.expected) << c.escdelay << ", keys " << c.keys;
    }
}

struct WayOut {
    const char* name;
    const char* keys;   // typed once the picture shows; "": none
    int signal_number;  // sent once the picture shows; 0: none
    int status;
};

class LiveWaysOut : public testing::TestWithParam<WayOut> {};

TEST_P(LiveWaysOut, TurnMouseReportsOffAndRestoreTheTerminal)
{
    const WayOut& w = GetParam();
    PtyRun run({EGG_LIVE_PROBE, scratch_dir() + "/inputs"}, {terminal_environment()});
    ASSERT_TRUE(run.wait_for(events_shown(0)));
    if (*w.keys) run.type(w.keys);
    if (w.signal_number) run.send_signal(w.signal_number);
    EXPECT_EQ(run.wait_exit(), w.status) << w.name;
    expect_restored(run);
}

INSTANTIATE_TEST_SUITE_P(EachWay, LiveWaysOut,
                         testing::Values(WayOut{"q", "q", 0, 0},
                                         WayOut{"esc_then_q", "\033q", 0, 0},
                                         WayOut{"ctrl_c", "\x03", 0, 128 + SIGINT},
                                         WayOut{"sigterm", "", SIGTERM, 128 + SIGTERM},
                                         WayOut{"sighup", "", SIGHUP, 128 + SIGHUP}),
                         [](const testing::TestParamInfo<WayOut>& case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(LiveTerminal, ATerminalThatStopsReadingHoldsNothingUp)
{
    const std::string log = scratch_dir() + "/inputs";
    PtyRun run({EGG_LIVE_PROBE, log}, {terminal_environment()});
    ASSERT_TRUE(run.wait_for(events_shown(0)));
    // Nothing is read from the terminal now: its buffer fills after a few frames. Every key
    // is a new frame; the program must go on reading keys all the same.
    constexpr int keys = 200;
    run.type(std::string(keys, 'x'));
    EXPECT_TRUE(eventually([&] { return lines_of(log).size() == std::size_t(keys); }))
        << "read " << lines_of(log).size() << " of " << keys << " keys";
    // Once the terminal reads again, the newest picture arrives.
    EXPECT_TRUE(run.wait_for(events_shown(keys)));
    run.type("q");
    EXPECT_EQ(run.wait_exit(), 0);
    expect_restored(run);
}

TEST(LiveTerminal, ProgramsThatAreNotLiveNeverAskForTheMouse)
{
    PtyRun run({EGG_EGGCRATE}, {terminal_environment()});
    ASSERT_TRUE(run.wait_for(enter_alternate));
    run.type("q");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(run.output().find("\033[?1002h"), std::string::npos);
    EXPECT_EQ(run.output().find("\033[?1006h"), std::string::npos);
}

}  // namespace
