// A small picture, then the way out argv[1] names: key, fault, not_initialised (drawing after
// closegraph), threads (a report on them), or slow (ten seconds more drawing, then a key);
// argv[2], when given, the screen's size, WxH. The way `noise` first fills the screen with
// pixels of every colour, a row every 3 ms, a picture that compresses badly, then waits for
// a key.
#include <dirent.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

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
    for (int x = 100; x < 540; ++x) putpixel(x, 120, green);
    for (int i = 0; i < 300; ++i) putpixel(170 + i, 150 + i, white);
    for (int i = 0; i < 50; ++i) putpixel(5 + i, 5 + i, white);  // on the smallest screen too
    if (std::strcmp(way, "noise") == 0) draw_noise();
    if (std::strcmp(way, "slow") == 0) draw_slowly();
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
