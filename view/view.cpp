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

void project_point(float x, float y, float z, float& h, float& v)
{
    const ViewState& s = view_state;
    const Vec3& n = s.plane_normal;
    const Vec3& e = s.eye;
    const Vec3& c = s.plane_centre;
    const double num = double(n.x) * x + double(n.y) * y + double(n.z) * z + s.plane_offset;
    const double den = double(n.x) * e.x + double(n.y) * e.y + double(n.z) * e.z + s.plane_offset;
    const float t = float(1.0 / (1.0 - num / den));

    // Q: where the ray from the eye through P meets the plane.
    const float qx = float((double(x) - e.x) * t + e.x);
    const float qy = float((double(y) - e.y) * t + e.y);
    const float qz = float((double(z) - e.z) * t + e.z);

    const Vec3& a = s.axis_h;
    const Vec3& b = s.axis_v;
    h = float((double(qx) - c.x) * a.x + (double(qy) - c.y) * a.y + (double(qz) - c.z) * a.z);
    v = float((double(qx) - c.x) * b.x + (double(qy) - c.y) * b.y + (double(qz) - c.z) * b.z);
}

namespace {

constexpr double pixel_range = 65536.0;  // a pixel coordinate keeps the low 16 bits

// The one conversion from a real to a pixel coordinate: truncate toward zero, then keep
// the low 16 bits as a signed number (values beyond the 16-bit range wrap).
std::int16_t to_pixel(double position)
{
    const double whole = std::fmod(std::trunc(position), pixel_range);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(whole)));
}

}  // namespace

Pixel screen_pixel(float h, float v)
{
    const ViewState& s = view_state;
    return {to_pixel(double(h) * s.scale + s.centre_x), to_pixel(s.centre_y - double(v) * s.scale)};
}

void plot_point(float x, float y, float z, int colour)
{
    float h = 0.0f;
    float v = 0.0f;
    project_point(x, y, z, h, v);
    const Pixel p = screen_pixel(h, v);
    putpixel(p.column, p.row, colour);
}
