// Expressions in x and y: the parser, which emits register code as it reads, and the evaluator.
#include "expr/expr.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>

#include "expr/number_text.h"
#include "platform/escape.h"

namespace expr {
namespace {

enum class Op : std::uint8_t {
    negate,
    add,
    subtract,
    multiply,
    divide,
    power,             // std::pow
    repeated_product,  // a*a*...*a, `count` factors, left to right
    atan2,
    min,
    max,
    sin,
    cos,
    tan,
    asin,
    acos,
    atan,
    sinh,
    cosh,
    tanh,
    exp,
    log,
    log10,
    sqrt,
    abs,
    floor,
    ceil,
};

enum Operands : std::uint8_t {
    registers_only,  // a and b are registers (a function of one argument reads only a)
    a_constant,      // a is the constant ca
    b_constant,      // b is the constant cb
};

constexpr int block_points = 256;              // points per instruction dispatch
constexpr int stack_registers = 16;            // registers an evaluation keeps on the stack
constexpr int x_register = 0, y_register = 1;  // also the value numbers of x and y
constexpr int first_computed = 2;              // value number of the first instruction's result
constexpr int max_nesting = 200;               // parentheses, signs and powers inside one another
constexpr int min_repeated = 2, max_repeated = 16;  // exponents computed as a*a*...*a

struct Function {
    std::string_view name;
    Op op;
    int arguments;
};

constexpr Function functions[] = {
    {"sin", Op::sin, 1},     {"cos", Op::cos, 1},   {"tan", Op::tan, 1},
    {"asin", Op::asin, 1},   {"acos", Op::acos, 1}, {"atan", Op::atan, 1},
    {"atan2", Op::atan2, 2}, {"sinh", Op::sinh, 1}, {"cosh", Op::cosh, 1},
    {"tanh", Op::tanh, 1},   {"exp", Op::exp, 1},   {"log", Op::log, 1},
    {"log10", Op::log10, 1}, {"sqrt", Op::sqrt, 1}, {"abs", Op::abs, 1},
    {"floor", Op::floor, 1}, {"ceil", Op::ceil, 1}, {"min", Op::min, 2},
    {"max", Op::max, 2},
};

// std::min and std::max (the first argument when they are equal), except that a NaN in
// either argument gives NaN: an undefined argument makes the result undefined.
double minimum(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
    return std::min(a, b);
}

double maximum(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
    return std::max(a, b);
}

double repeated_product(double a, int factors)
{
    double product = a;
    for (int k = 1; k < factors; ++k) product = product * a;
    return product;
}

// d[i] = f(a[i], b[i]) over n points, with a or b a constant when the instruction says so.
template <class F>
void each_point(F f, const Instruction& in, double* registers, int stride, int n)
{
    double* d = registers + std::size_t(in.dst) * stride;
    const double* a = registers + std::size_t(in.a) * stride;
    const double* b = registers + std::size_t(in.b) * stride;
    const double ca = in.ca, cb = in.cb;
    switch (Operands(in.operands)) {
    case a_constant:
        for (int i = 0; i < n; ++i) d[i] = f(ca, b[i]);
        break;
    case b_constant:
        for (int i = 0; i < n; ++i) d[i] = f(a[i], cb);
        break;
    case registers_only:
        for (int i = 0; i < n; ++i) d[i] = f(a[i], b[i]);
        break;
    }
}

// One instruction over n points; register r starts at registers + r * stride.
void execute(const Instruction& in, double* registers, int stride, int n)
{
    switch (Op(in.op)) {
    case Op::negate:
        each_point([](double a, double) { return -a; }, in, registers, stride, n);
        break;
    case Op::add:
        each_point([](double a, double b) { return a + b; }, in, registers, stride, n);
        break;
    case Op::subtract:
        each_point([](double a, double b) { return a - b; }, in, registers, stride, n);
        break;
    case Op::multiply:
        each_point([](double a, double b) { return a * b; }, in, registers, stride, n);
        break;
    case Op::divide:
        each_point([](double a, double b) { return a / b; }, in, registers, stride, n);
        break;
    case Op::power:
        each_point([](double a, double b) { return std::pow(a, b); }, in, registers, stride, n);
        break;
    case Op::repeated_product: {
        const int factors = in.count;
        each_point([factors](double a, double) { return repeated_product(a, factors); }, in,
                   registers, stride, n);
        break;
    }
    case Op::atan2:
        each_point([](double a, double b) { return std::atan2(a, b); }, in, registers, stride, n);
        break;
    case Op::min: each_point(minimum, in, registers, stride, n); break;
    case Op::max: each_point(maximum, in, registers, stride, n); break;
    case Op::sin:
        each_point([](double a, double) { return std::sin(a); }, in, registers, stride, n);
        break;
    case Op::cos:
        each_point([](double a, double) { return std::cos(a); }, in, registers, stride, n);
        break;
    case Op::tan:
        each_point([](double a, double) { return std::tan(a); }, in, registers, stride, n);
        break;
    case Op::asin:
        each_point([](double a, double) { return std::asin(a); }, in, registers, stride, n);
        break;
    case Op::acos:
        each_point([](double a, double) { return std::acos(a); }, in, registers, stride, n);
        break;
    case Op::atan:
        each_point([](double a, double) { return std::atan(a); }, in, registers, stride, n);
        break;
    case Op::sinh:
        each_point([](double a, double) { return std::sinh(a); }, in, registers, stride, n);
        break;
    case Op::cosh:
        each_point([](double a, double) { return std::cosh(a); }, in, registers, stride, n);
        break;
    case Op::tanh:
        each_point([](double a, double) { return std::tanh(a); }, in, registers, stride, n);
        break;
    case Op::exp:
        each_point([](double a, double) { return std::exp(a); }, in, registers, stride, n);
        break;
    case Op::log:
        each_point([](double a, double) { return std::log(a); }, in, registers, stride, n);
        break;
    case Op::log10:
        each_point([](double a, double) { return std::log10(a); }, in, registers, stride, n);
        break;
    case Op::sqrt:
        each_point([](double a, double) { return std::sqrt(a); }, in, registers, stride, n);
        break;
    case Op::floor:
        each_point([](double a, double) { return std::floor(a); }, in, registers, stride, n);
        break;
    case Op::ceil:
        each_point([](double a, double) { return std::ceil(a); }, in, registers, stride, n);
        break;
    case Op::abs:
        each_point([](double a, double) { return std::fabs(a); }, in, registers, stride, n);
        break;
    }
}

// An operation on constants, computed by the same code as at run time, so folding it
// changes nothing.
double fold(Op op, double a, double b, int count)
{
    double registers[] = {a, b, 0.0};
    Instruction in;
    in.op = std::uint8_t(op);
    in.operands = registers_only;
    in.dst = 2;
    in.a = 0;
    in.b = 1;
    in.count = count;
    execute(in, registers, 1, 1);
    return registers[2];
}

struct Failure {
    std::size_t offset;  // byte offset of the fault in the text
    std::string message;
};

// What the parser holds for a subexpression read so far: a constant or a computed value.
struct Value {
    bool constant = false;
    double number = 0.0;   // the value, when constant
    int id = 0;            // its value number when not: x, y, or an instruction's result
    bool literal = false;  // a number as written (perhaps in parentheses), nothing folded
};

// An instruction's inputs, constants by their bits: equal keys compute equal values.
using InstructionKey =
    std::tuple<std::uint8_t, std::uint8_t, int, int, std::uint64_t, std::uint64_t, int>;

InstructionKey key_of(const Instruction& in)
{
    return {in.op,
            in.operands,
            in.a,
            in.b,
            std::bit_cast<std::uint64_t>(in.ca),
            std::bit_cast<std::uint64_t>(in.cb),
            in.count};
}

Value constant(double number)
{
    Value v;
    v.constant = true;
    v.number = number;
    return v;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_name_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

constexpr std::size_t longest_quoted = 32;  // characters of a token a message quotes at most

// A token as a message quotes it (quoted_word), at most longest_quoted characters of it.
std::string quoted(std::string_view spelling)
{
    return quoted_word(spelling, longest_quoted);
}

// Recursive descent over the grammar
//   expression = term { ("+" | "-") term }
//   term       = unary { ("*" | "/") unary }
//   unary      = ("-" | "+") unary | power
//   power      = primary [ "^" unary ]
//   primary    = number | name | name "(" expression { "," expression } ")" | "(" expression ")"
// emitting each operation once both its operands are read, so the code runs in the order
// the text is written.
class Parser {
public:
    explicit Parser(std::string_view source) : text(source) {}

    // The value of the whole text; emitted() then holds the code computing it, in value
    // numbers: instruction i writes value first_computed + i.
    Value run()
    {
        advance();
        if (token == Token::end) throw Failure{0, "empty expression"};
        const Value v = expression();
        if (token != Token::end) unexpected();
        return v;
    }

    std::vector<Instruction>& emitted() { return code; }

private:
    enum class Token { end, number, name, symbol };

    // --- reading the text

    void advance()
    {
        while (position < text.size() && is_space(text[position])) ++position;
        start = position;
        if (position == text.size()) {
            token = Token::end;
            return;
        }
        const char c = text[position];
        if (is_digit(c) || c == '.') {
            read_number();
        } else if (is_name_start(c)) {
            while (position < text.size() &&
                   (is_name_start(text[position]) || is_digit(text[position])))
                ++position;
            token = Token::name;
        } else if (std::string_view("+-*/^(),").find(c) != std::string_view::npos) {
            ++position;
            token = Token::symbol;
        } else {
            ++position;
            while (position < text.size() && continues_character(text[position])) ++position;
            token = Token::symbol;
            unexpected();
        }
    }

    // Digits with at most one point, then perhaps an exponent; "1e", "1.2.3" and "." are
    // reported whole.
    void read_number()
    {
        int digits = 0, points = 0;
        while (position < text.size() && (is_digit(text[position]) || text[position] == '.')) {
            if (text[position] == '.') ++points;
            else ++digits;
            ++position;
        }
        bool exponent_ok = true;
        if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
            ++position;
            if (position < text.size() && (text[position] == '+' || text[position] == '-'))
                ++position;
            int exponent_digits = 0;
            while (position < text.size() && is_digit(text[position])) {
                ++exponent_digits;
                ++position;
            }
            exponent_ok = exponent_digits > 0;
            while (position < text.size() && (is_digit(text[position]) || text[position] == '.')) {
                exponent_ok = false;  // "1e5.3"
                ++position;
            }
        }
        token = Token::number;
        const std::string_view written = spelling();
        if (digits == 0 || points > 1 || !exponent_ok)
            throw Failure{start, "malformed number " + quoted(written)};
        const auto [end, status] =
            ::read_number(written.data(), written.data() + written.size(), number);
        if (status == std::errc::result_out_of_range)
            throw Failure{start, "number out of range " + quoted(written)};
        if (status != std::errc() || end != written.data() + written.size())
            throw Failure{start, "malformed number " + quoted(written)};
    }

    std::string_view spelling() const { return text.substr(start, position - start); }
    bool at(char symbol) const { return token == Token::symbol && spelling()[0] == symbol; }

    [[noreturn]] void unexpected() const
    {
        if (token == Token::end) throw Failure{start, "unexpected end of expression"};
        throw Failure{start, "unexpected " + quoted(spelling())};
    }

    void expect_closing()
    {
        if (token == Token::end) throw Failure{start, "missing ')'"};
        if (!at(')')) unexpected();
        advance();
    }

    // --- the grammar

    Value expression()
    {
        Value v = term();
        while (at('+') || at('-')) {
            const Op op = at('+') ? Op::add : Op::subtract;
            advance();
            v = binary(op, v, term());
        }
        return v;
    }

    Value term()
    {
        Value v = unary();
        while (at('*') || at('/')) {
            const Op op = at('*') ? Op::multiply : Op::divide;
            advance();
            v = binary(op, v, unary());
        }
        return v;
    }

    Value unary()
    {
        if (++depth > max_nesting) throw Failure{start, "expression nested too deeply"};
        Value v;
        if (at('-')) {
            advance();
            v = apply(Op::negate, unary());
        } else if (at('+')) {
            advance();
            v = unary();
            v.literal = false;
        } else {
            v = power();
        }
        --depth;
        return v;
    }

    Value power()
    {
        const Value base = primary();
        if (!at('^')) return base;
        advance();
        const Value exponent = unary();
        const double n = exponent.number;
        if (exponent.literal && n >= min_repeated && n <= max_repeated && n == std::floor(n))
            return apply(Op::repeated_product, base, int(n));
        return binary(Op::power, base, exponent);
    }

    Value primary()
    {
        if (token == Token::number) {
            Value v = constant(number);
            v.literal = true;
            advance();
            return v;
        }
        if (at('(')) {
            advance();
            const Value v = expression();
            expect_closing();
            return v;
        }
        if (token != Token::name) unexpected();
        const std::string_view name = spelling();
        const std::size_t name_start = start;
        if (name == "x" || name == "y") {
            advance();
            Value v;
            v.id = name == "x" ? x_register : y_register;
            return v;
        }
        if (name == "pi" || name == "e") {
            advance();
            return constant(name == "pi" ? std::numbers::pi : std::numbers::e);
        }
        for (const Function& f : functions)
            if (f.name == name) return call(f, name_start);
        throw Failure{start, "unknown name " + quoted(name)};
    }

    Value call(const Function& f, std::size_t name_start)
    {
        advance();
        if (!at('(')) throw Failure{start, "expected '(' after '" + std::string(f.name) + "'"};
        advance();
        Value arguments[2];
        int count = 0;
        if (!at(')')) {
            while (true) {
                const Value argument = expression();
                if (count < 2) arguments[count] = argument;
                ++count;
                if (!at(',')) break;
                advance();
            }
        }
        expect_closing();
        if (count != f.arguments) {
            throw Failure{name_start, std::string(f.name) + " needs " +
                                          std::to_string(f.arguments) +
                                          (f.arguments == 1 ? " argument" : " arguments")};
        }
        if (f.arguments == 2) return binary(f.op, arguments[0], arguments[1]);
        return apply(f.op, arguments[0]);
    }

    // --- emitting code

    // The value of `in`: the one computed before by the same instruction, if any (its
    // operations are pure, so computing it again would give the same bits), else a new one.
    Value emit(const Instruction& in)
    {
        Value result;
        const auto [earlier, added] =
            computed.try_emplace(key_of(in), first_computed + int(code.size()));
        result.id = earlier->second;
        if (added) code.push_back(in);
        return result;
    }

    // op(a) for a function of one argument; count is repeated_product's.
    Value apply(Op op, const Value& a, int count = 0)
    {
        if (a.constant) return constant(fold(op, a.number, 0.0, count));
        Instruction in;
        in.op = std::uint8_t(op);
        in.operands = registers_only;
        in.a = in.b = a.id;
        in.count = count;
        return emit(in);
    }

    Value binary(Op op, const Value& a, const Value& b)
    {
        if (a.constant && b.constant) return constant(fold(op, a.number, b.number, 0));
        Instruction in;
        in.op = std::uint8_t(op);
        in.operands = a.constant ? a_constant : b.constant ? b_constant : registers_only;
        in.a = a.constant ? 0 : a.id;
        in.b = b.constant ? 0 : b.id;
        in.ca = a.constant ? a.number : 0.0;
        in.cb = b.constant ? b.number : 0.0;
        return emit(in);
    }

    std::string_view text;
    std::size_t position = 0;                // where reading goes on
    std::size_t start = 0;                   // where the current token starts
    Token token = Token::end;                // the current token
    double number = 0.0;                     // its value, when a number
    int depth = 0;                           // unary levels open
    std::vector<Instruction> code;           // emitted so far, in value numbers
    std::map<InstructionKey, int> computed;  // value number of each instruction emitted
};

// Gives each value a register for as long as it is needed: instruction i's operands, read at
// their last use, hand theirs on, lowest first. `code` goes from value numbers to registers;
// returns the number of registers, and `result` becomes the result's register.
int allocate_registers(std::vector<Instruction>& code, int& result)
{
    std::vector<std::size_t> last_use(first_computed + code.size(), 0);
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i].operands != a_constant) last_use[code[i].a] = i;
        if (code[i].operands != b_constant) last_use[code[i].b] = i;
    }
    last_use[result] = code.size();  // kept to the end
    std::vector<int> register_of(last_use.size());
    register_of[x_register] = x_register;
    register_of[y_register] = y_register;
    int registers = first_computed;
    std::vector<int> free;  // registers no value holds now
    for (std::size_t i = 0; i < code.size(); ++i) {
        Instruction& in = code[i];
        const int a = in.a, b = in.b;  // value numbers
        in.a = register_of[a];
        in.b = register_of[b];
        auto release = [&](int value) {
            if (value >= first_computed && last_use[value] == i) free.push_back(register_of[value]);
        };
        const bool reads_a = in.operands != a_constant, reads_b = in.operands != b_constant;
        if (reads_a) release(a);
        if (reads_b && !(reads_a && b == a)) release(b);
        int dst = registers;
        if (free.empty()) {
            ++registers;
        } else {
            const auto lowest = std::min_element(free.begin(), free.end());
            dst = *lowest;
            free.erase(lowest);
        }
        in.dst = dst;
        register_of[first_computed + i] = dst;
    }
    result = register_of[result];
    return registers;
}

