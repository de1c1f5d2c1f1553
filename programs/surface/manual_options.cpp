// Writes the body of surface(1)'s OPTIONS section from the option table, at build time.
#include <cctype>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "programs/surface/option_table.h"

namespace {

// `text` for roff, its minus signs as minus signs.
std::string roff(std::string_view text)
{
    std::string out;
    for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// A value's name in the manual's fonts: names to fill in (upper-case words, "FILE.png") in
// italics, '|' between choices in roman, everything typed as it stands in bold.
std::string value_in_fonts(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size();) {
        std::size_t end = i;
        std::string font;
        if (std::isupper(static_cast<unsigned char>(value[i]))) {
            while (end < value.size() && std::isupper(static_cast<unsigned char>(value[end])))
                ++end;
            if (end < value.size() && value[end] == '.')  // the ending of a file to name
                while (end < value.size() && value[end] != '|') ++end;
            font = "\\fI";
        } else if (value[i] == '|') {
            end = i + 1;
            font = "\\fR";
        } else {
            while (end < value.size() && !std::isupper(static_cast<unsigned char>(value[end])) &&
                   value[end] != '|')
                ++end;
            font = "\\fB";
        }
        out += font;
        out += roff(value.substr(i, end - i));
        i = end;
    }
    out += "\\fR";
    return out;
}

// ".B \-x", "\fB\-x\fR, \fB\-\-x\-range\fR=\fIMIN\fB:\fIMAX\fR".
std::string heading(const OptionRow& r)
{
    std::string line;
    if (r.letter) line = std::string("\\fB\\-") + r.letter + "\\fR, ";
    line += "\\fB\\-\\-";
    line += roff(r.name);
    line += "\\fR";
    if (r.value) {
        line += '=';
        line += value_in_fonts(r.value);
    }
    return line;
}

}  // namespace

int main()
{
    std::string page =
        ".\\\" Made from the option table (programs/surface/option_table.cpp) at build time.\n";
    bool joined = false;  // the previous row's paragraph is this one's
    for (const OptionRow& r : option_rows()) {
        page += joined ? ".TQ\n" : ".TP\n";
        page += heading(r);
        page += '\n';
        joined = r.manual == nullptr;
        if (r.manual) {
            page += r.manual;
            page += '\n';
        }
    }
    std::fputs(page.c_str(), stdout);
    return std::ferror(stdout) ? 1 : 0;
}
