// The perspective view: from where the world is seen, and how a point becomes a pixel.
#pragma once

#include <cstdint>
#include <vector>

struct Vec3 {
    float x, y, z;
    bool operator==(const Vec3&) const = default;
};

// How setup_view chooses the plane's axes and how positions far off the screen become pixels.
enum class ViewRules {
    // U from world y (x when looking along the y axis; V from x straight above); pixel
    // positions beyond the 16-bit range wrap. eggcrate's and ripple's view.
    classic,
    // U from the world axis most across the line of sight, columns growing to the viewer's
    // right (U x V points towards the eye); V from z, except within half a degree of straight
    // above or below, where both come from horizontal directions (straight above V is +y,
    // straight below -y, U is x: +x to the right, +y up from above, down from below); pixel
    // positions beyond the 16-bit range are off the screen. From x > 0 with |x| >= |y|, outside
    // that half degree, the classic axes.
    any_side,
};

// The view: what the program gives (the eye's direction and distances, the rules, the scale and
// centre), then what setup_view derives from it.
struct ViewState {
    Vec3 view_dir{3.0f, 1.0f, 0.5f};  // from the origin to the eye; unit length after setup_view
    ViewRules rules{};                // classic or any_side: see ViewRules
    float eye_distance = 10000.0f;    // eye's distance from the origin, world units
    float plane_distance = 2000.0f;   // projection plane's distance from the origin, world units
    float scale = 20.0f;              // pixels per world unit on the plane
    float centre_x = 0.0f;            // pixel column of the plane centre (a whole number)
    float centre_y = 0.0f;            // pixel row of the plane centre (a whole number)
    // Derived by setup_view from the fields above (scale and centre apart).
    Vec3 given_dir{};           // view_dir as handed to setup_view, kept to be reused
    Vec3 plane_normal{};        // N: view_dir as given, before normalising
    Vec3 eye{};                 // E: unit view_dir * eye_distance
    Vec3 plane_centre{};        // S: unit view_dir * plane_distance
    float plane_offset = 0.0f;  // d = -(N.S): the plane is N.P + d = 0
    Vec3 axis_h{};              // U: screen columns grow along it; length just below 1
    Vec3 axis_v{};              // V: screen rows grow against it; unit length
};

// Set before each drawing: the given fields, then setup_view, then the scale and centre (a
// fitted scale is found after setup_view); only read while a drawing runs, on any thread.
extern ViewState view_state;

struct Pixel {
    std::int16_t column;  // 0 is the left edge; off_screen: see below
    std::int16_t row;     // 0 is the top edge; rows grow downwards
};

// Column and row of a point that lands nowhere: behind or at the eye, not finite, or (with
// ViewRules::any_side) beyond the 16-bit range. Renderers skip it; putpixel ignores it.
constexpr std::int16_t off_screen = -32768;

// True when setup_view can use `dir`: finite, not zero, its length a finite float.
bool view_dir_usable(const Vec3& dir);
// Derives N, E, S, d, U, V from view_dir, the distances and the rules; keeps view_dir as
// given in given_dir, then normalises view_dir.
void setup_view();
// Plane coordinates from S; both infinite for a point behind or at the eye.
void project_point(float x, float y, float z, float& h, float& v);
// Plane coordinates to pixel, by scale and centre; {off_screen, off_screen} when either
// position is not finite, or lies beyond the 16-bit range under ViewRules::any_side.
Pixel screen_pixel(float h, float v);
// Plane coordinates to the picture, unrounded: the pixel screen_pixel gives holds it.
struct PicturePosition {
    double column, row;  // pixels from the picture's top-left corner
};
PicturePosition picture_position(float h, float v);
Pixel project_to_pixel(float x, float y, float z);       // project_point, then screen_pixel
void plot_point(float x, float y, float z, int colour);  // projects and sets one pixel
void plot_point_current(float x, float y, float z);      // plot_point in the colour current then

// The pixels of many points at once: at[i] is screen_pixel of project_point(x[i], y[i], z[i]).
void locate_points(int count, const float* x, const float* y, const float* z, Pixel* at);
// Points on the curves of a grid, located as locate_points locates them: on every curve the
// coordinate along it runs through the same values, so what depends on those alone is
// worked out once per view, and each curve then costs less.
class CurveLocator {
public:
    // After setup_view (again after each): curves of constant x running along y, or of
    // constant y running along x; along[0..count-1] the values along every curve.
    void set_curves(bool constant_x, int count, const float* along);
    // at[i]: the pixel of the point at along[i] on the curve whose fixed coordinate is u,
    // at height z[i], for every i of set_curves' count.
    void locate(float u, const float* z, Pixel* at) const;
    // The same for the points first .. first + count - 1 alone, first a multiple of 4:
    // z[0] and at[0] are those of the point at along[first].
    void locate(float u, const float* z, Pixel* at, int first, int count) const;

private:
    bool constant_x_ = true;
    int count_ = 0;
    std::vector<double> term_;      // n.y y or n.x x of each value along, to whole vectors
    std::vector<double> from_eye_;  // y - e.y or x - e.x of it
};

// The plane coordinates of many points at once: project_point of each.
void project_points(int count, const float* x, const float* y, const float* z, float* h, float* v);

// Lines from the origin to (length, 0, 0), (0, length, 0) and (0, 0, length) in `colour`, then
// "x", "y" and "z" with their top-left corners at those ends, in the colour current before.
// length: world units, -32768..32767. Needs setup_view and an open screen.
void draw_axes(int length, int colour);
