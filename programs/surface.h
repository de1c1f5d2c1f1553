// The surface a program draws: world x, y and z as functions of the parameters u and v.
#pragma once

double surface_x(float u, float v);  // u
double surface_y(float u, float v);  // v
double surface_z(float u, float v);  // the program's own height function
