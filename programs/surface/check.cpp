// Checks of surface's options taken together, before anything is sampled or drawn.
#include "check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "programs/surface/writers.h"

namespace {

// A float in the fewest digits that read back to it ("0.01", "1e+06").
std::string number(float value)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return {text, written.ptr};
}

struct NamedRange {
    const char* option;  // the option that gives it
    Range range;
};

// A step along the curves that leaves an end of a range where it was: the loop
// v = v + step would never reach the other end. Checked at both ends, where the
// coordinates are largest.
std::string check_sample_step(float step, const NamedRange& r)
{
    for (const float end : {r.range.min, r.range.max}) {
        if (end + step == end)
            return "--step=" + number(step) + " is too small for " + r.option + "=" +
                   range_text(r.range) + ": " + number(end) + " + " + number(step) + " is " +
                   number(end) + " again, so a curve would never end";
    }
    return {};
}

// The same for the step from one curve to the next, as the renderer takes it.
std::string check_curve_step(float curve_count, const NamedRange& r)
{
    const double step = (double(r.range.max) - r.range.min) / curve_count;
    for (const float end : {r.range.min, r.range.max}) {
        if (float(double(end) - step) == end)
            return "--curves=" + number(curve_count) + " is too many for " + r.option + "=" +
                   range_text(r.range) + ": the step between curves does not move " + number(end);
    }
    return {};
}

// About how many points a family whose curves run along `along` has: curves times points
// per curve, each count at most one more than the sampling loops give.
double estimated_points(const Options& o, const Range& along)
{
    const double points_per_curve = (double(along.max) - along.min) / o.sample_step + 2.0;
    return (double(o.curve_count) + 2.0) * points_per_curve;
}

std::string check_point_count(const Options& o, Family drawn, const Range& along)
{
    const FamilySize size = family_size(surface_settings(o), drawn, max_points);
    if (size.curves != 0 && size.points_per_curve != 0 &&
        size.curves * size.points_per_curve <= max_points)
        return {};
    char text[200];
    std::snprintf(text, sizeof text,
                  "about %.3g points to sample, more than the limit of %lld: "
                  "give a larger --step or fewer --curves",
                  estimated_points(o, along), static_cast<long long>(max_points));
    return text;
}

// The folder the output file goes into must exist and take new files: the picture is
// written beside the file's name and then moved over it.
std::string check_output(const std::string& path)
{
    if (path.empty()) return {};
    if (path == standard_output_name)
        return isatty(STDOUT_FILENO) ? "--output: '-' writes the PNG to the standard output, "
                                       "a terminal: send it to a file or a program"
                                     : "";
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    struct stat file {};
    if (slash + 1 == path.size() || (stat(path.c_str(), &file) == 0 && S_ISDIR(file.st_mode)))
        return "--output: '" + path + "' is a folder, not a file";
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "--output: cannot write into the folder '" + folder + "': " + std::strerror(errno);
    return {};
}

constexpr double suggestion_digits = 3;    // significant digits of a suggested distance
constexpr double largest_distance = 1e37;  // farthest corner a suggestion is made for: an
                                           // --eye beyond it is still a float
// How much nearer than the eye, of its distance, every point must be: more than the eye's
// position and the view's unit direction are off by when held as floats.
constexpr double eye_room = 1e-6;

// A short number above `distance` (> 0): its first three significant digits, the last one up
// ("142000", "7.15"): a thousandth or more above it.
std::string just_beyond(double distance)
{
    const double exponent = std::floor(std::log10(distance)) - (suggestion_digits - 1);
    const double unit = std::pow(10.0, exponent);
    const double above = (std::floor(distance / unit) + 1.0) * unit;
    const int decimals = exponent < 0.0 ? int(-exponent) : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, above);
    return text;
}

}  // namespace

std::string range_text(const Range& r)
{
    return number(r.min) + ":" + number(r.max);
}

SurfaceSettings surface_settings(const Options& o)
{
    SurfaceSettings s;
    s.x_min = o.x_range.min;
    s.x_max = o.x_range.max;
    s.y_min = o.y_range.min;
    s.y_max = o.y_range.max;
    s.curve_count = o.curve_count;
    s.sample_step = o.sample_step;
    s.z_scale = o.z_scale;
    return s;
}

std::string check_eye(const Options& o, const Vec3& toward_eye, const HeightBounds& heights)
{
    const double z_scale = o.z_scale;
    double farthest_along = -std::numeric_limits<double>::infinity();  // of the corners, seen
    double farthest = 0.0;  // of the corners from the origin, whichever way the eye lies
    for (const double x : {o.x_range.min, o.x_range.max})
        for (const double y : {o.y_range.min, o.y_range.max})
            for (const double z : {heights.lowest * z_scale, heights.highest * z_scale}) {
                farthest_along =
                    std::max(farthest_along, double(toward_eye.x) * x + double(toward_eye.y) * y +
                                                 double(toward_eye.z) * z);
                farthest = std::max(farthest, std::sqrt(x * x + y * y + z * z));
            }
    if (farthest_along < double(o.eye_distance) * (1.0 - eye_room)) return {};
    const std::string what = "the surface reaches past the eye at distance " +
                             number(o.eye_distance) + " from the origin; ";
    if (!(farthest <= largest_distance))
        return what +
               "it lies too far out for any --eye: give smaller ranges or a smaller "
               "--z-scale";
    return what + "give --eye beyond " + just_beyond(farthest);
}

std::string check_options(const Options& o, Family drawn)
{
    if (!(o.plane_distance < o.eye_distance))
        return "--plane=" + number(o.plane_distance) +
               " is not below --eye=" + number(o.eye_distance) +
               ": the plane lies between the origin and the eye";
    if (o.mesh && !o.joined) return "--mesh draws lines: not with --join=points";
    // Curves of constant x run along y, those of constant y along x.
    const NamedRange x{"--x-range", o.x_range}, y{"--y-range", o.y_range};
    const bool constant_x = drawn == Family::constant_x;
    const NamedRange& along = constant_x ? y : x;
    const NamedRange& across = constant_x ? x : y;
    if (std::string why = check_sample_step(o.sample_step, along); !why.empty()) return why;
    if (std::string why = check_curve_step(o.curve_count, across); !why.empty()) return why;
    if (std::string why = check_point_count(o, drawn, along.range); !why.empty()) return why;
    return check_output(o.output);
}
