// The platform pieces: replacing a file whole (a signal in the middle of the write, the mode
// kept, long names) and text from the user escaped for showing.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cores.h"
#include "platform/ending_signals.h"
#include "platform/escape.h"
#include "platform/replace_file.h"
#include "platform/threads.h"
#include "platform/write_all.h"
#include "support.h"

namespace {

std::atomic<int> signal_in_fsync{0};  // sent to this process inside the next fsync; 0: none

std::string contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder of its own for each case, holding one older file.
std::string folder_with_old_file(const std::string& name, mode_t mode = 0644)
{
    static int count = 0;
    std::string dir = scratch_dir() + "/" + name + "-" + std::to_string(++count);
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/picture.png";
    std::ofstream(path) << "the previous picture";
    chmod(path.c_str(), mode);
    return dir;
}

const std::string new_contents = "the new picture";

}  // namespace

// Every write of this test program reaches the disk through here: the signal then arrives
// after the temporary is complete and before it is renamed, as a slow disk would have it.
extern "C" int fsync(int fd)
{
    if (const int s = signal_in_fsync.exchange(0)) kill(getpid(), s);
    return int(syscall(SYS_fsync, fd));
}

TEST(ReplaceFile, ASignalDuringTheWriteLeavesTheOldFileAndNoTemporary)
{
    struct Case {
        const char* name;
        int signal_number;
        bool ignored;  // the signal is ignored: the write goes on and completes
    };
    const Case cases[] = {
        {"term", SIGTERM, false}, {"hup", SIGHUP, false},   {"int", SIGINT, false},
        {"alrm", SIGALRM, false}, {"usr1", SIGUSR1, false}, {"hup_ignored", SIGHUP, true},
    };
    for (const Case& c : cases) {
        const std::string dir = folder_with_old_file(c.name);
        const std::string path = dir + "/picture.png";
        const ChildResult run = run_in_child([&] {
            if (c.ignored) signal(c.signal_number, SIG_IGN);
            signal_in_fsync = c.signal_number;
            const std::string why = replace_file(path, new_contents.data(), new_contents.size());
            _exit(why.empty() ? 0 : 1);
        });
        EXPECT_EQ(run.status, c.ignored ? 0 : 128 + c.signal_number) << c.name << run.output;
        EXPECT_EQ(contents(path), c.ignored ? new_contents : "the previous picture") << c.name;
        EXPECT_EQ(files_in(dir), 1) << c.name << ": a temporary is left behind";
    }
}

// Under a screen that has taken the ending signals for itself (the terminal, to put itself
// back), a signal during the write removes the temporary and still undoes the screen; and
// once the write is done, the screen's own undo is still there for the next signal.
TEST(ReplaceFile, UnderAScreenThatTakesTheSignalsBothAreUndone)
{
    struct Case {
        const char* name;
        bool save;   // create_file_whole (a saved picture), else replace_file
        int during;  // the signal sent inside the write; 0: none
    };
    const Case cases[] = {
        {"replace_term", false, SIGTERM}, {"save_term", true, SIGTERM}, {"save_hup", true, SIGHUP},
        {"replace_after", false, 0},      {"save_after", true, 0},
    };
    for (const Case& c : cases) {
        const std::string dir = folder_with_old_file(c.name);
        const std::string path = dir + (c.save ? "/saved-001.png" : "/picture.png");
        const ChildResult run = run_in_child([&] {
            take_ending_signals([] { write_text(STDERR_FILENO, "screen put back\n"); });
            signal_in_fsync = c.during;
            const std::string why =
                c.save ? create_file_whole(path, new_contents.data(), new_contents.size())
                       : replace_file(path, new_contents.data(), new_contents.size());
            if (!why.empty()) _exit(1);
            kill(getpid(), SIGTERM);  // after the write: the screen's undo alone
            _exit(2);
        });
        const int signal_number = c.during ? c.during : SIGTERM;
        EXPECT_EQ(run.status, 128 + signal_number) << c.name << ": " << run.output;
        EXPECT_EQ(run.output, "screen put back\n") << c.name;
        EXPECT_EQ(files_in(dir), c.save && !c.during ? 2 : 1) << c.name << ": files left";
    }
}

