// Expressions: values bit for bit those of the same C++, precedence, errors and their report.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "expr/expr.h"
#include "platform/fp_hold.h"

namespace {

// Compiles expression texts and compares the floats evaluate writes with those of the same C++,
// computed in double and rounded once at the end. Tests that need values get their program from
// compiled(), which turns a compile error into a test failure, and most take their points from the
// shared grid(). Tests of bad text call expr::compile directly and check the error it fills in,
// then the report made from it. The fixture holds floating-point traps off while a test runs, as
// the awkward points would otherwise set them off.
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Coordinates where functions misbehave: zeros of both signs, the edges of asin's and
// log's domains, tiny, huge and subnormal values, infinities and NaN.
constexpr float awkward[] = {0.0f,   -0.0f, 1.0f,   -1.0f,  0.5f, -0.5f,  2.0f,   -3.0f,
                             0.1f,   1e-3f, 7.25f,  -5.0f,  5.0f, 100.0f, -1e10f, 1e20f,
                             1e-30f, 3e38f, -3e38f, 1e-40f, inf,  -inf,   nan};

// Every pair of awkward or ordinary coordinates (steps of 0.37 across the square), x
// changing fastest; many blocks of points.
struct Grid {
    // Parallel arrays: point i is (x[i], y[i]). The 23 awkward values and the 28 steps from -5 to
    // about 4.99 make 51 values, so 51 * 51 = 2601 points.
    std::vector<float> x, y;
    Grid()
    {
        std::vector<float> values(std::begin(awkward), std::end(awkward));
        for (float v = -5.0f; v < 5.0f; v = v + 0.37f) values.push_back(v);
        for (const float b : values) {
            for (const float a : values) {
                x.push_back(a);
                y.push_back(b);
            }
        }
    }
};

// Built on the first call and kept until the program ends, so references to it stay valid. It is
// const: tests and their threads only read it.
const Grid& grid()
{
    static const Grid points;
    return points;
}

// Comparing bits tells 0 from -0, which == would take as equal. NaN is accepted whatever its sign
// and payload, since those bits may differ between two correct computations.
bool same(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

// Traps held off: these tests divide by zero and take logarithms of negatives on purpose.
class Expressions : public ::testing::Test {
    // Google Test makes a new fixture object for each test, so the hold begins before the test
    // body and ends after it.
    HeldFloatTraps held;
};

expr::Program compiled(const std::string& text)
{
    expr::Error error;
    std::optional<expr::Program> p = expr::compile(text, error);
    if (!p) {
        // FAIL and the ASSERT macros need a function returning void, so the failure is recorded
        // without stopping. The caller then gets the program "0" to go on with, and the test still
        // counts as failed.
        ADD_FAILURE() << expr::error_report(text, error);
        return *expr::compile("0", error);
    }
    return std::move(*p);
}

// The function works in double throughout; the test does the one rounding to float. A plain
// function pointer is enough because the lambdas capture nothing.
struct SameAsCpp {
    const char* text;
    double (*cpp)(double x, double y);  // the same expression in C++
};

// NaN in either argument gives NaN; otherwise std::min and std::max, first argument on a tie.
double nan_min(double a, double b)
{
    // std::min alone would depend on the order of its arguments: comparisons with NaN are false,
    // so it returns the first one, giving 1 for (1, NaN) but NaN for (NaN, 1).
    return std::isnan(a) || std::isnan(b) ? std::numeric_limits<double>::quiet_NaN()
                                          : std::min(a, b);
}

double nan_max(double a, double b)
{
    // The tie rule shows on zeros: std::max(-0.0, 0.0) returns -0.0, and same() would notice the
    // other sign.
    return std::isnan(a) || std::isnan(b) ? std::numeric_limits<double>::quiet_NaN()
                                          : std::max(a, b);
}

constexpr double pi = std::numbers::pi;

// x^n as the program must compute it for n = 2..16 (x*x*...*x, left to right) less std::pow's
// x^n, times 2^60: where the two round differently, the difference shows.
template <int n>
double product_less_pow(double x, double)
{
    // A last-bit difference between two doubles mostly vanishes when they are rounded to float, so
    // the two powers are subtracted while still in double. For a product between 1 and 2 one unit
    // is 2^-52, which the scaling turns into 2^8 = 256. The unnamed second parameter is there to
    // match the cpp pointer's type.
    double product = x;
    for (int i = 1; i < n; ++i) product = product * x;
    return (product - std::pow(x, double(n))) * std::pow(2.0, 60.0);
}

// The C++ must group and order its operations exactly as the text does, because floating-point
// sums and products are not associative: x*0.1*10 is (x*0.1)*10, not x*1. It must also call
// std::pow just where the program is expected to: written whole exponents from 2 to 16 are
// products, while 1, 17, 0.5, -2 and computed exponents go through std::pow.
const SameAsCpp same_as_cpp[] = {
    {"x", [](double x, double) { return x; }},
    {"y", [](double, double y) { return y; }},
    {"-x", [](double x, double) { return -x; }},
    {"+y", [](double, double y) { return +y; }},
    {"x + y", [](double x, double y) { return x + y; }},
    {"x - y", [](double x, double y) { return x - y; }},
    {"y * x", [](double x, double y) { return y * x; }},
    {"x / y", [](double x, double y) { return x / y; }},
    {"x*0.1*10", [](double x, double) { return x * 0.1 * 10; }},
    {"10*x*0.1", [](double x, double) { return 10 * x * 0.1; }},
    {"x - y - 1.5", [](double x, double y) { return x - y - 1.5; }},
    {"x*2 + x*3 + 2/x - 3/x", [](double x, double) { return x * 2 + x * 3 + 2 / x - 3 / x; }},
    {"x^2 - x^3 + x^4", [](double x, double) { return x * x - x * x * x + x * x * x * x; }},
    // std::pow(x, 3) and x*x*x round differently at some points; the difference, scaled, shows.
    {"(x^3 - x^2*x)*2^60 + (y^7 - y^6*y)*2^60",
     [](double x, double y) {
         // At finite coordinates both differences are exactly 0, since x^3 and x^2*x are the same
         // chain of products. A cube taken from std::pow would leave a remainder at some points.
         return (x * x * x - x * x * x) * std::pow(2.0, 60.0) +
                (y * y * y * y * y * y * y - y * y * y * y * y * y * y) * std::pow(2.0, 60.0);
     }},
    {"x / y / 3", [](double x, double y) { return x / y / 3; }},
    {"x + 1 + y", [](double x, double y) { return x + 1 + y; }},
    {"-x^2", [](double x, double) { return -(x * x); }},
    {"x^3 - y^2", [](double x, double y) { return x * x * x - y * y; }},
    // Every whole power from 2 to 16 as repeated products; x^(n+0) is no number as written.
    {"(x^2 - x^(2+0))*2^60", product_less_pow<2>},
    {"(x^4 - x^(4+0))*2^60", product_less_pow<4>},
    {"(x^5 - x^(5+0))*2^60", product_less_pow<5>},
    {"(x^6 - x^(6+0))*2^60", product_less_pow<6>},
    {"(x^8 - x^(8+0))*2^60", product_less_pow<8>},
    {"(x^9 - x^(9+0))*2^60", product_less_pow<9>},
    {"(x^10 - x^(10+0))*2^60", product_less_pow<10>},
    {"(x^11 - x^(11+0))*2^60", product_less_pow<11>},
    {"(x^12 - x^(12+0))*2^60", product_less_pow<12>},
    {"(x^13 - x^(13+0))*2^60", product_less_pow<13>},
    {"(x^14 - x^(14+0))*2^60", product_less_pow<14>},
    {"(x^15 - x^(15+0))*2^60", product_less_pow<15>},
    {"(x^16.0 - x^(16+0))*2^60", product_less_pow<16>},
    {"x^16", [](double x,
                double) { return x * x * x * x * x * x * x * x * x * x * x * x * x * x * x * x; }},
    {"x^17", [](double x, double) { return std::pow(x, 17.0); }},
    {"x^2.0 + y^(3)", [](double x, double y) { return x * x + y * y * y; }},
    {"x^1", [](double x, double) { return std::pow(x, 1.0); }},
    {"x^0.5", [](double x, double) { return std::pow(x, 0.5); }},
    {"x^-2", [](double x, double) { return std::pow(x, -2.0); }},
    {"x^y", [](double x, double y) { return std::pow(x, y); }},
    {"2^x^2", [](double x, double) { return std::pow(2.0, x * x); }},
    {"(x + y)^2", [](double x, double y) { return (x + y) * (x + y); }},
    {"2*pi*x", [](double x, double) { return 2 * pi * x; }},
    {"e^y", [](double, double y) { return std::pow(std::numbers::e, y); }},
    {"1e-3*x + .5 - 2.5E+1", [](double x, double) { return 1e-3 * x + .5 - 2.5E+1; }},
    {"sin(x)", [](double x, double) { return std::sin(x); }},
    {"cos(x)", [](double x, double) { return std::cos(x); }},
    {"tan(y)", [](double, double y) { return std::tan(y); }},
    {"asin(x)", [](double x, double) { return std::asin(x); }},
    {"acos(x)", [](double x, double) { return std::acos(x); }},
    {"atan(y)", [](double, double y) { return std::atan(y); }},
    {"atan2(y, x)", [](double x, double y) { return std::atan2(y, x); }},
    {"sinh(x)", [](double x, double) { return std::sinh(x); }},
    {"cosh(x)", [](double x, double) { return std::cosh(x); }},
    {"tanh(x)", [](double x, double) { return std::tanh(x); }},
    {"exp(x)", [](double x, double) { return std::exp(x); }},
    {"log(x)", [](double x, double) { return std::log(x); }},
    {"log10(y)", [](double, double y) { return std::log10(y); }},
    {"sqrt(x)", [](double x, double) { return std::sqrt(x); }},
    {"abs(x)", [](double x, double) { return std::fabs(x); }},
    {"floor(x) + ceil(y)", [](double x, double y) { return std::floor(x) + std::ceil(y); }},
    {"min(x, y)", [](double x, double y) { return nan_min(x, y); }},
    {"max(x, y)", [](double x, double y) { return nan_max(x, y); }},
    {"max(log(x), -1)", [](double x, double) { return nan_max(std::log(x), -1); }},
    {"min(y, min(x, 1))", [](double x, double y) { return nan_min(y, nan_min(x, 1)); }},
    {"1/(x*y)", [](double x, double y) { return 1 / (x * y); }},
    {"log(x)*sqrt(y)", [](double x, double y) { return std::log(x) * std::sqrt(y); }},
    {"sin(x)*sin(x) + sin(x)",
     [](double x, double) { return std::sin(x) * std::sin(x) + std::sin(x); }},
    {"sqrt(abs(x)) - floor(y/2)*ceil(x)",
     [](double x, double y) { return std::sqrt(std::fabs(x)) - std::floor(y / 2) * std::ceil(x); }},
    {" \t x*  y\n", [](double x, double y) { return x * y; }},
    {"2*3 + 1", [](double, double) { return 2 * 3 + 1.0; }},
    {"sqrt(2)*x", [](double x, double) { return std::sqrt(2.0) * x; }},
    {"8*sin(x*y*y - y*x*x)/(x*x + 1 + y*y)",
     [](double x, double y) { return 8 * std::sin(x * y * y - y * x * x) / (x * x + 1 + y * y); }},
    {"3*sin(x)*sin(y)/(sin(x)*sin(y) + 2)",
     [](double x, double y) {
         // The numerator is (3*sin(x))*sin(y), so it does not contain the denominator's
         // sin(x)*sin(y). Reusing that product in both places could change the last bits.
         return 3 * std::sin(x) * std::sin(y) / (std::sin(x) * std::sin(y) + 2);
     }},
};

TEST_F(Expressions, EqualTheSameCppBitForBit)
{
    const Grid& g = grid();
    const int n = int(g.x.size());
    std::vector<float> z(n);
    for (const SameAsCpp& c : same_as_cpp) {
        const expr::Program p = compiled(c.text);
        expr::evaluate(p, n, g.x.data(), g.y.data(), z.data());
        int wrong = 0;
        for (int i = 0; i < n; ++i) {
            // Widening comes first and narrowing last. For 1/(x*y) at (1e20, 1e20), double gives
            // 1e40 and then 1e-40, a nonzero subnormal float; float arithmetic would overflow to
            // infinity and give 0.
            const float expected = float(c.cpp(double(g.x[i]), double(g.y[i])));
            // The counter moves only on a mismatch, and the first three per expression are
            // reported, so one broken operation does not print thousands of lines.
            if (!same(z[i], expected) && ++wrong <= 3) {
                ADD_FAILURE() << "'" << c.text << "' at (" << g.x[i] << ", " << g.y[i]
                              << "): expected " << expected << ", got " << z[i];
            }
        }
    }
}

// Powers group from the right: 2^3^2 is 2^9 = 512, where (2^3)^2 would be 64. Division groups from
// the left: x / y / 2 is 1.5 / 2 = 0.75, where x / (y / 2) would be 3. In x + 1e16 - 1e16, 3 lies
// halfway between the multiples 2 and 4 and the tie goes to the even significand, giving 4;
// cancelling the constants first would give 3.
struct Precedence {
    const char* text;
    float expected;  // at x = 3, y = 2
};

// Each case's value differs from the one a wrong grouping would give.
const Precedence precedence[] = {
    {"-x^2", -9.0f},
    {"(-x)^2", 9.0f},
    {"2^3^2", 512.0f},
    {"x^y^2", 81.0f},
    {"-2^-1", -0.5f},
    {"x - y - 1", 0.0f},
    {"x / y / 2", 0.75f},
    {"x - y*2", -1.0f},
    {"x*y^2", 12.0f},
    {"x^2*y", 18.0f},
    {"--x", 3.0f},
    {"-x + y", -1.0f},
    {"x/y*2", 3.0f},
    {"(x - y)*2", 2.0f},
    {"2^-y", 0.25f},
    {"-x*-y", 6.0f},
    // Constants are not gathered: x*0.1 rounds up by one unit, 2^-51, that x*(0.1*10) lacks;
    // x + 1e16 rounds to a multiple of 2.
    {"(x*0.1*10 - x)*2^51", 1.0f},
    {"x + 1e16 - 1e16", 4.0f},
};

// One point is enough, so evaluate gets a count of 1 and the addresses of single floats. The
// expected values are exact in float, which lets EXPECT_EQ compare them without a tolerance.
TEST_F(Expressions, GroupAsCalculatorsDo)
{
    const float x = 3.0f, y = 2.0f;
    for (const Precedence& c : precedence) {
        float z = 0.0f;
        expr::evaluate(compiled(c.text), 1, &x, &y, &z);
        EXPECT_EQ(z, c.expected) << "'" << c.text << "'";
    }
}

// The whole grid is evaluated in one call as the reference, and shorter runs must then repeat it
// bit for bit. A point's result may depend neither on how many points share its call nor on its
// place among them.
TEST_F(Expressions, AnyCountAndAnyBlockGiveTheSamePoints)
{
    const Grid& g = grid();
    const expr::Program p = compiled("sin(x)/y + x^2");
    const int n = int(g.x.size());
    std::vector<float> whole(n);
    expr::evaluate(p, n, g.x.data(), g.y.data(), whole.data());
    // A count of 0 must write nothing, and 255, 256 and 257 lie on both sides of a power of two.
    // Starting at 3 moves the same points to other positions in the call.
    for (const int count : {0, 1, 255, 256, 257}) {
        for (const int first : {0, 3}) {
            // The extra last element is a guard: it must still hold -7 after the call, or evaluate
            // wrote beyond its count. With a count of 0 it is the only element.
            std::vector<float> part(count + 1, -7.0f);
            expr::evaluate(p, count, &g.x[first], &g.y[first], part.data());
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(same(part[i], whole[first + i])) << count << " from " << first;
            EXPECT_EQ(part[count], -7.0f) << "wrote past " << count << " points";
        }
    }
}

TEST_F(Expressions, LongProgramsKeepManyValuesAtOnce)
{
    // x*1+(x*2+(...+(x*40+y))): each product waits for everything to its right.
    constexpr int depth = 40;
    // With a depth of 2 the text would be x*1+(x*2+(y)). Forty open brackets are well within what
    // compile accepts; bad_texts has nesting refused only at column 201.
    std::string text;
    for (int k = 1; k <= depth; ++k) text.append("x*").append(std::to_string(k)).append("+(");
    text.append("y").append(std::string(depth, ')'));
    const Grid& g = grid();
    const int n = int(g.x.size());
    std::vector<float> z(n);
    expr::evaluate(compiled(text), n, g.x.data(), g.y.data(), z.data());
    for (int i = 0; i < n; ++i) {
        const double x = g.x[i];
        double sum = g.y[i];
        // The innermost bracket is x*40 + y, so the sum is built from k = 40 down to 1. Counting
        // upwards would add the terms in another order and round differently.
        for (int k = depth; k >= 1; --k) sum = x * k + sum;
        ASSERT_TRUE(same(z[i], float(sum))) << "at (" << g.x[i] << ", " << g.y[i] << ")";
    }
}

// The program and the points are shared and only read, while each thread writes its own row of
// results. A difference from the run made alone would therefore point to state that evaluate
// changes and the threads share.
TEST_F(Expressions, OneProgramServesSeveralThreadsAtOnce)
{
    const Grid& g = grid();
    const expr::Program p = compiled("8*sin(x*y*y - y*x*x)/(x*x + 1 + y*y) + sqrt(x)");
    const int n = int(g.x.size());
    std::vector<float> alone(n);
    expr::evaluate(p, n, g.x.data(), g.y.data(), alone.data());
    constexpr int thread_count = 4;
    std::vector<std::vector<float>> results(thread_count, std::vector<float>(n));
    std::vector<std::thread> threads;
    threads.reserve(thread_count);
    for (int t = 0; t < thread_count; ++t) {
        // t is captured by value because the loop changes it while threads are starting. The rest
        // is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            // The floating-point environment belongs to a thread, so the fixture's hold on the
            // main thread is not relied on here.
            const HeldFloatTraps thread_traps_held;
            // Repeating the work makes it likely that the threads really overlap.
            for (int round = 0; round < 50; ++round)
                expr::evaluate(p, n, g.x.data(), g.y.data(), results[t].data());
        });
    }
    // Joining comes before the assertions: the results are complete by then, and a failed ASSERT
    // returns at once, which with unjoined threads would end the whole program.
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < thread_count; ++t)
        for (int i = 0; i < n; ++i) ASSERT_TRUE(same(results[t][i], alone[i])) << t << ", " << i;
}

