// Expressions in x and y: compiled to a flat program, evaluated a block of points at a time.
//
// The language: numbers (2, 0.5, .5, 1e-3), x, y, pi, e; + - * / and ^; unary minus and plus;
// parentheses; sin cos tan asin acos atan sinh cosh tanh exp log (natural) log10 sqrt abs
// floor ceil of one argument, atan2(a, b) min(a, b) max(a, b) of two. ^ groups right to left
// and binds tighter than unary minus: -x^2 is -(x^2), 2^3^2 is 2^9. Spaces, tabs and line
// breaks may stand between any two tokens.
//
// The value is the one the same C++ computes on doubles, operations left to right as
// written: a^n with n a number as written (2, 2.0, (3); not 1+1 or -2) whose value is a
// whole number from 2 to 16 is a*a*...*a, any other power std::pow; abs is std::fabs; min
// and max are std::min and std::max (the first argument when equal) except that a NaN in
// either argument gives NaN. Parts made only of constants are computed once, the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace expr {

struct Error {
    int column = 0;       // 1-based column of the fault in the text (characters, not bytes)
    std::string message;  // e.g. "unexpected ')'", "unknown name 'z'"
};

// One step of a compiled program: dst = op(a, b) on a block of points; an operand is a
// register (a block of doubles) or a constant.
struct Instruction {
    std::uint8_t op = 0;        // what is computed (expr.cpp's Op)
    std::uint8_t operands = 0;  // which of a and b are constants (expr.cpp's Operands)
    int dst = 0;                // register written
    int a = 0, b = 0;           // registers read, when not constants
    int count = 0;              // the whole exponent of a repeated product a*a*...*a
    double ca = 0.0, cb = 0.0;  // the constants, when a or b is one
};

// A compiled expression; copyable and movable, immutable once made.
class Program {
private:
    friend std::optional<Program> compile(std::string_view text, Error& error);
    friend void evaluate(const Program& p, int count, const float* x, const float* y, float* z);

    std::vector<Instruction> code;  // run in order over each block of points
    int registers = 0;              // registers 0 and 1 hold x and y
    int result = 0;                 // register holding the value, when not a constant
    bool constant = false;          // the whole expression folded to `value`
    double value = 0.0;             // the value when `constant`
};

// nullopt and `error` filled when the text is not an expression of x and y.
std::optional<Program> compile(std::string_view text, Error& error);

// z[i] = float(value at (double(x[i]), double(y[i]))), bit for bit what the same C++
// expression computes; any count; thread-safe on one const Program. Raises the floating-point
// exceptions that C++ would (log(0) divides by zero): call it with traps off.
void evaluate(const Program& p, int count, const float* x, const float* y, float* z);

constexpr int report_window = 72;  // characters of the text an error report shows at most

// The report of an error in `text`: "expression: MESSAGE at column N", then the text (a
// window of report_window characters round the column, "..." where cut, when it is longer),
// then a caret under the column; three lines, each ending in a newline.
std::string error_report(std::string_view text, const Error& error);

}  // namespace expr
