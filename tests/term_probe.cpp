// A small picture on the chosen screen, then the way out that argv[1] names (key, fault, bgi).
#include <cstdio>
#include <cstring>

#include "gfx/console.h"
#include "gfx/graphics.h"

namespace {
constexpr int green = 2;
constexpr int white = 15;
constexpr int exit_no_screen = 2;
}  // namespace

int main(int argc, char** argv)
{
    const char* way = argc > 1 ? argv[1] : "key";
    int driver = DETECT;
    int mode = 0;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) return exit_no_screen;
    for (int x = 100; x < 540; ++x) putpixel(x, 120, green);
    for (int i = 0; i < 300; ++i) putpixel(170 + i, 150 + i, white);
    const int key = getch();
    if (std::strcmp(way, "fault") == 0) {
        volatile double zero = 0.0;
        volatile double quotient = 1.0 / zero;  // the fault ends the program here
        (void)quotient;
    } else if (std::strcmp(way, "bgi") == 0) {
        closegraph();
        putpixel(0, 0, white);  // drawing with no screen: the layer's error path
    }
    closegraph();
    std::printf("key %d\n", key);
    return 0;
}