// 1-based character column of a byte offset: UTF-8 continuation bytes do not count.
int column_of(std::string_view text, std::size_t offset)
{
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    return 1 + int(std::count_if(before.begin(), before.end(),
                                 [](char c) { return !continues_character(c); }));
}

}  // namespace

std::optional<Program> compile(std::string_view text, Error& error)
{
    try {
        Parser parser(text);
        const Value v = parser.run();
        Program p;
        p.code = std::move(parser.emitted());
        p.result = v.constant ? 0 : v.id;
        p.registers = allocate_registers(p.code, p.result);
        p.constant = v.constant;
        p.value = v.number;
        return p;
    } catch (const Failure& failure) {
        error.column = column_of(text, failure.offset);
        error.message = failure.message;
        return std::nullopt;
    }
}

void evaluate(const Program& p, int count, const float* x, const float* y, float* z)
{
    if (count <= 0) return;
    if (p.constant) {
        std::fill(z, z + count, float(p.value));
        return;
    }
    // Scratch of this call's own, on the stack unless the program is long; never cleared,
    // since every register is written before it is read.
    double on_stack[stack_registers * block_points];
    std::unique_ptr<double[]> on_heap;
    double* registers = on_stack;
    if (p.registers > stack_registers) {
        on_heap = std::make_unique_for_overwrite<double[]>(std::size_t(p.registers) * block_points);
        registers = on_heap.get();
    }
    double* const xs = registers + std::size_t(x_register) * block_points;
    double* const ys = registers + std::size_t(y_register) * block_points;
    const double* const result = registers + std::size_t(p.result) * block_points;
    for (int first = 0; first < count; first += block_points) {
        const int n = std::min(block_points, count - first);
        for (int i = 0; i < n; ++i) xs[i] = x[first + i];
        for (int i = 0; i < n; ++i) ys[i] = y[first + i];
        for (const Instruction& in : p.code) execute(in, registers, block_points, n);
        for (int i = 0; i < n; ++i) z[first + i] = float(result[i]);
    }
}

