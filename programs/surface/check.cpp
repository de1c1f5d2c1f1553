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
#include <optional>
#include <vector>

#include "platform/replace_file.h"
#include "programs/surface/option_values.h"
#include "programs/surface/writers.h"

namespace {

constexpr std::string_view standard_stream_name = "-";  // --data=-, -o -: standard input, output

// A float in the fewest digits that read back to it ("0.01", "1e+06").
std::string number(float value)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return {text, written.ptr};
}

struct NamedRange {
    const char* option;  // the option that gives it
    Range given;         // as given
    Range range;         // about its middle, as the curves run over it

    std::string text() const  // "--x-range=0:2e+08 (-1e+08:1e+08 about its middle)"
    {
        const bool moved = given.min != range.min || given.max != range.max;
        return std::string(option) + "=" + range_text(given) +
               (moved ? " (" + range_text(range) + " about its middle)" : "");
    }
};

// A step along the curves that leaves an end of a range where it was: the loop
// v = v + step would never reach the other end. Checked at both ends, where the
// coordinates are largest.
// A default is named as one, so that no message blames an option that was not given.
std::string check_sample_step(float step, bool given, const NamedRange& r)
{
    for (const float end : {r.range.min, r.range.max}) {
        if (end + step == end)
            return (given ? "--step=" + number(step) : "the default step " + number(step)) +
                   " is too small for " + r.text() + ": " + number(end) + " + " + number(step) +
                   " is " + number(end) + " again, so a curve would never end" +
                   (given ? "" : "; give a larger --step");
    }
    return {};
}

