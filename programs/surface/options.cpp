// Reading surface's command line with getopt_long, each value checked as it is read.
#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "expr/expr.h"
#include "programs/surface/colours.h"
#include "programs/surface/option_table.h"
#include "programs/surface/option_values.h"
#include "programs/surface/writers.h"

namespace {

// Options without a short letter get codes above any character: this plus their row.
constexpr int long_only_code = 256;

int code_of(std::size_t row)
{
    const OptionRow& r = option_rows()[row];
    return r.letter != 0 ? r.letter : long_only_code + int(row);
}

// The row of an option's code; nullptr for none.
const OptionRow* row_of(int code)
{
    const std::span<const OptionRow> rows = option_rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (code_of(i) == code) return &rows[i];
    return nullptr;
}

// getopt_long's table, made from the rows, ending in the zero row.
std::vector<option> long_options()
{
    std::vector<option> table;
    const std::span<const OptionRow> rows = option_rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        table.push_back(
            {rows[i].name, rows[i].value ? required_argument : no_argument, nullptr, code_of(i)});
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

// The short letters, a ':' after those that take a value; a leading ':' so that a missing
// value is told apart from an unknown option.
std::string short_options()
{
    std::string letters = ":";
    for (const OptionRow& r : option_rows()) {
        if (r.letter == 0) continue;
        letters += r.letter;
        if (r.value) letters += ':';
    }
    return letters;
}

// The long name of an option's code, for messages.
std::string option_name(int code)
{
    if (const OptionRow* r = row_of(code)) return std::string("--") + r->name;
    return {'-', char(code)};
}

// How many single-character edits (insert, delete, change, swap two neighbours) make `a` into
// `b`.
std::size_t edit_distance(std::string_view a, std::string_view b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// "--a", "--a or --b", "--a, --b or --c".
std::string listed(const std::vector<std::string>& names)
{
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return list;
}

std::string without_hyphens(std::string_view name)
{
    std::string letters;
    for (char c : name)
        if (c != '-') letters += c;
    return letters;
}

// The message for a word that names no option in full: the options it begins, or else the
// nearest ones by spelling, or the help.
std::string unknown_option(std::string_view word)
{
    const std::string_view name = word.substr(2, word.find('=') - 2);
    std::vector<std::string> begun, nearest;
    std::size_t best = (name.size() + 2) / 3;  // edits a near name may be away, at most
    for (const OptionRow& r : option_rows()) {
        const std::string_view full = r.name;
        if (!name.empty() && full.starts_with(name)) begun.push_back("--" + std::string(full));
        const std::size_t d = edit_distance(name, full);
        if (d > best) continue;
        if (d < best) nearest.clear();
        best = d;
        nearest.push_back("--" + std::string(full));
    }
    const std::string start = "unknown option " + quoted_argument(word);
    for (const OptionRow& r : option_rows())
        if (without_hyphens(name) == without_hyphens(r.name))  // --zscale, --xrange
            return start + "; did you mean --" + r.name + "?";
    if (!begun.empty())
        return start + "; did you mean " + listed(begun) + "? (options are written in full)";
    if (!nearest.empty() && best > 0) return start + "; did you mean " + listed(nearest) + "?";
    return start + " (surface --help lists them)";
}

// Whether `word` is "--NAME" or "--NAME=..." with NAME an option's full name.
bool names_an_option(std::string_view word)
{
    const std::string_view name = word.substr(2, word.find('=') - 2);
    for (const OptionRow& r : option_rows())
        if (name == r.name) return true;
    return false;
}

constexpr std::size_t help_width = 80;  // columns of the help text

constexpr std::size_t help_indent = 25;  // column of an option's help words

// `text` broken into lines of at most `width` columns at its spaces, each ending in "\n",
// the first starting at column `column`, the others indented to it.
std::string wrapped(const std::string& text, std::size_t width, std::size_t column = 0)
{
    std::string lines;
    const std::string indent(column, ' ');
    std::size_t line_start = 0;  // in `lines`
    std::size_t at = column;     // the column the next word starts at
    for (std::size_t word = 0; word < text.size();) {
        std::size_t end = text.find(' ', word);
        if (end == std::string::npos) end = text.size();
        if (at + (end - word) > width && lines.size() > line_start) {
            lines.back() = '\n';  // the space before this word
            lines += indent;
            line_start = lines.size();
            at = column;
        }
        lines.append(text, word, end - word);
        lines += ' ';
        at += end - word + 1;
        word = end + 1;
    }
    if (!lines.empty()) lines.back() = '\n';
    return lines;
}

// "  -x, --x-range=MIN:MAX  the rectangle's side along x (default -5:5)\n".
std::string help_entry(const OptionRow& r)
{
    std::string entry = r.letter ? std::string("  -") + r.letter + ", " : std::string(6, ' ');
    entry += std::string("--") + r.name + (r.value ? std::string("=") + r.value : "");
    entry += entry.size() + 2 <= help_indent ? std::string(help_indent - entry.size(), ' ')
                                             : "\n" + std::string(help_indent, ' ');
    return entry + wrapped(r.help, help_width, help_indent);
}

constexpr int words_named = 4;  // words a message about too many of them names, at most

// The words argv[first..argc-1], each in quotes, the first words_named of them.
std::string quoted_words(int first, int argc, char** argv)
{
    std::string words;
    for (int i = first; i < argc; ++i) {
        if (i - first == words_named) return words + " ...";
        words += (words.empty() ? "" : " ") + quoted_argument(argv[i]);
    }
    return words;
}

// Whether the option `word` ("-x", "--eye") takes the next word as its value.
bool takes_next_word(std::string_view word)
{
    for (const OptionRow& r : option_rows()) {
        if (!r.value) continue;
        if (word.size() == 2 && word[1] == r.letter) return true;
        if (word.starts_with("--") && word.substr(2) == r.name) return true;
    }
    return false;
}

// For a command line getopt_long found faulty: when one of its words before any "--" is an
// expression that starts with '-' (getopt_long read it as options), the way to give it.
std::string expression_as_options(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") break;
        if (takes_next_word(word)) {
            ++i;  // its value, whatever it looks like
            continue;
        }
        expr::Error error;
        if (word.size() > 2 && word[0] == '-' && word[1] != '-' && expr::compile(word, error))
            return "; " + quoted_argument(word) +
                   " is an expression read as options: put it after -- (surface [OPTION]... "
                   "-- " +
                   quoted_argument(word) + ")";
    }
    return {};
}

ParsedCommandLine fault(std::string message)
{
    ParsedCommandLine parsed;
    parsed.request = Request::fault;
    parsed.message = std::move(message);
    return parsed;
}

}  // namespace

bool antialias_of(const Options& o)
{
    return o.antialias.value_or(o.look != Look::classic);
}

Style style_of(const Options& o)
{
    return o.style.value_or(o.look == Look::classic ? Style::lines : Style::filled);
}

bool joined(Style style)
{
    return style != Style::points;
}

int top_colour_of(const Options& o)
{
    constexpr int classic_top = 2;  // green
    return o.top_colour.value_or(o.look == Look::classic ? classic_top : colour_by_height);
}

int under_colour_of(const Options& o)
{
    constexpr int classic_under = 15;                 // white
    constexpr int under_grey = given_rgb | 0xa0a0a0;  // a grey that reads on white and on black
    return o.under_colour.value_or(o.look == Look::classic ? classic_under : under_grey);
}

std::string colour_map_of(const Options& o)
{
    if (o.colour_map) return *o.colour_map;
    return o.look == Look::classic ? "bands" : "viridis";
}

ParsedCommandLine parse_command_line(int argc, char** argv)
{
    ParsedCommandLine parsed;
    Options& o = parsed.options;
    const std::vector<option> table = long_options();
    const std::string letters = short_options();
    opterr = 0;  // the messages are ours
    optind = 0;  // GNU: start afresh, so that a second call reads its own argv
    const char* last_value = nullptr;  // the last option's value, told apart from a "--"
    // A fault while reading options, with the way to give an expression read as them.
    const auto option_fault = [&](const std::string& message) {
        return fault(message + expression_as_options(argc, argv));
    };
    for (;;) {
        int index = -1;
        const int code = getopt_long(argc, argv, letters.c_str(), table.data(), &index);
        if (code == -1) break;
        last_value = optarg;
        // The word just read: the option's own, or the one before its value when apart.
        const std::string_view word = optarg && optind >= 2 && optarg == argv[optind - 1]
                                          ? argv[optind - 2]
                                      : optind >= 1 ? argv[optind - 1]
                                                    : "";
        // getopt_long takes a name's unambiguous beginning too: only full names are ours.
        const bool long_word = word.starts_with("--") && (index >= 0 || code == '?' || code == ':');
        if (long_word && !names_an_option(word)) return option_fault(unknown_option(word));
        if (code == ':') return option_fault("option " + option_name(optopt) + " needs a value");
        if (code == '?') {
            if (row_of(optopt) && !row_of(optopt)->value)
                return option_fault("option " + option_name(optopt) + " takes no value");
            return option_fault("unknown option '" + std::string{'-', char(optopt)} +
                                "' (surface --help lists them)");
        }
        const OptionRow& row = *row_of(code);
        if (row.request != Request::draw) {
            parsed.request = row.request;
            return parsed;
        }
        const std::string_view value = optarg ? optarg : "";
        if (std::string why = row.read(value, o); !why.empty())
            return option_fault(option_name(code) + ": " + quoted_argument(value) + " " + why);
    }
    if (o.axes && !o.given.box) o.box = false;  // the axes through the middle, not the box
    if (o.given.z_offset && o.z_fit)
        return fault("--z-offset=" + printed_number(o.z_offset) +
                     " shifts the heights of --z-scale=K: fitted heights (--z-scale=fit, the "
                     "default) choose their own shift; give --z-scale=1 to draw z - " +
                     printed_number(o.z_offset) + " as it is");
    if (!o.output.empty() && o.format.empty() && !writer_for(o.output))
        return fault("--output: " + quoted_argument(o.output) +
                     " is no kind of picture surface writes: give a name ending in " +
                     writer_endings() + ", or - for a PNG on standard output");
    const int expressions = argc - optind;
    if (!o.data.empty()) {
        if (expressions > 0)
            return fault("--data gives the heights: no expression too (got " +
                         quoted_argument(argv[optind]) + ")");
        return parsed;
    }
    if (o.z_range) return fault("--z-range maps a PNG tile's grey levels: it needs --data");
    if (o.data_format != DataFormat::automatic)
        return fault("--data-format says how --data's text is read: it needs --data");
    if (!o.band.empty()) return fault("--band names a terrain raster's band: it needs --data");
    if (expressions == 0) {
        const std::string hint = expression_as_options(argc, argv);
        return fault(hint.empty() ? "no expression given (surface --help shows how)"
                                  : "no expression given" + hint);
    }
    // getopt_long leaves a "--" it stopped at just before the words it did not read.
    const bool after_dashes =
        optind > 1 && argv[optind - 1] != last_value && std::string_view(argv[optind - 1]) == "--";
    if (expressions > 1)
        return fault("one expression expected" + std::string(after_dashes ? " after --" : "") +
                     ", got " + std::to_string(expressions) +
                     " words: " + quoted_words(optind, argc, argv) +
                     (after_dashes ? " (everything after -- is the expression: options go "
                                     "before --)"
                                   : " (put the expression in quotes)"));
    o.expression = argv[optind];
    if (!o.given.step) o.sample_step = default_sample_step(o);
    return parsed;
}

std::string help_text()
{
    std::string options;
    for (const OptionRow& r : option_rows()) options += help_entry(r);
    return "Usage: surface [OPTION]... EXPRESSION\n"
           "  or:  surface [OPTION]... -- '-x^2'   (an expression starting with '-')\n"
           "  or:  surface [OPTION]... --data=FILE\n"
           "Draws z = EXPRESSION, a function of x and y, or the heights of a grid, in\n"
           "perspective with hidden parts removed: in a window, in the terminal, or into a\n"
           "PNG file.\n"
           "\n" +
           options +
           "Options are written in full (--axes, not --ax).\n"
           "\n"
           "EXPRESSION: numbers, x, y, pi, e, + - * / ^ (right to left, above unary minus),\n"
           "parentheses, and sin cos tan asin acos atan atan2 sinh cosh tanh exp log log10\n"
           "sqrt abs floor ceil min max. An expression that starts with '-' follows '--',\n"
           "after every option.\n" +
           wrapped("COLOUR: 0-15 or " + colour_names() +
                       ", in any case; grey for gray (gray or grey alone: lightgray).",
                   help_width) +
           "With --data, x runs along a row and the first row lies at the y range's MAX;\n"
           "the defaults follow the grid: ranges 0:COLUMNS-1 and 0:ROWS-1 (x y z columns\n"
           "and terrain: their own), a curve on every grid line up to 300 steps between\n"
           "curves (-n for more), a step of one grid step along the curves (with\n"
           "--join=points a tenth of one or a thousandth of the range, whichever is\n"
           "smaller; at most 4000 steps). Terrain in degrees: x is longitude times the\n"
           "cosine of the middle latitude; -x and -y choose a window of it.\n"
           "Without -o, GFX_SCREEN: window, terminal, png:PATH, svg:PATH or pdf:PATH.\n"
           "Example: surface --title='sin x cos y' 'sin(x)*cos(y)'\n";
}

std::string version_text()
{
    return "surface " SURFACE_VERSION "\n";
}
