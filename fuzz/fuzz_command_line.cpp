// Fuzz target: any words (split at NUL bytes) as surface's command line; what it accepts,
// redraw_command writes out and the shell's words of that read back to the same options.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "programs/surface/command_line.h"
#include "programs/surface/options.h"

namespace {

ParsedCommandLine parse(std::vector<std::string> words)
{
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return parse_command_line(int(words.size()), argv.data());
}

// The words a POSIX shell makes of a line redraw_command writes: blanks apart, single
// quotes kept together, a backslash taking the next character.
std::vector<std::string> shell_words(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\'') quoted = false;
            else word += c;
        } else if (c == '\'') {
            quoted = in_word = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            in_word = true;
        } else if (c == ' ') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

bool same_bits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same(const Options& a, const Options& b)
{
    return a.expression == b.expression && a.data == b.data &&
           a.z_range.has_value() == b.z_range.has_value() &&
           (!a.z_range || (same_bits(a.z_range->min, b.z_range->min) &&
                           same_bits(a.z_range->max, b.z_range->max))) &&
           same_bits(a.x_range.min, b.x_range.min) && same_bits(a.x_range.max, b.x_range.max) &&
           same_bits(a.y_range.min, b.y_range.min) && same_bits(a.y_range.max, b.y_range.max) &&
           same_bits(a.view.x, b.view.x) && same_bits(a.view.y, b.view.y) &&
           same_bits(a.view.z, b.view.z) && same_bits(a.eye_distance, b.eye_distance) &&
           same_bits(a.plane_distance, b.plane_distance) &&
           same_bits(a.curve_count, b.curve_count) && same_bits(a.sample_step, b.sample_step) &&
           a.scale.has_value() == b.scale.has_value() &&
           (!a.scale || same_bits(*a.scale, *b.scale)) && same_bits(a.z_scale, b.z_scale) &&
           a.top_colour == b.top_colour && a.under_colour == b.under_colour && a.axes == b.axes &&
           a.width == b.width && a.height == b.height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t most_words = 64;
    std::vector<std::string> words{"surface"};
    std::string word;
    for (std::size_t i = 0; i < size && words.size() < most_words; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    words.push_back(word);
    const ParsedCommandLine first = parse(words);
    if (first.request == Request::fault && first.message.empty()) __builtin_trap();
    if (first.request != Request::draw || !first.options.output.empty()) return 0;
    const std::string line = redraw_command(first.options);
    const ParsedCommandLine again = parse(shell_words(line));
    if (again.request != Request::draw || !same(again.options, first.options)) __builtin_trap();
    return 0;
}
