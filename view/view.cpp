// The view state, its set-up, the central projection and the screen mapping.
#include "view.h"

#include <cmath>

#include "gfx/graphics.h"

ViewState view_state;

namespace {

constexpr float reference_offset = 10.0f;  // K: how far along a world axis the reference point lies

enum class Axis { x, y, z };

// The projection of world axis `a` through the plane centre, as a unit vector in the plane.
Vec3 plane_axis(Axis a)
{
    const ViewState& s = view_state;
    const Vec3& n = s.plane_normal;
    const Vec3& e = s.eye;
    const Vec3& c = s.plane_centre;
    const float na = a == Axis::x ? n.x : a == Axis::y ? n.y : n.z;
    const double ne_d = double(n.x) * e.x + double(n.y) * e.y + double(n.z) * e.z + s.plane_offset;
    const float t = float(1.0 / (1.0 - double(reference_offset) * na / ne_d));

    // W = E + t (R - E) - S for the reference point R = S + K a, component by component.
    auto component = [&](float sc, float ec, bool along) {
        double w = double(sc) - ec;
        if (along) w += reference_offset;
        return float(w * t + ec - sc);
    };
    Vec3 w{component(c.x, e.x, a == Axis::x), component(c.y, e.y, a == Axis::y),
           component(c.z, e.z, a == Axis::z)};
    const float length = float(std::sqrt(double(w.x) * w.x + double(w.y) * w.y + double(w.z) * w.z));
    w.x = w.x / length;
    w.y = w.y / length;
    w.z = w.z / length;
    return w;
}

}  // namespace

void setup_view()
{
    ViewState& s = view_state;
    Vec3& dir = s.view_dir;
    const float length =
        float(std::sqrt(double(dir.x) * dir.x + double(dir.y) * dir.y + double(dir.z) * dir.z));
    s.plane_normal = dir;
    dir.x = dir.x / length;
    dir.y = dir.y / length;
    dir.z = dir.z / length;
    s.eye = {dir.x * s.eye_distance, dir.y * s.eye_distance, dir.z * s.eye_distance};
    s.plane_centre = {dir.x * s.plane_distance, dir.y * s.plane_distance, dir.z * s.plane_distance};

    const Vec3& n = s.plane_normal;
    const Vec3& c = s.plane_centre;
    s.plane_offset = float(-double(n.x) * c.x - double(n.y) * c.y - double(n.z) * c.z);

    // V from world z unless looking straight along it; U from the axis left over.
    Axis v_from = Axis::z;
    Axis h_from = Axis::y;
    if (dir.x == 0.0f && dir.y != 0.0f) {
        h_from = Axis::x;
    } else if (dir.x == 0.0f && dir.y == 0.0f) {
        v_from = Axis::x;
        h_from = Axis::y;
    }
    s.axis_v = plane_axis(v_from);
    s.axis_h = plane_axis(h_from);

    // Make U perpendicular to V; it is not normalised again.
    Vec3& u = s.axis_h;
    const Vec3& v = s.axis_v;
    const float dot = float(double(v.x) * u.x + double(v.y) * u.y + double(v.z) * u.z);
    u.x = float(double(u.x) - double(dot) * v.x);
    u.y = float(double(u.y) - double(dot) * v.y);
    u.z = float(double(u.z) - double(dot) * v.z);
}

namespace {

// Two points side by side. Each lane is computed with exactly the operations, order and
// roundings of a single point; the pair only lets the CPU do both at once.
using double2 = double __attribute__((vector_size(16)));
using float2 = float __attribute__((vector_size(8)));

double widen(float a) { return a; }
double2 widen(float2 a) { return __builtin_convertvector(a, double2); }
float narrow(double a) { return float(a); }
float2 narrow(double2 a) { return __builtin_convertvector(a, float2); }

// The central projection of P = (x, y, z) onto the plane, in plane coordinates h and v.
// F is float (one point) or float2 (two); D is the matching double type.
template <class F, class D = decltype(widen(F{}))>
void project(F x, F y, F z, F& h, F& v)
{
    const ViewState& s = view_state;
    const Vec3& n = s.plane_normal;
    const Vec3& e = s.eye;
    const Vec3& c = s.plane_centre;
    const Vec3& a = s.axis_h;
    const Vec3& b = s.axis_v;
    const D num = double(n.x) * widen(x) + double(n.y) * widen(y) + double(n.z) * widen(z) +
                  double(s.plane_offset);
    const double den = double(n.x) * e.x + double(n.y) * e.y + double(n.z) * e.z + s.plane_offset;
    const F t = narrow(1.0 / (1.0 - num / den));

    // Q: where the ray from the eye through P meets the plane.
    const F qx = narrow((widen(x) - double(e.x)) * widen(t) + double(e.x));
    const F qy = narrow((widen(y) - double(e.y)) * widen(t) + double(e.y));
    const F qz = narrow((widen(z) - double(e.z)) * widen(t) + double(e.z));

    const D dx = widen(qx) - double(c.x);
    const D dy = widen(qy) - double(c.y);
    const D dz = widen(qz) - double(c.z);
    h = narrow(dx * double(a.x) + dy * double(a.y) + dz * double(a.z));
    v = narrow(dx * double(b.x) + dy * double(b.y) + dz * double(b.z));
}

}  // namespace

void project_point(float x, float y, float z, float& h, float& v)
{
    project(x, y, z, h, v);
}

namespace {

constexpr double pixel_range = 65536.0;        // a pixel coordinate keeps the low 16 bits
constexpr double int32_range = 2147483648.0;   // beyond this a cast to int32 is undefined

// The one conversion from a real to a pixel coordinate: truncate toward zero, then keep
// the low 16 bits as a signed number (values beyond the 16-bit range wrap).
std::int16_t to_pixel(double position)
{
    const double whole =
        std::fabs(position) < int32_range ? position : std::fmod(std::trunc(position), pixel_range);
    const auto truncated = static_cast<std::int32_t>(whole);  // the cast truncates toward zero
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(truncated));
}

}  // namespace

Pixel screen_pixel(float h, float v)
{
    const ViewState& s = view_state;
    return {to_pixel(double(h) * s.scale + s.centre_x), to_pixel(s.centre_y - double(v) * s.scale)};
}

void locate_points(int count, const float* x, const float* y, const float* z, Pixel* at)
{
    int i = 0;
    for (; i + 1 < count; i += 2) {
        float2 h, v;
        project(float2{x[i], x[i + 1]}, float2{y[i], y[i + 1]}, float2{z[i], z[i + 1]}, h, v);
        at[i] = screen_pixel(h[0], v[0]);
        at[i + 1] = screen_pixel(h[1], v[1]);
    }
    if (i < count) at[i] = project_to_pixel(x[i], y[i], z[i]);
}

Pixel project_to_pixel(float x, float y, float z)
{
    float h = 0.0f;
    float v = 0.0f;
    project_point(x, y, z, h, v);
    return screen_pixel(h, v);
}

void plot_point(float x, float y, float z, int colour)
{
    const Pixel p = project_to_pixel(x, y, z);
    putpixel(p.column, p.row, colour);
}