TEST(ReplaceFile, KeepsTheModeOfTheFileItReplaces)
{
    const mode_t modes[] = {0600, 0640, 0444, 0751, 0604};
    for (const mode_t mode : modes) {
        const std::string dir = folder_with_old_file("mode", mode);
        const std::string path = dir + "/picture.png";
        EXPECT_EQ(replace_file(path, new_contents.data(), new_contents.size()), "");
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << "mode " << std::oct << mode;
        EXPECT_EQ(contents(path), new_contents);
    }
    // A new file: 0666 less the umask.
    const std::string path = scratch_dir() + "/new-file.png";
    const ChildResult run = run_in_child([&] {
        umask(027);
        _exit(replace_file(path, new_contents.data(), new_contents.size()).empty() ? 0 : 1);
    });
    ASSERT_EQ(run.status, 0) << run.output;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Where this process may give a file away (as root), the replaced file's owner stays.
TEST(ReplaceFile, KeepsTheOwnerWhereItMay)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const std::string dir = folder_with_old_file("owner", 0640);
    const std::string path = dir + "/picture.png";
    const uid_t someone = 65534;  // nobody
    const gid_t their_group = 65534;
    ASSERT_EQ(chown(path.c_str(), someone, their_group), 0);
    EXPECT_EQ(replace_file(path, new_contents.data(), new_contents.size()), "");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, someone);
    EXPECT_EQ(st.st_gid, their_group);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Any name the file system takes can be written and replaced, up to its 255 bytes.
TEST(ReplaceFile, EveryNameTheFileSystemTakesWorks)
{
    const std::string dir = scratch_dir() + "/long-names";
    mkdir(dir.c_str(), 0755);
    for (std::size_t length = 249; length <= 256; ++length) {
        const std::string path = dir + "/" + std::string(length, 'n');
        const bool fits = length <= 255;
        const std::string first = check_replaceable(path);
        const std::string written = replace_file(path, new_contents.data(), new_contents.size());
        const std::string replaced = replace_file(path, new_contents.data(), new_contents.size());
        if (fits) {
            EXPECT_EQ(first, "") << length << " bytes";
            EXPECT_EQ(written, "") << length << " bytes";
            EXPECT_EQ(replaced, "") << length << " bytes";
            EXPECT_EQ(contents(path), new_contents) << length << " bytes";
        } else {
            EXPECT_NE(first.find("File name too long"), std::string::npos) << first;
            EXPECT_EQ(written, "File name too long");
        }
    }
    EXPECT_EQ(files_in(dir), 7) << "one file for each name that fits, and nothing else";
}

