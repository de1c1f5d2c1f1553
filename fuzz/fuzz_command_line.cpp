// Fuzz target: any words (split at NUL bytes) as surface's command line; what it accepts,
// redraw_command writes out and the shell's words of that read back to the same options.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "programs/surface/command_line.h"
#include "programs/surface/options.h"
#include "tests/command_words.h"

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
    const ParsedCommandLine first = parse_words(words);
    if (first.request == Request::fault && first.message.empty()) __builtin_trap();
    if (first.request != Request::draw || !first.options.output.empty()) return 0;
    const std::string line = redraw_command(first.options);
    const ParsedCommandLine again = parse_words(shell_words(line));
    if (again.request != Request::draw || !same_settings(again.options, first.options))
        __builtin_trap();
    return 0;
}