std::string error_report(std::string_view text, const Error& error)
{
    // The text on one line (its line breaks shown as spaces), and under it a caret line that
    // keeps the text's tabs, so the caret lands under the column. A text longer than
    // report_window characters is shown as report_window of them round the column, "..."
    // where it is cut. A character starts at every byte that continues none (and the text's
    // first byte belongs to the first).
    const auto characters = int(
        std::count_if(text.begin(), text.end(), [](char c) { return !continues_character(c); }));
    int first = 1, last = std::max(characters, 1);  // the characters shown
    if (characters > report_window) {
        first = std::clamp(error.column - report_window / 2, 1, characters - report_window + 2);
        last = std::min(characters, first + report_window - 1);
    }
    constexpr std::string_view cut = "...";
    std::string line(first > 1 ? cut : ""), caret(first > 1 ? cut.size() : 0, ' ');
    int column = 0, placed = 0;  // the character a byte belongs to; the caret's spaces
    for (const char c : text) {
        const bool starts = !continues_character(c);
        column += starts;
        if (std::max(column, 1) < first || column > last) continue;
        line += is_space(c) && c != '\t' ? ' ' : c;
        if (!starts || column >= error.column) continue;
        caret += c == '\t' ? '\t' : ' ';
        ++placed;
    }
    if (last < characters) line += cut;
    caret.append(std::size_t(std::max(0, error.column - first - placed)), ' ');
    return "expression: " + error.message + " at column " + std::to_string(error.column) + "\n" +
           line + "\n" + caret + "^\n";
}

}  // namespace expr
