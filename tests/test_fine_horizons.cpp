// The fine horizons of vector pictures with lines reaching far past the picture: what lies
// behind them shows or hides as it would behind the true line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/fine_horizons.h"

namespace {

constexpr int width = 40, height = 30;  // pixels
constexpr int sub_columns = 8;
constexpr float tolerance = 0.25f;  // pixels
constexpr int front_top = 3, front_under = 4, behind_top = 1, behind_under = 2;
constexpr float far = 1e30f;  // pixels past the picture: no step can go there one by one

// The pieces of one curve: their colours and their reach across.
struct Recorded final : PieceSink {
    struct Piece {
        int colour;
        float left, right;
    };
    std::vector<Piece> pieces;
    void piece(int colour, const std::vector<VectorPoint>& points) override
    {
        const auto [low, high] = std::minmax_element(
            points.begin(), points.end(),
            [](const VectorPoint& a, const VectorPoint& b) { return a.x < b.x; });
        pieces.push_back({colour, low->x, high->x});
    }
    // The behind curve's sides shown across x: "top+under", "top", "under" or "none".
    std::string shown_at(float x) const
    {
        bool top = false, under = false;
        for (const Piece& p : pieces) {
            if (x < p.left || x > p.right) continue;
            top = top || p.colour == behind_top;
            under = under || p.colour == behind_under;
        }
        return top && under ? "top+under" : top ? "top" : under ? "under" : "none";
    }
};

void pass(FineHorizons& horizons, const std::vector<VectorPoint>& curve, int top, int under,
          PieceSink& sink)
{
    const std::vector<int> tops(curve.size(), top), unders(curve.size(), under);
    horizons.curve(curve.size(), curve.data(), {tops.data(), unders.data()}, sink);
}

struct Case {
    const char* what;
    std::vector<VectorPoint> front;                    // passed first
    std::vector<VectorPoint> behind;                   // then this, its pieces looked at
    std::vector<std::pair<float, std::string>> shown;  // at x, the sides of it shown
};

const std::vector<Case> cases = {
    {"a line from far above to far below hides what lies behind it in its columns",
     {{20.0f, -far}, {20.5f, far}},
     {{0.0f, 15.0f}, {40.0f, 15.0f}},
     {{5.0f, "top+under"}, {20.25f, "none"}, {35.0f, "top+under"}}},
    {"a slanting line wholly far above the picture leaves only the underside behind it",
     {{5.0f, -far}, {35.0f, -far / 8.0f}},
     {{0.0f, 15.0f}, {40.0f, 15.0f}},
     {{2.0f, "top+under"}, {10.0f, "under"}, {30.0f, "under"}, {38.0f, "top+under"}}},
    {"over a spike to far below the picture and back, a line above it shows its top alone",
     {{0.0f, 10.0f}, {10.0f, 10.0f}, {10.5f, far}, {11.0f, 10.0f}, {40.0f, 10.0f}},
     {{0.0f, 20.0f}, {40.0f, 20.0f}},
     {{5.0f, "under"}, {10.25f, "top"}, {10.75f, "top"}, {30.0f, "under"}}},
    {"a level line from far left to far right hides what lies on it",
     {{-far, 12.0f}, {far, 12.0f}},
     {{0.0f, 12.0f}, {40.0f, 12.0f}},
     {{1.0f, "none"}, {20.0f, "none"}, {39.0f, "none"}}},
};

TEST(FineHorizons, LinesFarPastThePictureActAsTheTrueLines)
{
    for (const Case& c : cases) {
        FineHorizons horizons(width, height, sub_columns, tolerance);
        Recorded front, behind;
        pass(horizons, c.front, front_top, front_under, front);
        pass(horizons, c.behind, behind_top, behind_under, behind);
        for (const auto& [x, want] : c.shown)
            EXPECT_EQ(behind.shown_at(x), want) << c.what << "\n  the line behind at x = " << x;
    }
}

}  // namespace
