// Filled cells' pixels: each pixel centre in exactly one cell, none left between cells that
// share an edge, nothing behind the rows covered, and a cell with a corner missing its
// triangle; and a cell's light.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "render/filled.h"

namespace {

constexpr int rows = 40, columns = 40;  // of the strip of columns filled
const float none = std::numeric_limits<float>::quiet_NaN();

using Painted = std::map<std::pair<int, int>, int>;  // (column, row) -> times painted

// Fills the strips between each curve and the next, in order, and counts every pixel painted.
Painted fill(const std::vector<std::vector<VectorPoint>>& curves)
{
    FillHorizons h;
    h.reset(0, columns - 1, rows);
    Painted painted;
    for (std::size_t c = 1; c < curves.size(); ++c) {
        for (std::size_t p = 0; p + 1 < curves[c].size(); ++p) {
            const auto show = [&](int column, int first, int last) {
                for (int r = first; r <= last; ++r) ++painted[{column, r}];
            };
            h.cell(curves[c - 1].data(), curves[c].data(), p, show);
        }
        h.end_strip();
    }
    return painted;
}

// Whether (x, y) lies inside the polygon (even-odd rule).
bool inside(const std::vector<VectorPoint>& polygon, double x, double y)
{
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const VectorPoint a = polygon[i], b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
}

// The pixels whose centres lie inside the polygon.
std::vector<std::pair<int, int>> centres_inside(const std::vector<VectorPoint>& polygon)
{
    std::vector<std::pair<int, int>> pixels;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            if (inside(polygon, c + 0.5, r + 0.5)) pixels.emplace_back(c, r);
    return pixels;
}

std::string described(const std::vector<std::vector<VectorPoint>>& curves)
{
    std::ostringstream out;
    for (const auto& curve : curves) {
        out << "[";
        for (const VectorPoint& p : curve) out << " (" << p.x << ", " << p.y << ")";
        out << " ]";
    }
    return out.str();
}

}  // namespace

// One strip of cells, uneven and not aligned to the pixels: every pixel whose centre lies in
// the strip painted once, nothing else; with a corner missing, its cell's other three
// corners' triangle; with two, nothing of that cell.
TEST(FillHorizons, CellsPaintTheCentresTheyHoldOnce)
{
    struct Case {
        const char* name;
        std::vector<std::vector<VectorPoint>> curves;
        std::vector<VectorPoint> outline;  // of what must be painted
    };
    const std::vector<VectorPoint> near{
        {2.3f, 30.2f}, {11.7f, 33.9f}, {20.1f, 29.4f}, {33.6f, 31.1f}};
    const std::vector<VectorPoint> far{
        {3.1f, 12.6f}, {12.4f, 8.3f}, {19.6f, 14.8f}, {31.9f, 10.2f}};
    std::vector<VectorPoint> far_missing = far;
    far_missing[2].x = none;  // the middle cells lose a corner each
    std::vector<VectorPoint> near_missing = near;
    near_missing[2].x = none;
    const Case cases[] = {
        {"three cells",
         {near, far},
         {near[0], near[1], near[2], near[3], far[3], far[2], far[1], far[0]}},
        {"a far corner missing: two triangles",
         {near, far_missing},
         {near[0], near[1], near[2], near[3], far[3], near[2], far[1], far[0]}},
        {"a corner of each side missing: both cells beside them gone",
         {near_missing, far_missing},
         {near[0], near[1], far[1], far[0]}},
    };
    for (const Case& c : cases) {
        Painted painted = fill(c.curves);
        int twice = 0, missing = 0;
        for (const auto& at : centres_inside(c.outline)) {
            const auto found = painted.find(at);
            if (found == painted.end()) {
                ++missing;
                continue;
            }
            twice += found->second > 1;
            painted.erase(found);
        }
        EXPECT_EQ(missing, 0) << c.name << " " << described(c.curves) << ": centres left unpainted";
        EXPECT_EQ(twice, 0) << c.name << ": pixels painted twice";
        EXPECT_TRUE(painted.empty())
            << c.name << ": " << painted.size()
            << " pixels painted outside the cells, the first at (" << painted.begin()->first.first
            << ", " << painted.begin()->first.second << ")";
    }
}

// A strip behind the one before it, overlapping it on the screen: only what shows beyond the
// rows the first covered is painted, above it and below it.
TEST(FillHorizons, AStripBehindShowsOnlyBeyondTheRowsCovered)
{
    const std::vector<VectorPoint> first{{0.0f, 20.0f}, {40.0f, 20.0f}};
    const std::vector<VectorPoint> second{{0.0f, 10.0f}, {40.0f, 10.0f}};
    const std::vector<VectorPoint> third{{0.0f, 5.0f}, {40.0f, 35.0f}};  // across both
    const Painted painted = fill({first, second, third});
    for (int c = 0; c < columns; ++c) {
        const double edge = 5.0 + 30.0 * (c + 0.5) / 40.0;  // the third curve's row there
        for (int r = 0; r < rows; ++r) {
            const double y = r + 0.5;
            const bool covered = y >= 10.0 && y < 20.0;
            const bool third_strip = (y >= edge && y < 10.0) || (y >= 20.0 && y < edge);
            const auto found = painted.find({c, r});
            const int times = found == painted.end() ? 0 : found->second;
            EXPECT_EQ(times, covered || third_strip ? 1 : 0) << "pixel (" << c << ", " << r << ")";
        }
    }
}

// The light: a cell facing the light squarely is lit whole, one facing away from it ambient
// alone, one seen from below lit on its underside, unshaded ones whole; the side seen is the
// one facing the eye.
TEST(FillHorizons, ACellIsLitByItsNormalAgainstTheLight)
{
    const CellCorners flat{{0, 0, 1, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}};
    const CellCorners tilted{{0, 0, 1, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};  // rising along x
    const Vec3 above{0.5f, 0.5f, 100.0f}, below{0.5f, 0.5f, -100.0f};
    const Vec3 up{0, 0, 1}, down{0, 0, -1}, from_x{1, 0, 0};
    struct Case {
        const char* name;
        CellCorners cell;
        Vec3 eye, light;
        bool shaded;
        bool top;
        double intensity;
    };
    const double half = ambient_light + diffuse_light / std::sqrt(2.0);
    const Case cases[] = {
        {"flat, light straight above", flat, above, up, true, true, 1.0},
        {"flat, light straight below", flat, above, down, true, true, ambient_light},
        {"flat, seen from below, light below", flat, below, down, true, false, 1.0},
        {"tilted 45 degrees, light above", tilted, above, up, true, true, half},
        {"tilted, light from +x: behind its slope", tilted, above, from_x, true, true,
         ambient_light},
        {"unshaded", tilted, above, from_x, false, true, 1.0},
    };
    for (const Case& c : cases) {
        const CellLight lit = light_cell(c.cell, c.eye, c.light, c.shaded);
        EXPECT_EQ(lit.top, c.top) << c.name;
        EXPECT_NEAR(lit.intensity, c.intensity, 1e-12) << c.name;
    }
}
