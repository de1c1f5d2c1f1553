// The view state, its set-up, the central projection and the screen mapping.
#include "view.h"

#include <cmath>
#include <cstring>

#include "gfx/graphics.h"

ViewState view_state;

namespace {

constexpr float reference_offset = 10.0f;  // K: how far along a world axis the reference point lies

enum class Axis { x, y, z };

// The length of a, the square root taken in double, held as a float.
float length_of(const Vec3& a)
{
    return float(std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z));
}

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
    const float length = length_of(w);
    w.x = w.x / length;
    w.y = w.y / length;
    w.z = w.z / length;
    return w;
}

}  // namespace

bool view_dir_usable(const Vec3& dir)
{
    if (!std::isfinite(dir.x) || !std::isfinite(dir.y) || !std::isfinite(dir.z)) return false;
    const float length = length_of(dir);
    return length > 0.0f && std::isfinite(length);
}

namespace {

// U x V . dir: positive when columns grow to the right of a viewer looking back along dir.
double handedness(const Vec3& u, const Vec3& v, const Vec3& dir)
{
    const double cx = double(u.y) * v.z - double(u.z) * v.y;
    const double cy = double(u.z) * v.x - double(u.x) * v.z;
    const double cz = double(u.x) * v.y - double(u.y) * v.x;
    return cx * dir.x + cy * dir.y + cz * dir.z;
}

Vec3 negated(const Vec3& a)
{
    return {-a.x, -a.y, -a.z};
}

}  // namespace

void setup_view()
{
    ViewState& s = view_state;
    Vec3& dir = s.view_dir;
    const float length = length_of(dir);
    s.given_dir = dir;
    s.plane_normal = dir;
    dir.x = dir.x / length;
    dir.y = dir.y / length;
    dir.z = dir.z / length;
    s.eye = {dir.x * s.eye_distance, dir.y * s.eye_distance, dir.z * s.eye_distance};
    s.plane_centre = {dir.x * s.plane_distance, dir.y * s.plane_distance, dir.z * s.plane_distance};

    const Vec3& n = s.plane_normal;
    const Vec3& c = s.plane_centre;
    s.plane_offset = float(-double(n.x) * c.x - double(n.y) * c.y - double(n.z) * c.z);

    const bool straight_along_z = dir.x == 0.0f && dir.y == 0.0f;
    Axis v_from = Axis::z;
    Axis h_from = Axis::y;
    if (s.rules == ViewRules::classic) {
        // V from world z unless looking straight along it; U from the axis left over.
        if (dir.x == 0.0f && dir.y != 0.0f) {
            h_from = Axis::x;
        } else if (straight_along_z) {
            v_from = Axis::x;
        }
    } else {
        // U from the horizontal axis most across the line of sight. Straight above, V is -x;
        // straight below, +x: the limits of raising or lowering the eye on the +x side.
        if (std::fabs(dir.x) < std::fabs(dir.y)) h_from = Axis::x;
        if (straight_along_z) v_from = Axis::x;
    }
    s.axis_v = plane_axis(v_from);
    if (s.rules == ViewRules::any_side && straight_along_z && dir.z > 0.0f)
        s.axis_v = negated(s.axis_v);
    s.axis_h = plane_axis(h_from);

    // Make U perpendicular to V; it is not normalised again.
    Vec3& u = s.axis_h;
    const Vec3& v = s.axis_v;
    const float dot = float(double(v.x) * u.x + double(v.y) * u.y + double(v.z) * u.z);
    u.x = float(double(u.x) - double(dot) * v.x);
    u.y = float(double(u.y) - double(dot) * v.y);
    u.z = float(double(u.z) - double(dot) * v.z);

    if (s.rules == ViewRules::any_side && handedness(u, v, dir) < 0.0) u = negated(u);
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
// F holds floats (float1 or floats); D holds as many doubles. A point behind or at the eye
// (t undefined or negative) gets h = v = infinity, which no pixel takes.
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
    const D q = 1.0 - num / den;
    const auto in_front = q > 0.0;  // lanes of -1 where the point lies in front of the eye
    const D safe_q = in_front ? q : 1.0;
    const D t = __builtin_convertvector(__builtin_convertvector(1.0 / safe_q, F), D);

    // Q: where the ray from the eye through P meets the plane, held as floats.
    const F qx = __builtin_convertvector((wx - double(e.x)) * t + double(e.x), F);
    const F qy = __builtin_convertvector((wy - double(e.y)) * t + double(e.y), F);
    const F qz = __builtin_convertvector((wz - double(e.z)) * t + double(e.z), F);

    const D dx = __builtin_convertvector(qx, D) - double(c.x);
    const D dy = __builtin_convertvector(qy, D) - double(c.y);
    const D dz = __builtin_convertvector(qz, D) - double(c.z);
    constexpr double nowhere = __builtin_inf();
    const D hd = dx * double(a.x) + dy * double(a.y) + dz * double(a.z);
    const D vd = dx * double(b.x) + dy * double(b.y) + dz * double(b.z);
    h = __builtin_convertvector(in_front ? hd : nowhere, F);
    v = __builtin_convertvector(in_front ? vd : nowhere, F);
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

constexpr double pixel_limit = 32768.0;       // positions from here on lie beyond 16 bits
constexpr double pixel_range = 65536.0;       // a wrapped pixel coordinate keeps the low 16 bits
constexpr double int32_range = 2147483648.0;  // beyond this a cast to int32 is undefined

// The one conversion from a real to a pixel coordinate: truncate toward zero to a signed
// 16-bit number. Beyond the 16-bit range the classic rules keep the low 16 bits (the value
// wraps) and the any-side rules find no pixel; neither finds one for a position not finite.
bool to_pixel(double position, ViewRules rules, std::int16_t& pixel)
{
    if (!std::isfinite(position)) return false;
    const double size = std::fabs(position);
    if (size >= pixel_limit && rules == ViewRules::any_side) return false;
    const double whole =
        size < int32_range ? position : std::fmod(std::trunc(position), pixel_range);
    const auto truncated = static_cast<std::int32_t>(whole);  // the cast truncates toward zero
    pixel = static_cast<std::int16_t>(static_cast<std::uint16_t>(truncated));
    return true;
}

}  // namespace

Pixel screen_pixel(float h, float v)
{
    const ViewState& s = view_state;
    Pixel p{};
    if (!to_pixel(double(h) * s.scale + s.centre_x, s.rules, p.column) ||
        !to_pixel(s.centre_y - double(v) * s.scale, s.rules, p.row))
        return {off_screen, off_screen};
    return p;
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
