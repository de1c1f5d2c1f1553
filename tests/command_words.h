// surface's command line for the tests and the fuzz targets: words read as main reads them,
// a printed line split as a POSIX shell splits it, and two readings compared.
#pragma once
#include <string>
#include <vector>

#include "programs/surface/command_line.h"
#include "programs/surface/options.h"

inline ParsedCommandLine parse_words(std::vector<std::string> words)
{
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return parse_command_line(int(words.size()), argv.data());
}

// Blanks apart, single quotes kept together, a backslash taking the next character.
inline std::vector<std::string> shell_words(const std::string& line)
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

// Every setting the same but which of them were given: a printed line gives them all.
inline bool same_settings(Options a, Options b)
{
    a.given = b.given = {};
    return a == b;
}
