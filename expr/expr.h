// Expressions in x and y: parsed, compiled to a flat program, evaluated a block of points at a
// time.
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
public:
    int register_count() const { return registers; }  // blocks of scratch one evaluation needs
    std::size_t size() const { return code.size(); }  // instructions

private:
    friend std::optional<Program> compile(std::string_view text, Error& error);
    friend void evaluate(const Program& p, int count, const float* x, const float* y, float* z);

    std::vector<Instruction> code;  // in order; the last one writes the result
    int registers = 0;              // registers 0 and 1 hold x and y
    int result = 0;                 // register holding the value, when not a constant
    bool constant = false;          // the whole expression folded to `value`
    double value = 0.0;             // the value when `constant`
};

// nullopt and `error` filled when the text is not an expression of x and y.
std::optional<Program> compile(std::string_view text, Error& error);

// z[i] = float(value at (double(x[i]), double(y[i]))), bit for bit what the same C++
// expression computes; any count; thread-safe on one const Program.
void evaluate(const Program& p, int count, const float* x, const float* y, float* z);

// The report of an error in `text`: "expression: MESSAGE at column N", then the text, then
// a caret under the column; three lines, each ending in a newline.
std::string error_report(std::string_view text, const Error& error);

}  // namespace expr
