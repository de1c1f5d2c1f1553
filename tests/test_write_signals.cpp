// A signal that ends the program while a picture file is written, for each kind of picture:
// no temporary and no part of a picture stays behind, the older file stays whole, and the
// program ends by that signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>

#include "gfx/graphics.h"
#include "support.h"

namespace {

std::atomic<int> signal_in_fsync{0};  // sent inside the next fsync of a temporary; 0: none

constexpr char temporary_prefix[] = "/.tmp-";  // how a temporary's name begins in its folder
const std::string old_contents = "the previous picture";

// Whether `fd` is open on a temporary picture file (not, say, a font cache a library keeps).
bool is_temporary(int fd)
{
    char target[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    if (readlink(link.c_str(), target, sizeof target - 1) < 0) return false;
    return std::string(target).find(temporary_prefix) != std::string::npos;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A picture with a line and text in it, written to `choice` ("svg:PATH", ...) as it closes.
void draw_and_write(const std::string& choice)
{
    select_screen(choice.c_str());
    int driver = DETECT;
    int mode = 0;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) _exit(3);
    setcolor(14);
    line(10, 20, 300, 200);
    outtextxy(40, 8, "z = f(x, y)");
    closegraph();
}

}  // namespace

// Every write of this test program reaches the disk through here: the signal then arrives
// after the temporary is complete and before it is renamed, as a slow disk would have it.
extern "C" int fsync(int fd)
{
    if (is_temporary(fd))
        if (const int s = signal_in_fsync.exchange(0)) kill(getpid(), s);
    return int(syscall(SYS_fsync, fd));
}

TEST(WriteSignals, ASignalDuringTheWriteLeavesTheOldFileOrNoneAndNoTemporary)
{
    struct Case {
        const char* name;
        int signal_number;
        bool old_file;  // a file is there already, to be replaced
        bool ignored;   // the signal is ignored: the write goes on and completes
    };
    const Case cases[] = {
        {"int", SIGINT, true, false},
        {"term", SIGTERM, true, false},
        {"hup", SIGHUP, true, false},
        {"quit", SIGQUIT, true, false},
        {"term_new_file", SIGTERM, false, false},
        {"hup_ignored", SIGHUP, true, true},
    };
    struct Kind {
        const char* name;
        std::string signature;  // how such a file begins
    };
    const Kind kinds[] = {{"png", "\x89PNG"}, {"svg", "<?xml"}, {"pdf", "%PDF-"}};
    int count = 0;
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            const std::string dir = scratch_dir() + "/" + c.name + "-" + std::to_string(++count);
            ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
            const std::string path = dir + "/picture." + kind.name;
            if (c.old_file) std::ofstream(path) << old_contents;
            const ChildResult run = run_in_child([&] {
                const rlimit no_core{0, 0};  // SIGQUIT's core would land in the test's folder
                setrlimit(RLIMIT_CORE, &no_core);
                signal(c.signal_number, c.ignored ? SIG_IGN : SIG_DFL);  // not the shell's
                signal_in_fsync = c.signal_number;
                draw_and_write(std::string(kind.name) + ":" + path);
            });
            const std::string input = std::string(kind.name) + ", " + c.name;
            const int expected_status = c.ignored ? 0 : 128 + c.signal_number;
            EXPECT_EQ(run.status, expected_status)
                << input << ": expected status " << expected_status << ", got " << run.status
                << "; " << run.output;
            const int expected_files = c.old_file || c.ignored ? 1 : 0;
            EXPECT_EQ(files_in(dir), expected_files)
                << input << ": expected " << expected_files << " file(s), got " << files_in(dir)
                << " (a temporary or a part of the picture stays behind)";
            const std::string got = contents(path);
            if (c.ignored) {
                EXPECT_EQ(got.substr(0, kind.signature.size()), kind.signature)
                    << input << ": expected the new picture, got \"" << got.substr(0, 20) << "\"";
            } else if (c.old_file) {
                EXPECT_EQ(got, old_contents) << input << ": the older file changed";
            }
        }
    }
}
