// The egg-crate surface: z = 3 sin x sin y / (sin x sin y + 2).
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

// Lies between -3 and 1; the denominator between 1 and 3.
double surface_z(float u, float v)
{
    const float denominator = float(std::sin(double(u)) * std::sin(double(v)) + 2.0);
    const float numerator = float(std::sin(double(u)) * 3.0 * std::sin(double(v)));
    return double(numerator) / denominator;
}
