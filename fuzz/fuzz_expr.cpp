// Fuzz target: any text as an expression, compiled and, when it compiles, evaluated.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "expr/expr.h"

namespace {
constexpr int points = 8;  // evaluated at once, at coordinates of every sign and size
constexpr float xs[points] = {0.0f, 1.0f, -2.5f, 1e-30f, -1e30f, 3.0e38f, 0.5f, -0.0f};
constexpr float ys[points] = {0.0f, -1.0f, 7.25f, 1e30f, 1e-38f, -3.0e38f, 2.0f, 100.0f};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    expr::Error error;
    const std::optional<expr::Program> program = expr::compile(text, error);
    if (!program) {
        const std::string report = expr::error_report(text, error);
        if (report.empty() || error.column < 1) __builtin_trap();  // every fault is shown
        return 0;
    }
    float z[points];
    expr::evaluate(*program, points, xs, ys, z);
    return 0;
}
