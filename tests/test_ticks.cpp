// Axis ticks: nice steps inside the range, four to eight of them, numbers distinct and short.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "programs/surface/ticks.h"

namespace {

struct TickCase {
    double min, max;
    std::size_t longest_label;  // characters the widest number may take
};

// The words, each after a space.
std::string spaced(const std::vector<std::string>& words)
{
    std::string s;
    for (const std::string& w : words) {
        s += ' ';
        s += w;
    }
    return s;
}

std::string shown(const Ticks& t)
{
    return "step " + std::to_string(t.step) + ":" + spaced(t.labels);
}

bool nice_step(double step)
{
    const double exponent = std::floor(std::log10(step) + 1e-9);
    const double mantissa = step / std::pow(10.0, exponent);
    for (const double m : {1.0, 2.0, 5.0})
        if (std::fabs(mantissa - m) < 1e-9) return true;
    return false;
}

// Every property a reader of the axis relies on, with the case and what came out.
void check_ticks(const TickCase& c)
{
    const Ticks t = nice_ticks(c.min, c.max);
    SCOPED_TRACE(testing::Message() << "range " << c.min << ":" << c.max << " gave " << shown(t));
    EXPECT_TRUE(nice_step(t.step));
    EXPECT_GE(t.values.size(), std::size_t(fewest_ticks));
    EXPECT_LE(t.values.size(), std::size_t(most_ticks));
    ASSERT_EQ(t.labels.size(), t.values.size());
    for (std::size_t i = 0; i < t.values.size(); ++i) {
        const double v = t.values[i];
        EXPECT_GE(v, c.min);
        EXPECT_LE(v, c.max);
        const double multiple = v / t.step;
        EXPECT_NEAR(multiple, std::round(multiple), 1e-6) << v << " is no multiple of the step";
        if (i > 0) {
            EXPECT_NEAR(v - t.values[i - 1], t.step, t.step * 1e-6);
        }
        EXPECT_NEAR(std::strtod(t.labels[i].c_str(), nullptr), v, t.step * 1e-3)
            << "'" << t.labels[i] << "' does not read back";
        EXPECT_LE(t.labels[i].size(), c.longest_label) << "'" << t.labels[i] << "' is long";
    }
    EXPECT_EQ(std::set<std::string>(t.labels.begin(), t.labels.end()).size(), t.labels.size());
}

TEST(Ticks, NiceStepsInsideEveryKindOfRange)
{
    const TickCase cases[] = {
        {-5.0, 5.0, 2},                         // the default square
        {0.0, 1e-6, 6},                         // a millionth wide, at 0: 2e-7 as such
        {1.0, 1.000001, 9},                     // a millionth wide, away from 0
        {0.0, 1e9, 3},                          // a billion: 2e8, not 200000000
        {-1e9, 3e8, 4},                         // negative to positive, large
        {-7.25, -3.1, 2},                       // all negative
        {double(-84.41f), double(-84.08f), 6},  // degrees of longitude, as floats hold them
        {-0.37, 2.9, 4},                        // crossing 0, uneven ends
        {0.0, 79.0, 2},                         // a grid's columns
        {0.0, 403.0, 3},                        // a 403-unit grid
        {500000.0, 530000.0, 6},                // UTM eastings in metres
        {4000000.0, 4030000.0, 7},              // UTM northings
        {0.001, 0.0013, 7},                     // small, not at 0
        {3.0, 3.5, 4},                          // narrow, whole numbers at neither end
    };
    for (const TickCase& c : cases) check_ticks(c);
}

struct LabelCase {
    std::vector<double> values;
    double step;
    std::vector<std::string> expected;
};

TEST(Ticks, NumbersAreTheShortestThatTellTheTicksApart)
{
    const LabelCase cases[] = {
        {{0.0, 0.5, 1.0, 1.5}, 0.5, {"0", "0.5", "1", "1.5"}},
        {{-0.2, 0.0, 0.2}, 0.2, {"-0.2", "0", "0.2"}},
        {{0.0, 2e8, 4e8}, 2e8, {"0", "2e8", "4e8"}},
        {{-84.4, -84.35, -84.3}, 0.05, {"-84.4", "-84.35", "-84.3"}},
        {{1.0000002, 1.0000004}, 2e-7, {"1.0000002", "1.0000004"}},
        {{0.0, 2e-7, 4e-7}, 2e-7, {"0", "2e-7", "4e-7"}},
        {{510000.0, 520000.0}, 10000.0, {"510000", "520000"}},
    };
    for (const LabelCase& c : cases) {
        const std::vector<std::string> got = tick_labels(c.values, c.step);
        std::vector<std::string> input;
        for (double v : c.values) input.push_back(std::to_string(v));
        EXPECT_EQ(got, c.expected) << "values" << spaced(input) << "\n expected"
                                   << spaced(c.expected) << "\n got" << spaced(got);
    }
}

TEST(Ticks, NoTicksForAnEmptyOrUnboundedRange)
{
    const double inf = INFINITY;
    for (const auto& [min, max] : {std::pair{1.0, 1.0}, std::pair{2.0, 1.0}, std::pair{0.0, inf}}) {
        EXPECT_TRUE(nice_ticks(min, max).values.empty()) << min << ":" << max;
    }
}

}  // namespace