struct BadText {
    std::string text;
    // Columns count from 1. Something missing is reported just after the text: "x +" has three
    // characters, so column 4. A wrong number of arguments points at the function's name, as in "1
    // + atan2(x)" at column 5, and a malformed number at its first character.
    int column;
    const char* message;
};

// Text of blanks alone counts as empty and is reported at column 1. A character of two bytes is
// quoted whole, not cut to its first byte. Opening brackets and leading minus signs both count as
// nesting: of 300, the 201st is refused.
const BadText bad_texts[] = {
    {"sin(x))", 7, "unexpected ')'"},
    {"x*(y+1))*2", 8, "unexpected ')'"},
    {"()", 2, "unexpected ')'"},
    {", x", 1, "unexpected ','"},
    {"x y", 3, "unexpected 'y'"},
    {"2x", 2, "unexpected 'x'"},
    {"x ** 2", 4, "unexpected '*'"},
    {"x # 1", 3, "unexpected '#'"},
    {"x\xc2\xb7y", 2, "unexpected '\xc2\xb7'"},
    {"x +", 4, "unexpected end of expression"},
    {"min(x,)", 7, "unexpected ')'"},
    {"z", 1, "unknown name 'z'"},
    {"x + t", 5, "unknown name 't'"},
    {"X", 1, "unknown name 'X'"},
    {"sinx", 1, "unknown name 'sinx'"},
    {"2*sin x", 7, "expected '(' after 'sin'"},
    {"sqrt", 5, "expected '(' after 'sqrt'"},
    {"x(2)", 2, "unexpected '('"},
    {"sin(x, y)", 1, "sin needs 1 argument"},
    {"1 + atan2(x)", 5, "atan2 needs 2 arguments"},
    {"min()", 1, "min needs 2 arguments"},
    {"max(x, y, 1)", 1, "max needs 2 arguments"},
    {"(x + 1", 7, "missing ')'"},
    {"sin(x", 6, "missing ')'"},
    {"", 1, "empty expression"},
    {" \t ", 1, "empty expression"},
    {"1e", 1, "malformed number '1e'"},
    {"x + 1e+", 5, "malformed number '1e+'"},
    {"1.2.3", 1, "malformed number '1.2.3'"},
    {"1e5.3", 1, "malformed number '1e5.3'"},
    {"x*.", 3, "malformed number '.'"},
    {"1e999", 1, "number out of range '1e999'"},
    {std::string(300, '(') + "x" + std::string(300, ')'), 201, "expression nested too deeply"},
    {std::string(300, '-') + "x", 201, "expression nested too deeply"},
};

