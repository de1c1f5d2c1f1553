// The ripple surface: z = 8 sin(x y^2 - x^2 y) / (x^2 + 1 + y^2).
#include "programs/surface.h"

#include <cmath>

double surface_x(float u, float)
{
    return u;
}

double surface_y(float, float v)
{
    return v;
}

// The denominator is at least 1; the phase is held as a float.
double surface_z(float u, float v)
{
    const float phase = float(double(u) * v * v - double(v) * u * u);
    return std::sin(double(phase)) * 8.0 / (double(u) * u + 1.0 + double(v) * v);
}
