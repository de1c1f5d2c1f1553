// The view state, its set-up, the central projection and the screen mapping.
#include "view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "gfx/graphics.h"
#include "view/wide_lanes.h"

ViewState view_state;

namespace {

constexpr float reference_offset = 10.0f;  // K: how far along a world axis the reference point lies
constexpr double near_vertical = 0.01;  // views with |(x, y)| below this times |z|: see setup_view

constexpr Vec3 world_x{1.0f, 0.0f, 0.0f};
constexpr Vec3 world_y{0.0f, 1.0f, 0.0f};
constexpr Vec3 world_z{0.0f, 0.0f, 1.0f};

// The length of a, the square root taken in double, held as a float.
float length_of(const Vec3& a)
{
    return float(std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z));
}

// The projection of the unit world direction `a` (a world axis, or another direction)
// through the plane centre, as a unit vector in the plane.
Vec3 plane_axis(const Vec3& a)
{
    const ViewState& s = view_state;
    const Vec3& n = s.plane_normal;
    const Vec3& e = s.eye;
    const Vec3& c = s.plane_centre;
    const double na = double(n.x) * a.x + double(n.y) * a.y + double(n.z) * a.z;
    const double ne_d = double(n.x) * e.x + double(n.y) * e.y + double(n.z) * e.z + s.plane_offset;
    const float t = float(1.0 / (1.0 - double(reference_offset) * na / ne_d));

    // W = E + t (R - E) - S for the reference point R = S + K a, component by component.
    auto component = [&](float sc, float ec, float ac) {
        double w = double(sc) - ec;
        if (ac != 0.0f) w += double(reference_offset) * ac;
        return float(w * t + ec - sc);
    };
    Vec3 w{component(c.x, e.x, a.x), component(c.y, e.y, a.y), component(c.z, e.z, a.z)};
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
    // length_of's square root, looked at before it is held as a float.
    const double length =
        std::sqrt(double(dir.x) * dir.x + double(dir.y) * dir.y + double(dir.z) * dir.z);
    return length > 0.0 && length <= std::numeric_limits<float>::max();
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

    Vec3 v_from = world_z;
    Vec3 h_from = world_y;
    if (s.rules == ViewRules::classic) {
        // V from world z unless looking straight along it; U from the axis left over.
        if (dir.x == 0.0f && dir.y != 0.0f) {
            h_from = world_x;
        } else if (dir.x == 0.0f && dir.y == 0.0f) {
            v_from = world_x;
        }
    } else {
        // U from the horizontal axis most across the line of sight, V from z. Within about half
        // a degree of straight above or below, z projects to too short a vector to carry a
        // direction, so V comes from the horizontal direction it tends to there (away from the
        // eye's side above, towards it below; +y and -y straight above and below, the limits
        // from the -y side: a map's north up from above, and +x to the right both ways), and U
        // from the horizontal direction across it.
        if (std::fabs(dir.x) < std::fabs(dir.y)) h_from = world_x;
        const double across = std::sqrt(double(dir.x) * dir.x + double(dir.y) * dir.y);
        if (across < near_vertical * std::fabs(dir.z)) {
            const double sense = dir.z > 0.0f ? -1.0 : 1.0;
            v_from = across > 0.0
                         ? Vec3{float(sense * dir.x / across), float(sense * dir.y / across), 0.0f}
                         : Vec3{0.0f, float(-sense), 0.0f};
            h_from = {-v_from.y, v_from.x, 0.0f};
        }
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
using shorts = std::int16_t __attribute__((vector_size(lanes * sizeof(std::int16_t))));
using pixel_pairs = std::int16_t __attribute__((vector_size(lanes * sizeof(Pixel))));
static_assert(lanes == 4, "the lanes are reduced and paired four by four");

// The same for a point alone: one lane.
struct OneLane {
    using floats = float __attribute__((vector_size(sizeof(float))));
    using doubles = double __attribute__((vector_size(sizeof(double))));
    using ints = std::int32_t __attribute__((vector_size(sizeof(std::int32_t))));
    using masks = std::int64_t __attribute__((vector_size(sizeof(std::int64_t))));
};
struct Lanes {
    using floats = ::floats;
    using doubles = ::doubles;
    using ints = ::ints;
    using masks = ::masks;
};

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

// A lanes-wide vector from consecutive values in memory (through a reference: a wide vector
// is no function result here).
template <class V, class T>
[[gnu::always_inline]] inline void load_into(V& value, const T* from)
{
    std::memcpy(&value, from, sizeof value);
}

// The terms of a point's x and y in the projection, for points given one by one: the
// vectors' lanes i.. of x[] and y[].
template <class L>
struct PointTerms {
    using F = typename L::floats;
    using D = typename L::doubles;
    const float* x;
    const float* y;

    void sum(int i, D& out) const  // n.x x + n.y y
    {
        const Vec3& n = view_state.plane_normal;
        const D wx = __builtin_convertvector(load<F>(x + i), D);
        const D wy = __builtin_convertvector(load<F>(y + i), D);
        out = double(n.x) * wx + double(n.y) * wy;
    }
    void from_eye(int i, D& dx, D& dy) const  // x - e.x, y - e.y
    {
        const Vec3& e = view_state.eye;
        dx = __builtin_convertvector(load<F>(x + i), D) - double(e.x);
        dy = __builtin_convertvector(load<F>(y + i), D) - double(e.y);
    }
    // The terms of points first.. of a block of n, padded to `whole` at the origin in px, py.
    PointTerms block(int first, int n, int whole, float* px, float* py) const
    {
        if (whole == n) return {x + first, y + first};
        std::fill(std::copy(x + first, x + first + n, px), px + whole, 0.0f);
        std::fill(std::copy(y + first, y + first + n, py), py + whole, 0.0f);
        return {px, py};
    }
};

// The same terms for points on one grid curve: one coordinate fixed, the other's terms
// looked up (CurveLocator's tables, padded to whole vectors).
struct CurveTerms {
    using D = doubles;
    bool constant_x;          // x fixed, y along the curve; or the other way round
    double fixed_term;        // n.x x or n.y y of the fixed coordinate
    double fixed_from_eye;    // x - e.x or y - e.y of it
    const double* terms;      // n.y y or n.x x of each point's along-curve coordinate
    const double* from_eyes;  // y - e.y or x - e.x of it

    void sum(int i, D& out) const
    {
        D along;
        load_into(along, terms + i);
        out = constant_x ? fixed_term + along : along + fixed_term;
    }
    void from_eye(int i, D& dx, D& dy) const
    {
        D along;
        load_into(along, from_eyes + i);
        const D fixed = D{} + fixed_from_eye;
        dx = constant_x ? fixed : along;
        dy = constant_x ? along : fixed;
    }
    CurveTerms block(int first, int, int, float*, float*) const
    {
        return {constant_x, fixed_term, fixed_from_eye, terms + first, from_eyes + first};
    }
};

// The central projection of points i < count (count a multiple of L's lanes, up to block)
// onto the plane, in plane coordinates h[i] and v[i]: `terms` gives what their x and y add,
// z[] their heights. A point behind or at the eye (t undefined or negative) gets h = v =
// infinity, which no pixel takes.
template <class L, class Terms>
[[gnu::always_inline]] inline void project_block(int count, const Terms& terms, const float* z,
                                                 float* h, float* v)
{
    using F = typename L::floats;
    using D = typename L::doubles;
    using M = typename L::masks;
    constexpr int count_of_lanes = int(sizeof(D) / sizeof(double));
    const ViewState& s = view_state;
    const Vec3& n = s.plane_normal;
    const Vec3& e = s.eye;
    const Vec3& c = s.plane_centre;
    const Vec3& a = s.axis_h;
    const Vec3& b = s.axis_v;
    const double den = double(n.x) * e.x + double(n.y) * e.y + double(n.z) * e.z + s.plane_offset;

    // t = 1 / (1 - num / den), held as a float; masks of -1 where the point is in front.
    float t[block];
    std::int64_t in_front[block];  // as the masks are: no conversion there and back
    for (int i = 0; i < count; i += count_of_lanes) {
        D xy;
        terms.sum(i, xy);
        const D wz = __builtin_convertvector(load<F>(z + i), D);
        const D num = xy + double(n.z) * wz + double(s.plane_offset);
        const D q = 1.0 - num / den;
        const M front = q > 0.0;
        const D safe_q = front ? q : 1.0;
        store(t + i, __builtin_convertvector(1.0 / safe_q, F));
        store(in_front + i, front);
    }

    constexpr double nowhere = __builtin_inf();
    for (int i = 0; i < count; i += count_of_lanes) {
        D x_from_eye, y_from_eye;
        terms.from_eye(i, x_from_eye, y_from_eye);
        const D wz = __builtin_convertvector(load<F>(z + i), D);
        const D ti = __builtin_convertvector(load<F>(t + i), D);
        // Q: where the ray from the eye through P meets the plane, held as floats.
        const F qx = __builtin_convertvector(x_from_eye * ti + double(e.x), F);
        const F qy = __builtin_convertvector(y_from_eye * ti + double(e.y), F);
        const F qz = __builtin_convertvector((wz - double(e.z)) * ti + double(e.z), F);
        const D dx = __builtin_convertvector(qx, D) - double(c.x);
        const D dy = __builtin_convertvector(qy, D) - double(c.y);
        const D dz = __builtin_convertvector(qz, D) - double(c.z);
        const D hd = dx * double(a.x) + dy * double(a.y) + dz * double(a.z);
        const D vd = dx * double(b.x) + dy * double(b.y) + dz * double(b.z);
        M front;
        load_into(front, in_front + i);
        store(h + i, __builtin_convertvector(front ? hd : nowhere, F));
        store(v + i, __builtin_convertvector(front ? vd : nowhere, F));
    }
}

}  // namespace

void project_point(float x, float y, float z, float& h, float& v)
{
    project_block<OneLane>(1, PointTerms<OneLane>{&x, &y}, &z, &h, &v);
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

PicturePosition picture_position(float h, float v)
{
    const ViewState& s = view_state;
    return {double(h) * s.scale + s.centre_x, s.centre_y - double(v) * s.scale};
}

Pixel screen_pixel(float h, float v)
{
    const PicturePosition at = picture_position(h, v);
    return pixel_at(at.column, at.row, view_state.rules);
}

namespace {

// Projects the points a block at a time, then hands each block's plane coordinates to
// each(first, n, h, v).
template <class Terms, class Each>
[[gnu::always_inline]] inline void each_block(int count, const Terms& terms, const float* z,
                                              Each each)
{
    for (int first = 0; first < count; first += block) {
        const int n = std::min(block, count - first);
        const int whole = (n + lanes - 1) / lanes * lanes;  // the last vector filled up
        float px[block], py[block], pz[block];
        const Terms block_terms = terms.block(first, n, whole, px, py);
        const float* bz = z + first;
        if (whole != n) {  // a copy, the last vector's spare lanes at height 0
            std::fill(std::copy(bz, bz + n, pz), pz + whole, 0.0f);
            bz = pz;
        }
        float h[block], v[block];
        project_block<Lanes>(whole, block_terms, bz, h, v);
        each(first, n, h, v);
    }
}

WIDE_LANES_TOO void project_all(int count, const float* x, const float* y, const float* z, float* h,
                                float* v)
{
    each_block(count, PointTerms<Lanes>{x, y}, z,
               [&](int first, int n, const float* bh, const float* bv) {
                   std::copy(bh, bh + n, h + first);
                   std::copy(bv, bv + n, v + first);
               });
}

// The pixels of points given by their terms and heights.
template <class Terms>
[[gnu::always_inline]] inline void locate_each(int count, const Terms& terms, const float* z,
                                               Pixel* at)
{
    const double scale = view_state.scale;
    const double centre_x = view_state.centre_x;
    const double centre_y = view_state.centre_y;
    const ViewRules rules = view_state.rules;
    each_block(count, terms, z, [=](int first, int n, const float* h, const float* v) {
        // The screen mapping. Within the 16-bit range to_pixel is a plain truncating cast,
        // so when every position of a vector lies there its lanes are cast together.
        Pixel* out = at + first;
        for (int i = 0; i < n; i += lanes) {
            const doubles column =
                __builtin_convertvector(load<floats>(h + i), doubles) * scale + centre_x;
            const doubles row =
                centre_y - __builtin_convertvector(load<floats>(v + i), doubles) * scale;
            const masks inside = (column < pixel_limit) & (column > -pixel_limit) &
                                 (row < pixel_limit) & (row > -pixel_limit);
            const int m = std::min(lanes, n - i);
            std::int64_t lane[lanes];  // each -1 (inside) or 0
            store(lane, inside);
            if ((lane[0] & lane[1] & lane[2] & lane[3]) != 0) {
                const ints cc = __builtin_convertvector(column, ints);  // truncates toward zero
                const ints rr = __builtin_convertvector(row, ints);
                const shorts c16 = __builtin_convertvector(cc, shorts);  // the low 16 bits
                const shorts r16 = __builtin_convertvector(rr, shorts);
                // Column and row pairs, as the pixels lie in memory.
                const pixel_pairs pairs = __builtin_shufflevector(c16, r16, 0, 4, 1, 5, 2, 6, 3, 7);
                if (m == lanes) {
                    store(out + i, pairs);
                } else {
                    for (int k = 0; k < m; ++k) out[i + k] = Pixel{c16[k], r16[k]};
                }
            } else {
                for (int k = 0; k < m; ++k) out[i + k] = pixel_at(column[k], row[k], rules);
            }
        }
    });
}

WIDE_LANES_TOO void locate_all(int count, const float* x, const float* y, const float* z, Pixel* at)
{
    locate_each(count, PointTerms<Lanes>{x, y}, z, at);
}

WIDE_LANES_TOO void locate_curve(int count, const CurveTerms& terms, const float* z, Pixel* at)
{
    locate_each(count, terms, z, at);
}

}  // namespace

void locate_points(int count, const float* x, const float* y, const float* z, Pixel* at)
{
    locate_all(count, x, y, z, at);
}

void CurveLocator::set_curves(bool constant_x, int count, const float* along)
{
    const ViewState& s = view_state;
    const double n_along = constant_x ? s.plane_normal.y : s.plane_normal.x;
    const double e_along = constant_x ? s.eye.y : s.eye.x;
    constant_x_ = constant_x;
    count_ = count;
    const int vectors = (count + lanes - 1) / lanes;
    const std::size_t whole = std::size_t(vectors) * lanes;
    term_.assign(whole, 0.0);  // the same size again keeps the room it has
    from_eye_.assign(whole, 0.0);
    for (std::size_t i = 0; i < std::size_t(count); ++i) {
        term_[i] = n_along * double(along[i]);
        from_eye_[i] = double(along[i]) - e_along;
    }
}

void CurveLocator::locate(float u, const float* z, Pixel* at) const
{
    locate(u, z, at, 0, count_);
}

void CurveLocator::locate(float u, const float* z, Pixel* at, int first, int count) const
{
    const ViewState& s = view_state;
    const double n_fixed = constant_x_ ? s.plane_normal.x : s.plane_normal.y;
    const double e_fixed = constant_x_ ? s.eye.x : s.eye.y;
    const CurveTerms terms{constant_x_, n_fixed * double(u), double(u) - e_fixed,
                           term_.data() + first, from_eye_.data() + first};
    locate_curve(count, terms, z, at);
}

void project_points(int count, const float* x, const float* y, const float* z, float* h, float* v)
{
    project_all(count, x, y, z, h, v);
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