TEST_F(Expressions, BadTextIsReportedWithItsColumn)
{
    for (const BadText& c : bad_texts) {
        // A fresh error for each text, so that a message left from the row before cannot pass for
        // this one's.
        expr::Error error;
        EXPECT_FALSE(expr::compile(c.text, error).has_value()) << "'" << c.text << "'";
        EXPECT_EQ(error.column, c.column) << "'" << c.text << "'";
        EXPECT_EQ(error.message, c.message) << "'" << c.text << "'";
    }
}

TEST_F(Expressions, ReportPutsACaretUnderTheColumn)
{
    // A report is three lines: the message, the text and the caret. For column 7 the caret follows
    // six spaces. A tab before the column is repeated in the caret's line, so the two line up at
    // whatever tab width, and a line break in the text is shown as a space to keep it on one line.
    const struct {
        std::string text;
        // With column 64 in the middle of a long text, 36 characters are kept before it and 35
        // after, 72 in all. The caret's line starts with three more spaces for the leading "...".
        // Past the end of a text, the column itself takes one of the 72 places, leaving 71
        // characters. A two-byte character counts as one.
        std::string report;
    } cases[] = {
        {"sin(x))", "expression: unexpected ')' at column 7\nsin(x))\n      ^\n"},
        {"\tx + z", "expression: unknown name 'z' at column 6\n\tx + z\n\t    ^\n"},
        {"(x", "expression: missing ')' at column 3\n(x\n  ^\n"},
        {"x +\n\xcf\x80", "expression: unexpected '\xcf\x80' at column 5\nx + \xcf\x80\n    ^\n"},
        // Longer than the window: 72 characters round the column, "..." where cut, the
        // caret under the column still; a quoted token cut after 32 characters.
        {"x)" + std::string(100, '+'),
         "expression: unexpected ')' at column 2\nx)" + std::string(70, '+') + "...\n ^\n"},
        {"x*" + std::string(100, '(') + "-",
         "expression: unexpected end of expression at column 104\n..." + std::string(70, '(') +
             "-\n" + std::string(3 + 71, ' ') + "^\n"},
        {std::string(60, ' ') + "x+\t)" + std::string(40, ' '),
         "expression: unexpected ')' at column 64\n..." + std::string(33, ' ') + "x+\t)" +
             std::string(35, ' ') + "...\n" + std::string(3 + 33 + 2, ' ') + "\t^\n"},
        {"x + \xcf\x80" + std::string(100, 'a'),
         "expression: unexpected '\xcf\x80' at column 5\nx + \xcf\x80" + std::string(67, 'a') +
             "...\n    ^\n"},
        {"1 + " + std::string(100, 'q') + " + 2",
         "expression: unknown name '" + std::string(32, 'q') + "...' at column 5\n1 + " +
             std::string(68, 'q') + "...\n    ^\n"},
    };
    for (const auto& c : cases) {
        expr::Error error;
        // The report is made from the error that a failed compile fills in, so a text that
        // compiles ends the test here.
        ASSERT_FALSE(expr::compile(c.text, error).has_value()) << c.text;
        EXPECT_EQ(expr::error_report(c.text, error), c.report) << c.text;
    }
}

}  // namespace
