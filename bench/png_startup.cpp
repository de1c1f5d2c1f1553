// A PNG run's start-up alone, to time beside /bin/true: the screen chosen as the programs
// choose it, the first pixel, and out; with the argument "write", the picture written too.
#include <cstring>

#include "gfx/graphics.h"

int main(int argc, char** argv)
{
    int driver = DETECT;
    int mode = 0;
    initgraph(&driver, &mode, "");
    putpixel(0, 0, 15);
    if (argc > 1 && std::strcmp(argv[1], "write") == 0) closegraph();
    return 0;
}