// The same for the step from one curve to the next, as the renderer takes it.
std::string check_curve_step(float curve_count, bool given, const NamedRange& r)
{
    const double step = (double(r.range.max) - r.range.min) / curve_count;
    for (const float end : {r.range.min, r.range.max}) {
        if (float(double(end) - step) == end)
            return (given ? "--curves=" + number(curve_count)
                          : "the default of " + number(curve_count) + " curves") +
                   " is too many for " + r.text() + ": the step between curves does not move " +
                   number(end) + (given ? "" : "; give fewer --curves");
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

// Whether the family `drawn` has at most kept_point_limit points.
bool within_point_limit(const Options& o, Family drawn)
{
    const FamilySize size = family_size(surface_settings(o), drawn, kept_point_limit);
    return size.curves != 0 && size.points_per_curve != 0 &&
           size.curves * size.points_per_curve <= kept_point_limit;
}

std::string check_point_count(const Options& o, Family drawn, const Range& along)
{
    if (within_point_limit(o, drawn)) return {};
    // The step that brings the curves' points within the limit, when one does: the
    // estimate's points per curve, at most the limit over the curves, doubled while floats'
    // rounding of the steps along the curve still gives more.
    constexpr int most_doublings = 8;
    const double curves = double(o.curve_count) + 2.0;
    const double points_per_curve = double(kept_point_limit) / curves - 2.0;
    std::string step_advice;
    double step = (double(along.max) - along.min) / points_per_curve;
    for (int i = 0; points_per_curve >= 1.0 && i < most_doublings; ++i, step *= 2.0) {
        Options larger = o;
        larger.sample_step = std::strtof(just_beyond(step).c_str(), nullptr);
        if (!within_point_limit(larger, drawn)) continue;
        step_advice = "--step=" + number(larger.sample_step) + " or larger, or ";
        break;
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "about %.3g points to sample, more than the limit of %lld: give %sfewer --curves",
                  estimated_points(o, along), static_cast<long long>(kept_point_limit),
                  step_advice.empty() ? "a larger --step or " : step_advice.c_str());
    return text;
}

// The file behind a name as stat tells it (the standard stream `standard` for "-"); nullopt
// when it is no regular file, or none yet.
std::optional<struct stat> regular_file(const std::string& name, int standard)
{
    struct stat about {};
    const int got =
        name == standard_stream_name ? fstat(standard, &about) : stat(name.c_str(), &about);
    if (got != 0 || !S_ISREG(about.st_mode)) return std::nullopt;
    return about;
}

// The folder the output file goes into (that of the file its links name) must exist and
// take new files: the picture is written beside the file and then moved over it, which
// must be allowed too, all before anything is drawn.
std::string check_output(const std::string& path)
{
    if (path.empty()) return {};
    if (path == standard_output_name)
        return isatty(STDOUT_FILENO) ? "--output: '-' writes the PNG to the standard output, "
                                       "a terminal: send it to a file or a program"
                                     : "";
    struct stat file {};
    if (path.ends_with('/') || (stat(path.c_str(), &file) == 0 && S_ISDIR(file.st_mode)))
        return "--output: " + quoted_argument(path) + " is a folder, not a file";
    const std::string written = file_named(path).value_or(path);
    const std::size_t slash = written.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : written.substr(0, slash);
    struct stat holder {};
    const bool no_folder = stat(folder.c_str(), &holder) == 0 && !S_ISDIR(holder.st_mode);
    if (no_folder || access(folder.c_str(), W_OK | X_OK) != 0)
        return "--output: cannot write into the folder " + quoted_argument(folder) + ": " +
               std::strerror(no_folder ? ENOTDIR : errno);
    if (std::string why = check_replaceable(path); !why.empty()) return "--output: " + why;
    return {};
}

// A distance for a message in 3 significant digits: in full from a ten-thousandth up to a
// million ("142000", "7.15", "0.0002"), with an exponent beyond ("1.43e+36", "2e-07").
std::string short_distance(double distance)
{
    constexpr double longest_in_full = 1e6, shortest_in_full = 1e-4;
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", int(suggestion_digits), distance);
    const double rounded = std::strtod(text, nullptr);
    const double size = std::fabs(rounded);
    if (size >= longest_in_full || (size < shortest_in_full && size > 0.0)) return text;
    const double exponent = size > 0.0 ? std::floor(std::log10(size)) : 0.0;
    const int decimals = int(std::max(0.0, suggestion_digits - 1.0 - exponent));
    std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
    std::string shown = text;  // no zeros after the point: "0.5", not "0.500"
    if (shown.find('.') != std::string::npos) {
        while (shown.ends_with('0')) shown.pop_back();
        if (shown.ends_with('.')) shown.pop_back();
    }
    return shown;
}

constexpr int lattice_steps = 4;                     // steps of the measured lattice along x and y
constexpr int lattice_levels = 2;                    // steps along z
constexpr double fit_room = 1.0 - 2.0 * fit_margin;  // of a picture's side the fit fills

// The view state set up as the program sets it for `g`, the old one put back afterwards.
class ViewFor {
public:
    explicit ViewFor(const Geometry& g) : kept_(view_state)
    {
        view_state.rules = ViewRules::any_side;
        view_state.view_dir = g.view;
        view_state.eye_distance = g.eye;
        view_state.plane_distance = g.plane;
        setup_view();
    }
    ~ViewFor() { view_state = kept_; }
    ViewFor(const ViewFor&) = delete;
    ViewFor& operator=(const ViewFor&) = delete;

private:
    ViewState kept_;
};

// The unit vector of a, in double.
void unit(const double a[3], double out[3])
{
    const double length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (int i = 0; i < 3; ++i) out[i] = a[i] / length;
}

// The screen's axis a with its part along the unit d taken away: the axis as exact
// arithmetic makes it, in the plane (U is a little shorter than 1 by design, and stays so).
void in_plane(const Vec3& a, const double d[3], double out[3])
{
    const double w[3] = {a.x, a.y, a.z};
    const double along = w[0] * d[0] + w[1] * d[1] + w[2] * d[2];
    for (int i = 0; i < 3; ++i) out[i] = w[i] - along * d[i];
}

// The eye's farthest reach the box needs: its farthest corner seen along the unit view, and
// the farthest corner from the origin (as check_eye finds them).
struct Reach {
    double along, farthest;
};

Reach reach_of(const Geometry& g, const double d[3])
{
    Reach r{-std::numeric_limits<double>::infinity(), 0.0};
    for (const double x : {g.x_min, g.x_max})
        for (const double y : {g.y_min, g.y_max})
            for (const double z : {g.z_min, g.z_max}) {
                r.along = std::max(r.along, d[0] * x + d[1] * y + d[2] * z);
                r.farthest = std::max(r.farthest, std::sqrt(x * x + y * y + z * z));
            }
    return r;
}

double view_length(const Vec3& v)
{
    return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

// Distances to suggest, written as the message writes them.
struct Suggestion {
    std::string eye, plane;  // empty: keep the one given
    int change = 0;          // how many halvings or doublings away from the given distances
};

// The nearest distances at which floats draw the box (with room to spare), the eye beyond
// the box: the eye alone, the plane alone or both moved by 2^k for k = -1, 1, -2, 2, ...,
// whichever needs the smallest |k| (in that order when they tie). Nullopt when none does.
std::optional<Suggestion> distances_that_work(const Geometry& g)
{
    constexpr int farthest_power = 256;  // of two: beyond it the distances are no floats
    const double given[3] = {g.view.x, g.view.y, g.view.z};
    double d[3];
    unit(given, d);
    const Reach reach = reach_of(g, d);
    struct Moves {
        bool eye, plane;
    };
    std::optional<Suggestion> best;
    for (const Moves moves : {Moves{true, false}, Moves{false, true}, Moves{true, true}}) {
        for (int step = 1; step <= 2 * farthest_power; ++step) {
            const int power = step % 2 == 1 ? -(step + 1) / 2 : step / 2;
            if (best && std::abs(power) >= best->change) break;
            const double factor = std::ldexp(1.0, power);
            Suggestion s{moves.eye ? short_distance(double(g.eye) * factor) : "",
                         moves.plane ? short_distance(double(g.plane) * factor) : "",
                         std::abs(power)};
            Geometry tried = g;
            if (moves.eye) tried.eye = std::strtof(s.eye.c_str(), nullptr);
            if (moves.plane) tried.plane = std::strtof(s.plane.c_str(), nullptr);
            if (!std::isfinite(tried.eye) || !(tried.plane > 0.0f) || !(tried.plane < tried.eye) ||
                !(reach.along < double(tried.eye) * (1.0 - eye_room)))
                continue;
            if (misplaced_pixels(tried) <= most_misplaced / 2) {
                best = s;
                break;
            }
        }
    }
    return best;
}

}  // namespace

Geometry geometry_of(const Options& o, const HeightBounds& heights)
{
    // As drawn: the rectangle about its middle, the heights shifted and scaled.
    const double low = (double(heights.lowest) - o.z_offset) * o.z_scale;
    const double high = (double(heights.highest) - o.z_offset) * o.z_scale;
    const Range x = about_middle(o.x_range), y = about_middle(o.y_range);
    return {o.view, o.eye_distance,      o.plane_distance,    x.min,   x.max,   y.min,
            y.max,  std::min(low, high), std::max(low, high), o.width, o.height};
}

double misplaced_pixels(const Geometry& g)
{
    const ViewFor view(g);
    const double given[3] = {g.view.x, g.view.y, g.view.z};
    double d[3], u[3], w[3];
    unit(given, d);
    in_plane(view_state.axis_h, d, u);
    in_plane(view_state.axis_v, d, w);
    const double eye = g.eye, plane = g.plane;

    struct Place {
        double h, v;             // in double
        float float_h, float_v;  // as the program projects it
    };
    std::vector<Place> places;
    for (int i = 0; i <= lattice_steps; ++i)
        for (int k = 0; k <= lattice_steps; ++k)
            for (int l = 0; l <= lattice_levels; ++l) {
                // The lattice's points as floats, as the surface's points are.
                const float p[3] = {float(g.x_min + (g.x_max - g.x_min) * i / lattice_steps),
                                    float(g.y_min + (g.y_max - g.y_min) * k / lattice_steps),
                                    float(g.z_min + (g.z_max - g.z_min) * l / lattice_levels)};
                double along = 0.0;  // (E - P) . d
                for (int c = 0; c < 3; ++c) along += (d[c] * eye - p[c]) * d[c];
                const double t = (eye - plane) / along;
                Place place{0.0, 0.0, 0.0f, 0.0f};
                for (int c = 0; c < 3; ++c) {
                    const double q = t * (p[c] - d[c] * eye) + d[c] * (eye - plane);  // Q - S
                    place.h += q * u[c];
                    place.v += q * w[c];
                }
                project_point(p[0], p[1], p[2], place.float_h, place.float_v);
                places.push_back(place);
            }
    double h_low = std::numeric_limits<double>::infinity(), h_high = -h_low;
    double v_low = h_low, v_high = -h_low;
    for (const Place& p : places) {
        h_low = std::min(h_low, p.h), h_high = std::max(h_high, p.h);
        v_low = std::min(v_low, p.v), v_high = std::max(v_high, p.v);
    }
    const double scale =
        std::min(fit_room * g.width / (h_high - h_low), fit_room * g.height / (v_high - v_low));
    if (!std::isfinite(scale)) return std::numeric_limits<double>::infinity();
    double most = 0.0;
    for (const Place& p : places) {
        const double off =
            std::max(std::fabs(double(p.float_h) - p.h), std::fabs(double(p.float_v) - p.v));
        if (!(off < std::numeric_limits<double>::infinity())) return off;
        most = std::max(most, off * scale);
    }
    return most;
}

std::string check_precision(const Geometry& g)
{
    const double misplaced = misplaced_pixels(g);
    if (misplaced <= most_misplaced) return {};
    const double length = view_length(g.view);
    char what[160];
    if (std::isfinite(misplaced))
        std::snprintf(what, sizeof what, "floats would misplace its points by up to %.3g pixels",
                      misplaced);
    else std::snprintf(what, sizeof what, "floats cannot place its points");
    // A view much longer or shorter than 1 is out of the floats' range, taken times the
    // distances: the same direction at length 1, when that draws it.
    Geometry unit_view = g;
    unit_view.view = {float(g.view.x / length), float(g.view.y / length), float(g.view.z / length)};
    constexpr double far_from_one = 1e6;  // a view's length this far from 1 is worth naming
    if ((length > far_from_one || length < 1.0 / far_from_one) &&
        misplaced_pixels(unit_view) <= most_misplaced) {
        return "--view=" + number(g.view.x) + "," + number(g.view.y) + "," + number(g.view.z) +
               " is " + short_distance(length) + " long: " + what +
               "; give --view=" + short_distance(unit_view.view.x) + "," +
               short_distance(unit_view.view.y) + "," + short_distance(unit_view.view.z);
    }
    const double across = std::max({g.x_max - g.x_min, g.y_max - g.y_min, g.z_max - g.z_min});
    std::string line = "the eye at distance " + number(g.eye) + " and the plane at " +
                       number(g.plane) + " do not suit a surface " + short_distance(across) +
                       " across: " + what + "; ";
    if (const std::optional<Suggestion> s = distances_that_work(g)) {
        line += "give";
        if (!s->eye.empty()) line += " --eye=" + s->eye;
        if (!s->plane.empty()) line += " --plane=" + s->plane;
        return line;
    }
    return line + "no --eye and --plane draw it: give other ranges or a smaller --z-scale";
}

std::string range_text(const Range& r)
{
    return number(r.min) + ":" + number(r.max);
}

float middle(const Range& r)
{
    return float((double(r.min) + r.max) / 2.0);
}

Range about_middle(const Range& r)
{
    const double m = middle(r);
    return {float(r.min - m), float(r.max - m)};
}

double default_eye(const Range& x_range, const Range& y_range)
{
    const Options d;
    const auto half_diagonal = [](const Range& x, const Range& y) {
        const Range mx = about_middle(x), my = about_middle(y);
        return std::hypot(double(mx.max), double(my.max));
    };
    const double size = half_diagonal(x_range, y_range);
    const double default_size = half_diagonal(d.x_range, d.y_range);
    if (size < default_size) {
        const double shrunk = double(d.eye_distance) * (size / default_size);
        // Only while the plane a fifth of it is a normal float: nearer, floats cannot draw.
        const bool plane_normal = float(shrunk * (double(d.plane_distance) / d.eye_distance)) >=
                                  std::numeric_limits<float>::min();
        return plane_normal ? shrunk : d.eye_distance;
    }
    const double grown = default_eye_per_size * size;
    return grown > d.eye_distance && grown < largest_distance ? grown : d.eye_distance;
}

void apply_eye_default(Options& o)
{
    const Options d;
    const double eye = o.given.eye ? o.eye_distance : default_eye(o.x_range, o.y_range);
    o.eye_distance = float(eye);
    if (!o.given.plane) o.plane_distance = float(eye * (double(d.plane_distance) / d.eye_distance));
}

SurfaceSettings surface_settings(const Options& o)
{
    SurfaceSettings s;
    const Range x = about_middle(o.x_range), y = about_middle(o.y_range);
    s.x_min = x.min;
    s.x_max = x.max;
    s.y_min = y.min;
    s.y_max = y.max;
    s.curve_count = o.curve_count;
    s.sample_step = o.sample_step;
    s.z_scale = o.z_fit ? 1.0f : o.z_scale;  // a fit is worked out from the heights sampled
    s.z_offset = o.z_fit ? 0.0f : o.z_offset;
    if (o.clip) {
        s.clip_min = o.clip->min;
        s.clip_max = o.clip->max;
    }
    return s;
}

std::string check_eye(const Options& o, const Vec3& toward_eye, const HeightBounds& heights)
{
    if (!std::isfinite(o.z_scale))  // only a fit makes one: a given --z-scale is finite
        return "the heights lie too close together to draw: they differ by so few of the "
               "smallest floats that fitting them would scale them past the largest";
    const double z_scale = o.z_scale, z_offset = o.z_offset;
    double farthest_along = -std::numeric_limits<double>::infinity();  // of the corners, seen
    double flat_along = farthest_along;  // of the rectangle's corners, at height 0
    double farthest = 0.0;      // of the rectangle's corners from the origin, any way the eye lies
    double farthest_box = 0.0;  // of the box's corners, the heights as drawn
    const Range xs = about_middle(o.x_range), ys = about_middle(o.y_range);
    for (const double x : {xs.min, xs.max})
        for (const double y : {ys.min, ys.max}) {
            const double along = double(toward_eye.x) * x + double(toward_eye.y) * y;
            flat_along = std::max(flat_along, along);
            farthest = std::max(farthest, std::sqrt(x * x + y * y));
            for (const double z :
                 {(heights.lowest - z_offset) * z_scale, (heights.highest - z_offset) * z_scale}) {
                farthest_along = std::max(farthest_along, along + double(toward_eye.z) * z);
                farthest_box = std::max(farthest_box, std::sqrt(x * x + y * y + z * z));
            }
        }
    const double eye = double(o.eye_distance) * (1.0 - eye_room);
    if (farthest_along < eye) return {};
    const std::string what = "the surface reaches past the eye at distance " +
                             number(o.eye_distance) + " from the origin; ";
    // An eye beyond every corner of the box, from any side; none past largest_distance.
    const std::string eye_beyond_box =
        farthest_box <= largest_distance
            ? "--eye beyond " + short_distance(std::stod(just_beyond(farthest_box)))
            : "";
    if (flat_along < eye)  // the heights reach past: draw them lower, or fewer of them
        return what + "give " + (eye_beyond_box.empty() ? "" : eye_beyond_box + ", or ") +
               "--z-scale=fit (the default), a smaller --z-scale, or --clip=MIN:MAX";
    if (!(farthest <= largest_distance)) return what + "the ranges lie too far out for any --eye";
    // Beyond the rectangle's corners, when that clears the heights too; else the box's.
    const double past_rectangle = std::stod(just_beyond(farthest));
    const bool clears_heights = farthest_along < past_rectangle * (1.0 - eye_room);
    if (clears_heights || eye_beyond_box.empty())
        return what + "the rectangle alone does: give --eye beyond " +
               short_distance(past_rectangle);
    return what + "the rectangle alone does: give " + eye_beyond_box;
}

std::string check_output_not_data(const Options& o)
{
    if (o.data.empty() || o.output.empty()) return "";
    const std::optional<struct stat> read = regular_file(o.data, STDIN_FILENO);
    const std::optional<struct stat> written = regular_file(o.output, STDOUT_FILENO);
    if (!read || !written || read->st_dev != written->st_dev || read->st_ino != written->st_ino)
        return "";
    const auto named = [](const std::string& name, const char* stream) {
        return name == standard_stream_name ? std::string(stream) : "'" + name + "'";
    };
    return "--output: " + named(o.output, "the standard output") + " is the file --data reads (" +
           named(o.data, "the standard input") +
           "): the picture would replace its heights; write it to another file";
}

std::string check_options(const Options& o, Family drawn)
{
    if (!(o.plane_distance < o.eye_distance))
        return "--plane=" + number(o.plane_distance) +
               " is not below --eye=" + number(o.eye_distance) +
               ": the plane lies between the origin and the eye";
    // Curves of constant x run along y, those of constant y along x.
    // The curves run over the ranges about their middles.
    const NamedRange x{"--x-range", o.x_range, about_middle(o.x_range)},
        y{"--y-range", o.y_range, about_middle(o.y_range)};
    const bool constant_x = drawn == Family::constant_x;
    const NamedRange& along = constant_x ? y : x;
    const NamedRange& across = constant_x ? x : y;
    if (std::string why = check_sample_step(o.sample_step, o.given.step, along); !why.empty())
        return why;
    if (std::string why = check_curve_step(o.curve_count, o.given.curves, across); !why.empty())
        return why;
    if (std::string why = check_point_count(o, drawn, along.range); !why.empty()) return why;
    return check_output(o.output);
}