// Through a symbolic link the file it names is replaced, in its own folder, and the link
// stays: relative links from their own folder, chains followed, a dangling link's file made.
// Links in a loop are refused, and nothing is written.
TEST(ReplaceFile, ThroughALinkReplacesTheFileItNames)
{
    struct Case {
        const char* link;     // in a folder of its own, beside sub/picture.png
        const char* target;   // what the link holds
        const char* written;  // the file that must hold the new picture; nullptr: refused
        int in_sub;           // entries of sub/ after: no temporary among them
    };
    const Case cases[] = {
        {"relative.png", "sub/picture.png", "sub/picture.png", 1},
        {"chain.png", "relative.png", "sub/picture.png", 1},
        {"dangling.png", "sub/new.png", "sub/new.png", 2},
        {"sub/back.png", "../sub/picture.png", "sub/picture.png", 2},
        {"loop.png", "loop.png", nullptr, 1},
    };
    for (const Case& c : cases) {
        const std::string dir = folder_with_old_file("link");
        mkdir((dir + "/sub").c_str(), 0755);
        std::ofstream(dir + "/sub/picture.png") << "the previous picture";
        symlink("sub/picture.png", (dir + "/relative.png").c_str());
        symlink(c.target, (dir + "/" + c.link).c_str());
        const std::string link = dir + "/" + c.link;
        const std::string why = replace_file(link, new_contents.data(), new_contents.size());
        const std::string checked = check_replaceable(link);
        char held[256] = {};
        EXPECT_GT(readlink(link.c_str(), held, sizeof held - 1), 0) << c.link;
        EXPECT_STREQ(held, c.target) << c.link;
        if (c.written) {
            EXPECT_EQ(why, "") << c.link;
            EXPECT_EQ(checked, "") << c.link;
            EXPECT_EQ(contents(dir + "/" + c.written), new_contents) << c.link;
        } else {
            EXPECT_EQ(why, std::strerror(ELOOP)) << c.link;
            EXPECT_EQ(checked, "cannot write " + link + ": " + std::strerror(ELOOP)) << c.link;
            EXPECT_EQ(contents(dir + "/sub/picture.png"), "the previous picture") << c.link;
        }
        EXPECT_EQ(files_in(dir + "/sub"), c.in_sub) << c.link << ": a temporary left behind";
    }
}

TEST(EscapeControls, OnlyWhatATerminalCouldObeyIsEscaped)
{
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"printer", "printer"},
        {"", ""},
        {"a\033[2Jb", "a\\x1b[2Jb"},                  // ESC
        {std::string("n\0l", 3), "n\\x00l"},          // NUL
        {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},  // tab, CR and LF too
        {"del\177", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},  // so that an escape cannot be faked
        {"gr\303\274n \342\202\254 \360\237\231\202", "gr\303\274n \342\202\254 \360\237\231\202"},
        {"csi\302\233", "csi\\xc2\\x9b"},  // U+009B, a C1 control, in UTF-8
        {"c1 \302\200\302\237 \302\240", "c1 \\xc2\\x80\\xc2\\x9f \302\240"},  // first, last, past
        {"bare\233", "bare\\x9b"},           // not UTF-8: a terminal may take it for CSI
        {"cut\342\202", "cut\\xe2\\x82"},    // a sequence cut short
        {"long\300\257", "long\\xc0\\xaf"},  // overlong '/'
        {"surrogate\355\240\200", "surrogate\\xed\\xa0\\x80"},
        {"too big\364\220\200\200", "too big\\xf4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escape_controls(c.text), c.shown) << "text: " << escape_controls(c.text);
}

namespace {

// The processors a thread started on `cpu` may run on as it starts.
std::vector<int> started_on(int cpu)
{
    std::promise<std::vector<int>> seen;
    std::future<std::vector<int>> got = seen.get_future();
    const auto body = [](void* promise) {
        static_cast<std::promise<std::vector<int>>*>(promise)->set_value(allowed_cpus());
    };
    if (!start_thread(body, &seen, cpu)) return {};
    constexpr auto patience = std::chrono::seconds(30);  // a thread that never runs
    if (got.wait_for(patience) != std::future_status::ready) return {-1};
    return got.get();
}

std::string listed(const std::vector<int>& cpus)
{
    std::string text;
    for (const int cpu : cpus) text += std::to_string(cpu) + " ";
    return text;
}

}  // namespace

// A thread starts held to the processor asked for, or where the system likes when there is
// no such processor.
TEST(StartThread, StartsOnTheProcessorAskedForWhereThereIsOne)
{
    const std::vector<int> allowed = allowed_cpus();
    ASSERT_FALSE(allowed.empty());
    struct Case {
        const char* what;
        int cpu;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"any", -1, allowed},
        {"the last allowed", allowed.back(), {allowed.back()}},
        {"none such", CPU_SETSIZE - 1, allowed},
    };
    for (const Case& c : cases) {
        const std::vector<int> got = started_on(c.cpu);
        EXPECT_EQ(listed(got), listed(c.expected)) << c.what << " (processor " << c.cpu << ")";
    }
}
