// The world axes drawn from the origin, each labelled at its far end; points in the current colour.
#include "view.h"

#include "gfx/graphics.h"

void plot_point_current(float x, float y, float z)
{
    const Pixel p = project_to_pixel(x, y, z);
    putpixel(p.column, p.row, getcolor());
}

void draw_axes(int length, int colour)
{
    const int previous = getcolor();
    setcolor(colour);
    const float end = float(length);
    const Pixel o = project_to_pixel(0.0f, 0.0f, 0.0f);
    const Pixel a = project_to_pixel(end, 0.0f, 0.0f);
    line(o.column, o.row, a.column, a.row);
    const Pixel b = project_to_pixel(0.0f, end, 0.0f);
    line(o.column, o.row, b.column, b.row);
    const Pixel c = project_to_pixel(0.0f, 0.0f, end);
    line(o.column, o.row, c.column, c.row);
    setcolor(previous);
    outtextxy(a.column, a.row, "x");
    outtextxy(b.column, b.row, "y");
    outtextxy(c.column, c.row, "z");
}
