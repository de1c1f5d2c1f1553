// A small picture, then the way out argv[1] names: key, fault, not_initialised (drawing after
// closegraph), threads (a report on them), or slow (ten seconds more drawing, then a key);
// argv[2], when given, the screen's size, WxH. The way `noise` first fills the screen with
// pixels of every colour, a row every 3 ms, a picture that compresses badly, then waits for
// a key. With TERM_PROBE_STOP_GATE naming a FIFO, every stop waits, once the terminal is put
// back, for a byte from it, and says so first on standard error ("stop at the gate"; "stop
// gate set" once the screen is open and the gate in place). With TERM_PROBE_DRAWN naming a
// file, the file is made once the drawing is done, before the wait for a key.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "gfx/console.h"
#include "gfx/graphics.h"

namespace {
constexpr int green = 2;
constexpr int white = 15;
constexpr int exit_no_screen = 2;
constexpr useconds_t noise_row_us = 3000;  // between rows of noise

// Rows of colours no compressor makes much smaller of, slowly.
void draw_noise()
{
    unsigned state = 1;
    for (int y = 0; y <= getmaxy(); ++y) {
        for (int x = 0; x <= getmaxx(); ++x) {
            state = state * 1103515245u + 12345u;
            putpixel(x, y, int(state >> 16 & 15u));
        }
        usleep(noise_row_us);
    }
}

// Prints how many threads besides this one there are, and how many of them do not block
// SIGWINCH (as /proc tells their blocked masks).
void report_threads()
{
    int others = 0;
    int open_to_resize = 0;
    DIR* tasks = opendir("/proc/self/task");
    for (dirent* e; tasks && (e = readdir(tasks));) {
        if (e->d_name[0] == '.' || std::atoi(e->d_name) == getpid()) continue;
        ++others;
        std::ifstream status(std::string("/proc/self/task/") + e->d_name + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigBlk:", 0) == 0) {
                const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
                if (!(blocked >> (SIGWINCH - 1) & 1)) ++open_to_resize;
            }
    }
    if (tasks) closedir(tasks);
    std::printf("threads %d, open to signals %d\n", others, open_to_resize);
}
// Drawing that lasts a while (ten seconds), for what must happen in the middle of drawing.
void draw_slowly()
{
    constexpr int steps = 1000;
    const timespec pause{0, 10'000'000};  // 10 ms a step
    for (int i = 0; i < steps; ++i) {
        putpixel(i % 64, 60 + i / 64, green);
        nanosleep(&pause, nullptr);
    }
}

int stop_gate = -1;  // the FIFO the stops wait on

void wait_at_stop_gate()
{
    static constexpr char at_gate[] = "stop at the gate\r\n";
    if (write(STDERR_FILENO, at_gate, sizeof at_gate - 1) < 0) _exit(exit_no_screen);
    char byte = 0;
    while (read(stop_gate, &byte, 1) < 0 && errno == EINTR) {}
}

// The terminal screen, already loaded, told to call wait_at_stop_gate in every stop.
bool hold_stops_at(const char* fifo)
{
    stop_gate = open(fifo, O_RDWR | O_CLOEXEC);  // read and write: opening never waits
    void* screen = dlopen(EGG_TERMINAL_SCREEN, RTLD_NOW | RTLD_NOLOAD);
    if (stop_gate < 0 || !screen) return false;
    using SetHook = void (*)(void (*)());
    const auto set_hook = reinterpret_cast<SetHook>(dlsym(screen, "gfx_set_terminal_stop_hook"));
    if (!set_hook) return false;
    set_hook(wait_at_stop_gate);
    static constexpr char gate_set[] = "stop gate set\r\n";
    return write(STDERR_FILENO, gate_set, sizeof gate_set - 1) > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* way = argc > 1 ? argv[1] : "key";
    int width = 0;
    int height = 0;
    if (argc > 2 &&
        (std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || !set_screen_size(width, height)))
        return exit_no_screen;
    int driver = DETECT;
    int mode = 0;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) return exit_no_screen;
    if (const char* gate = std::getenv("TERM_PROBE_STOP_GATE"); gate && !hold_stops_at(gate))
        return exit_no_screen;
    for (int x = 100; x < 540; ++x) putpixel(x, 120, green);
    for (int i = 0; i < 300; ++i) putpixel(170 + i, 150 + i, white);
    for (int i = 0; i < 50; ++i) putpixel(5 + i, 5 + i, white);  // on the smallest screen too
    if (std::strcmp(way, "noise") == 0) draw_noise();
    if (std::strcmp(way, "slow") == 0) draw_slowly();
    if (const char* drawn = std::getenv("TERM_PROBE_DRAWN"))
        if (std::FILE* f = std::fopen(drawn, "w")) std::fclose(f);
    const int key = getch();
    if (std::strcmp(way, "threads") == 0) report_threads();
    if (std::strcmp(way, "fault") == 0) {
        volatile double zero = 0.0;
        volatile double quotient = 1.0 / zero;  // the fault ends the program here
        (void)quotient;
    } else if (std::strcmp(way, "not_initialised") == 0) {
        closegraph();
        putpixel(0, 0, white);  // drawing with no screen: the layer's error path
    }
    closegraph();
    std::printf("key %d\n", key);
    return 0;
}
