// The view state, its set-up, the central projection and the screen mapping.
#include "view.h"

#include <algorithm>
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

// Points are projected a block at a time, stage after stage over the whole block, each stage
// on several points side by side in the lanes of a vector. Each point gets exactly the
// operations, order and roundings of a point alone; the stages and lanes only let the CPU
// work on many points at once.
constexpr int lanes = 4;   // points in a vector
constexpr int block = 64;  // points in a block: a whole number of vectors
using floats = float __attribute__((vector_size(lanes * sizeof(float))));
using doubles = double __attribute__((vector_size(lanes * sizeof(double))));
using ints = std::int32_t __attribute__((vector_size(lanes * sizeof(std::int32_t))));
using masks = std::int64_t __attribute__((vector_size(lanes * sizeof(std::int64_t))));

// A vector's lanes from consecutive values in memory, and back.
template <class V, class T>
V load(const T* from)
{
    V value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

template <class T, class V>
void store(T* to, const V& value)
{
    std::memcpy(to, &value, sizeof value);
}

// The central projection of P = (x[i], y[i], z[i]) onto the plane, in plane coordinates h[i]
// and v[i], for i < count, count a multiple of lanes up to block. A point behind or at the
// eye (t undefined or negative) gets h = v = infinity, which no pixel takes.
[[gnu::always_inline]] inline void project_block(int count, const float* x, const float* y,
                                                 const float* z, float* h, float* v)
{
    const ViewState& s = view_state;
    const Vec3& n = s.plane_normal;
    const Vec3& e = s.eye;
    const Vec3& c = s.plane_centre;
    const Vec3& a = s.axis_h;
    const Vec3& b = s.axis_v;
    const double den = double(n.x) * e.x + double(n.y) * e.y + double(n.z) * e.z + s.plane_offset;

    // t = 1 / (1 - num / den), held as a float; masks of -1 where the point is in front.
    float t[block];
    std::int32_t in_front[block];
    for (int i = 0; i < count; i += lanes) {
        const doubles wx = __builtin_convertvector(load<floats>(x + i), doubles);
        const doubles wy = __builtin_convertvector(load<floats>(y + i), doubles);
        const doubles wz = __builtin_convertvector(load<floats>(z + i), doubles);
        const doubles num =
            double(n.x) * wx + double(n.y) * wy + double(n.z) * wz + double(s.plane_offset);
        const doubles q = 1.0 - num / den;
        const masks front = q > 0.0;
        const doubles safe_q = front ? q : 1.0;
        store(t + i, __builtin_convertvector(1.0 / safe_q, floats));
        store(in_front + i, __builtin_convertvector(front, ints));
    }

    constexpr double nowhere = __builtin_inf();
    for (int i = 0; i < count; i += lanes) {
        const doubles wx = __builtin_convertvector(load<floats>(x + i), doubles);
        const doubles wy = __builtin_convertvector(load<floats>(y + i), doubles);
        const doubles wz = __builtin_convertvector(load<floats>(z + i), doubles);
        const doubles ti = __builtin_convertvector(load<floats>(t + i), doubles);
        // Q: where the ray from the eye through P meets the plane, held as floats.
        const floats qx = __builtin_convertvector((wx - double(e.x)) * ti + double(e.x), floats);
        const floats qy = __builtin_convertvector((wy - double(e.y)) * ti + double(e.y), floats);
        const floats qz = __builtin_convertvector((wz - double(e.z)) * ti + double(e.z), floats);
        const doubles dx = __builtin_convertvector(qx, doubles) - double(c.x);
        const doubles dy = __builtin_convertvector(qy, doubles) - double(c.y);
        const doubles dz = __builtin_convertvector(qz, doubles) - double(c.z);
        const doubles hd = dx * double(a.x) + dy * double(a.y) + dz * double(a.z);
        const doubles vd = dx * double(b.x) + dy * double(b.y) + dz * double(b.z);
        const masks front = __builtin_convertvector(load<ints>(in_front + i), masks);
        store(h + i, __builtin_convertvector(front ? hd : nowhere, floats));
        store(v + i, __builtin_convertvector(front ? vd : nowhere, floats));
    }
}

}  // namespace

void project_point(float x, float y, float z, float& h, float& v)
{
    float px[lanes] = {x}, py[lanes] = {y}, pz[lanes] = {z}, ph[lanes], pv[lanes];
    project_block(lanes, px, py, pz, ph, pv);
    h = ph[0];
    v = pv[0];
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

Pixel pixel_at(double column, double row, ViewRules rules)
{
    Pixel p{};
    if (!to_pixel(column, rules, p.column) || !to_pixel(row, rules, p.row))
        return {off_screen, off_screen};
    return p;
}

}  // namespace

Pixel screen_pixel(float h, float v)
{
    const ViewState& s = view_state;
    return pixel_at(double(h) * s.scale + s.centre_x, s.centre_y - double(v) * s.scale, s.rules);
}

// Where the CPU has AVX2, the same source is also compiled for it and chosen at start-up:
// four lanes of doubles then fill one register. The operations and their roundings are the
// same (no fused multiply-add), so are the pixels.
#if defined(__x86_64__)
#define WIDE_LANES_TOO [[gnu::target_clones("avx2", "default")]]
#else
#define WIDE_LANES_TOO
#endif

namespace {

WIDE_LANES_TOO void locate_all(int count, const float* x, const float* y, const float* z, Pixel* at)
{
    const ViewState& s = view_state;
    for (int first = 0; first < count; first += block) {
        const int n = std::min(block, count - first);
        const int whole = (n + lanes - 1) / lanes * lanes;  // the last vector filled up
        const float* bx = x + first;
        const float* by = y + first;
        const float* bz = z + first;
        float px[block], py[block], pz[block];
        if (whole != n) {  // a copy, the last vector's spare lanes at the origin
            std::fill(std::copy(bx, bx + n, px), px + whole, 0.0f);
            std::fill(std::copy(by, by + n, py), py + whole, 0.0f);
            std::fill(std::copy(bz, bz + n, pz), pz + whole, 0.0f);
            bx = px;
            by = py;
            bz = pz;
        }
        float h[block], v[block];
        project_block(whole, bx, by, bz, h, v);

        // The screen mapping. Within the 16-bit range to_pixel is a plain truncating cast,
        // so when every position of a vector lies there its lanes are cast together.
        Pixel* out = at + first;
        for (int i = 0; i < n; i += lanes) {
            const doubles column =
                __builtin_convertvector(load<floats>(h + i), doubles) * double(s.scale) +
                double(s.centre_x);
            const doubles row =
                double(s.centre_y) -
                __builtin_convertvector(load<floats>(v + i), doubles) * double(s.scale);
            const masks inside = (column < pixel_limit) & (column > -pixel_limit) &
                                 (row < pixel_limit) & (row > -pixel_limit);
            const int m = std::min(lanes, n - i);
            bool all_inside = true;
            for (int k = 0; k < lanes; ++k) all_inside = all_inside && inside[k] != 0;
            if (all_inside) {
                const ints cc = __builtin_convertvector(column, ints);  // truncates toward zero
                const ints rr = __builtin_convertvector(row, ints);
                for (int k = 0; k < m; ++k)
                    out[i + k] = Pixel{std::int16_t(cc[k]), std::int16_t(rr[k])};
            } else {
                for (int k = 0; k < m; ++k) out[i + k] = pixel_at(column[k], row[k], s.rules);
            }
        }
    }
}

}  // namespace

void locate_points(int count, const float* x, const float* y, const float* z, Pixel* at)
{
    locate_all(count, x, y, z, at);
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
