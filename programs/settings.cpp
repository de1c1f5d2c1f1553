// The plane both programs draw over: world x and y are the parameters u and v.
#include "programs/settings.h"

double surface_x(float u, float)
{
    return u;
}

double surface_y(float, float v)
{
    return v;
}
