// Writing the options back as a command line.
#include "programs/surface/command_line.h"

#include "programs/surface/option_table.h"

namespace {

bool plain_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("+-_./:=,@%^").find(c) != std::string_view::npos;
}

}  // namespace

std::string shell_quoted(std::string_view text)
{
    bool plain = !text.empty();
    for (char c : text) plain = plain && plain_character(c);
    if (plain) return std::string(text);
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

std::string redraw_command(const Options& o)
{
    // A grid's defaults follow the grid and the family the view draws: a turned view would
    // take others, so with --data they are all written out.
    const bool grid = !o.data.empty();
    std::string line = "surface";
    for (const OptionRow& r : option_rows()) {
        if (!r.is_default || (r.is_default(o) && !(grid && r.grid_default))) continue;
        std::string word = "--";
        word += r.name;
        if (r.printed) {
            word += '=';
            word += r.printed(o);
        }
        line += ' ';
        line += shell_quoted(word);
    }
    if (!grid) {
        if (o.expression.starts_with('-')) line += " --";  // not to be read as an option
        line += ' ';
        line += shell_quoted(o.expression);
    }
    return line;
}
