// The view state, its set-up, the central projection and the screen mapping.
#include "view.h"

#include <cmath>
#include <cstring>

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
    const float length =
        float(std::sqrt(double(w.x) * w.x + double(w.y) * w.y + double(w.z) * w.z));
    w.x = w.x / length;
    w.y = w.y / length;
    w.z = w.z / length;
    return w;
}

}  // namespace

bool view_dir_usable(const Vec3& dir)
{
    if (!std::isfinite(dir.x) || !std::isfinite(dir.y) || !std::isfinite(dir.z)) return false;
    const float length =
        float(std::sqrt(double(dir.x) * dir.x + double(dir.y) * dir.y + double(dir.z) * dir.z));
    return length > 0.0f && std::isfinite(length);
}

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

// A point alone, or several side by side, each in a lane of a vector. Each lane is computed
// with exactly the operations, order and roundings of a point alone; the lanes only let the
// CPU work on several points at once.
constexpr int lanes = 8;  // points projected together
using float1 = float __attribute__((vector_size(sizeof(float))));
using double1 = double __attribute__((vector_size(sizeof(double))));
using floats = float __attribute__((vector_size(lanes * sizeof(float))));
using doubles = double __attribute__((vector_size(lanes * sizeof(double))));

// The central projection of P = (x, y, z) onto the plane, in plane coordinates h and v.
// F holds floats (float1 or floats); D holds as many doubles.
template <class F, class D>
void project(const F& x, const F& y, const F& z, F& h, F& v)
{
    const ViewState& s = view_state;
    const Vec3& n = s.plane_normal;
    const Vec3& e = s.eye;
    const Vec3& c = s.plane_centre;
    const Vec3& a = s.axis_h;
    const Vec3& b = s.axis_v;
    const D wx = __builtin_convertvector(x, D);
    const D wy = __builtin_convertvector(y, D);
    const D wz = __builtin_convertvector(z, D);
    const D num = double(n.x) * wx + double(n.y) * wy + double(n.z) * wz + double(s.plane_offset);
    const double den = double(n.x) * e.x + double(n.y) * e.y + double(n.z) * e.z + s.plane_offset;
    const D t = __builtin_convertvector(__builtin_convertvector(1.0 / (1.0 - num / den), F), D);

    // Q: where the ray from the eye through P meets the plane, held as floats.
    const F qx = __builtin_convertvector((wx - double(e.x)) * t + double(e.x), F);
    const F qy = __builtin_convertvector((wy - double(e.y)) * t + double(e.y), F);
    const F qz = __builtin_convertvector((wz - double(e.z)) * t + double(e.z), F);

    const D dx = __builtin_convertvector(qx, D) - double(c.x);
    const D dy = __builtin_convertvector(qy, D) - double(c.y);
    const D dz = __builtin_convertvector(qz, D) - double(c.z);
    h = __builtin_convertvector(dx * double(a.x) + dy * double(a.y) + dz * double(a.z), F);
    v = __builtin_convertvector(dx * double(b.x) + dy * double(b.y) + dz * double(b.z), F);
}

}  // namespace

void project_point(float x, float y, float z, float& h, float& v)
{
    float1 hv, vv;
    project<float1, double1>(float1{x}, float1{y}, float1{z}, hv, vv);
    h = hv[0];
    v = vv[0];
}

namespace {

constexpr double pixel_range = 65536.0;       // a pixel coordinate keeps the low 16 bits
constexpr double int32_range = 2147483648.0;  // beyond this a cast to int32 is undefined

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
    for (; i + lanes <= count; i += lanes) {
        floats px, py, pz, h, v;
        std::memcpy(&px, x + i, sizeof px);
        std::memcpy(&py, y + i, sizeof py);
        std::memcpy(&pz, z + i, sizeof pz);
        project<floats, doubles>(px, py, pz, h, v);
        for (int k = 0; k < lanes; ++k) at[i + k] = screen_pixel(h[k], v[k]);
    }
    for (; i < count; ++i) at[i] = project_to_pixel(x[i], y[i], z[i]);  // the few left over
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
