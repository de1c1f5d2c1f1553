// Reading surface's command line with getopt_long, each value checked as it is read.
#include "options.h"

#include <getopt.h>

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "colours.h"

namespace {

// Options without a short letter get codes above any character.
enum LongOnly : int {
    opt_view = 256,
    opt_eye,
    opt_plane,
    opt_scale,
    opt_z_scale,
    opt_top,
    opt_under,
    opt_axes,
    opt_size,
    opt_data,
    opt_z_range,
    opt_data_format,
    opt_band,
};

const option long_options[] = {
    {"x-range", required_argument, nullptr, 'x'},
    {"y-range", required_argument, nullptr, 'y'},
    {"view", required_argument, nullptr, opt_view},
    {"eye", required_argument, nullptr, opt_eye},
    {"plane", required_argument, nullptr, opt_plane},
    {"curves", required_argument, nullptr, 'n'},
    {"step", required_argument, nullptr, 's'},
    {"scale", required_argument, nullptr, opt_scale},
    {"z-scale", required_argument, nullptr, opt_z_scale},
    {"top", required_argument, nullptr, opt_top},
    {"under", required_argument, nullptr, opt_under},
    {"axes", no_argument, nullptr, opt_axes},
    {"size", required_argument, nullptr, opt_size},
    {"output", required_argument, nullptr, 'o'},
    {"data", required_argument, nullptr, opt_data},
    {"z-range", required_argument, nullptr, opt_z_range},
    {"data-format", required_argument, nullptr, opt_data_format},
    {"band", required_argument, nullptr, opt_band},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Leading ':' so that a missing value is told apart from an unknown option.
constexpr char short_options[] = ":x:y:n:s:o:hV";

constexpr double default_steps_per_range = 1000.0;  // the default step: range / this

// The long name of an option's code, for messages.
std::string option_name(int code)
{
    for (const option& o : long_options)
        if (o.name && o.val == code) return std::string("--") + o.name;
    return {'-', char(code)};
}

// A finite float written in full ("0.5", "-5", "1e-3", "+2"): nothing before or after it.
std::optional<float> real_from_text(std::string_view text)
{
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [rest, fault] = std::from_chars(text.data(), end, value);
    if (fault != std::errc() || rest != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A whole number written in decimal digits only.
std::optional<long long> whole_from_text(std::string_view text)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, fault] = std::from_chars(text.data(), end, value);
    if (text.empty() || fault != std::errc() || rest != end) return std::nullopt;
    return value;
}

// The parts of `text` between `separator`s; exactly `count` of them or nullopt.
template <std::size_t count>
std::optional<std::array<std::string_view, count>> split(std::string_view text, char separator)
{
    std::array<std::string_view, count> parts;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = i + 1 < count ? text.find(separator) : std::string_view::npos;
        if (i + 1 < count && at == std::string_view::npos) return std::nullopt;
        parts[i] = text.substr(0, at);
        text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    }
    if (parts[count - 1].find(separator) != std::string_view::npos) return std::nullopt;
    return parts;
}

// One option's value read into the options; false and `message` set when it is wrong.
class ValueReader {
public:
    ValueReader(Options& into, std::string& fault_message) : o(into), message(fault_message) {}

    bool read(int code, std::string_view value)
    {
        name = option_name(code);
        text = value;
        switch (code) {
        case 'x': return o.given.x_range = range(o.x_range);
        case 'y': return o.given.y_range = range(o.y_range);
        case opt_view: return view();
        case opt_eye: return positive(o.eye_distance);
        case opt_plane: return positive(o.plane_distance);
        case 'n': return o.given.curves = curves();
        case 's': return o.given.step = positive(o.sample_step);
        case opt_scale: return scale();
        case opt_z_scale: return o.given.z_scale = real(o.z_scale);
        case opt_top: return colour(o.top_colour, true);
        case opt_under: return colour(o.under_colour, false);
        case opt_size: return size();
        case 'o': return output();
        case opt_data: return data();
        case opt_z_range: return z_range();
        case opt_data_format: return data_format();
        case opt_band: return band();
        default: return fail("cannot be read");
        }
    }

private:
    bool fail(const std::string& why)
    {
        message = name + ": '" + std::string(text) + "' " + why;
        return false;
    }

    bool real(float& to)
    {
        const auto value = real_from_text(text);
        if (!value) return fail("is not a finite number");
        to = *value;
        return true;
    }

    bool positive(float& to)
    {
        const auto value = real_from_text(text);
        if (!value || !(*value > 0.0f)) return fail("is not a positive number");
        to = *value;
        return true;
    }

    bool range(Range& to)
    {
        const auto parts = split<2>(text, ':');
        const auto min = parts ? real_from_text((*parts)[0]) : std::nullopt;
        const auto max = parts ? real_from_text((*parts)[1]) : std::nullopt;
        if (!min || !max) return fail("is not MIN:MAX of two finite numbers");
        if (!(*min < *max)) return fail("is not MIN:MAX with MIN below MAX");
        to = {*min, *max};
        return true;
    }

    bool view()
    {
        const auto parts = split<3>(text, ',');
        std::optional<float> c[3];
        for (std::size_t i = 0; parts && i < 3; ++i) c[i] = real_from_text((*parts)[i]);
        if (!c[0] || !c[1] || !c[2]) return fail("is not X,Y,Z of three finite numbers");
        const Vec3 dir{*c[0], *c[1], *c[2]};
        if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f)
            return fail("is no direction: the viewing vector is zero");
        if (!view_dir_usable(dir)) return fail("is too long a vector: its length is not a float");
        o.view = dir;
        return true;
    }

    bool curves()
    {
        const auto value = whole_from_text(text);
        if (!value || *value < 1 || *value > max_curve_count)
            return fail("is not a whole number from 1 to " + std::to_string(max_curve_count));
        o.curve_count = float(*value);
        return true;
    }

    bool scale()
    {
        if (text == "fit") {
            o.scale.reset();
            return true;
        }
        const auto value = real_from_text(text);
        if (!value || !(*value > 0.0f)) return fail("is neither a positive number nor 'fit'");
        o.scale = *value;
        return true;
    }

    bool colour(int& to, bool may_be_height)
    {
        if (may_be_height && names_height(text)) {
            to = colour_by_height;
            return true;
        }
        const auto index = colour_from_text(text);
        if (!index)
            return fail("is not a colour: 0-15 or one of " + colour_names() +
                        (may_be_height ? ", or height" : ""));
        to = *index;
        return true;
    }

    bool size()
    {
        const auto parts = split<2>(text, 'x');
        const auto w = parts ? whole_from_text((*parts)[0]) : std::nullopt;
        const auto h = parts ? whole_from_text((*parts)[1]) : std::nullopt;
        if (!w || !h || *w < min_width || *w > max_width || *h < min_height || *h > max_height)
            return fail("is not WIDTHxHEIGHT from " + std::to_string(min_width) + "x" +
                        std::to_string(min_height) + " to " + std::to_string(max_width) + "x" +
                        std::to_string(max_height));
        o.width = int(*w);
        o.height = int(*h);
        return true;
    }

    bool data()
    {
        if (text.empty()) return fail("is no file name (- is standard input)");
        o.data = text;
        return true;
    }

    bool data_format()
    {
        if (text == "grid") o.data_format = DataFormat::grid;
        else if (text == "columns") o.data_format = DataFormat::columns;
        else return fail("is neither grid nor columns");
        return true;
    }

    bool band()
    {
        if (text.empty()) return fail("names no band (a number from 1, or a band's name)");
        o.band = text;
        return true;
    }

    bool z_range()
    {
        Range r{};
        if (!range(r)) return false;
        o.z_range = r;
        return true;
    }

    bool output()
    {
        if (text.empty()) return fail("is no file name");
        o.output = text;
        return true;
    }

    Options& o;
    std::string& message;
    std::string name;       // the option being read, as --name
    std::string_view text;  // its value
};

constexpr std::size_t help_width = 80;  // columns of the help text

// `text` broken into lines of at most `width` columns at its spaces, each ending in "\n".
std::string wrapped(const std::string& text, std::size_t width)
{
    std::string lines;
    std::size_t line_start = 0;
    for (std::size_t word = 0; word < text.size();) {
        std::size_t end = text.find(' ', word);
        if (end == std::string::npos) end = text.size();
        if (end - line_start > width && word > line_start) {
            lines.back() = '\n';  // the space before this word
            line_start = word;
        }
        lines.append(text, word, end - word);
        lines += ' ';
        word = end + 1;
    }
    if (!lines.empty()) lines.back() = '\n';
    return lines;
}

constexpr int words_named = 4;  // words a message about too many of them names, at most

// The words argv[first..argc-1], each in quotes, the first words_named of them.
std::string quoted_words(int first, int argc, char** argv)
{
    std::string words;
    for (int i = first; i < argc; ++i) {
        if (i - first == words_named) return words + " ...";
        words += (words.empty() ? "'" : " '") + std::string(argv[i]) + "'";
    }
    return words;
}

ParsedCommandLine fault(std::string message)
{
    ParsedCommandLine parsed;
    parsed.request = Request::fault;
    parsed.message = std::move(message);
    return parsed;
}

}  // namespace

ParsedCommandLine parse_command_line(int argc, char** argv)
{
    ParsedCommandLine parsed;
    Options& o = parsed.options;
    ValueReader reader(o, parsed.message);
    opterr = 0;  // the messages are ours
    optind = 0;  // GNU: start afresh, so that a second call reads its own argv
    const char* last_value = nullptr;  // the last option's value, told apart from a "--"
    for (;;) {
        const int code = getopt_long(argc, argv, short_options, long_options, nullptr);
        if (code == -1) break;
        last_value = optarg;
        switch (code) {
        case 'h': parsed.request = Request::help; return parsed;
        case 'V': parsed.request = Request::version; return parsed;
        case opt_axes: o.axes = true; break;
        case ':': return fault("option " + option_name(optopt) + " needs a value");
        case '?':
            if (optopt == 'h' || optopt == 'V' || optopt == opt_axes)
                return fault("option " + option_name(optopt) + " takes no value");
            return fault(
                "unknown or ambiguous option '" +
                (optopt != 0 ? std::string{'-', char(optopt)} : std::string(argv[optind - 1])) +
                "' (surface --help lists them)");
        default:
            if (!reader.read(code, optarg)) {
                parsed.request = Request::fault;
                return parsed;
            }
        }
    }
    const int expressions = argc - optind;
    if (!o.data.empty()) {
        if (expressions > 0)
            return fault("--data gives the heights: no expression too (got '" +
                         std::string(argv[optind]) + "')");
        return parsed;
    }
    if (o.z_range) return fault("--z-range maps a PNG tile's grey levels: it needs --data");
    if (o.data_format != DataFormat::automatic)
        return fault("--data-format says how --data's text is read: it needs --data");
    if (!o.band.empty()) return fault("--band names a terrain raster's band: it needs --data");
    if (expressions == 0) return fault("no expression given (surface --help shows how)");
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
    if (!o.given.step)
        o.sample_step = float((double(o.y_range.max) - o.y_range.min) / default_steps_per_range);
    return parsed;
}

std::string help_text()
{
    return "Usage: surface [OPTION]... EXPRESSION\n"
           "  or:  surface [OPTION]... -- '-x^2'   (an expression starting with '-')\n"
           "  or:  surface [OPTION]... --data=FILE\n"
           "Draws z = EXPRESSION, a function of x and y, or the heights of a grid, in\n"
           "perspective with hidden parts removed: in a window, in the terminal, or into a\n"
           "PNG file.\n"
           "\n"
           "  -x, --x-range=MIN:MAX  the rectangle's side along x (default -5:5)\n"
           "  -y, --y-range=MIN:MAX  the rectangle's side along y (default -5:5)\n"
           "      --view=X,Y,Z       direction from the origin towards the eye (3,1,0.5)\n"
           "      --eye=D            the eye's distance from the origin (10000)\n"
           "      --plane=D          the projection plane's distance, below the eye's (2000)\n"
           "  -n, --curves=N         steps between the curves across the rectangle (100)\n"
           "  -s, --step=H           step along each curve (a thousandth of the y range)\n"
           "      --scale=PX|fit     pixels per unit on the plane, or fit the picture (fit)\n"
           "      --z-scale=K        heights multiplied by K before projecting (1)\n"
           "      --top=COLOUR       colour of the top side, or 'height' for bands (green)\n"
           "      --under=COLOUR     colour of the underside (white)\n"
           "      --axes             draw the x, y and z axes with their labels\n"
           "      --size=WxH         picture size, 64x48 to 3840x2160 (640x480)\n"
           "  -o, --output=FILE.png  write the picture to FILE.png and end\n"
           "      --data=FILE|-      heights from a grid of numbers (one row a line) or a\n"
           "                         greyscale PNG, from FILE or standard input\n"
           "      --z-range=MIN:MAX  heights of a PNG's darkest and brightest grey (0:1)\n"
           "      --data-format=grid|columns  text as a grid, or as x y z columns (told\n"
           "                         by its shape)\n"
           "      --band=N|NAME      a terrain raster's band or variable (the first)\n"
           "  -h, --help             show this help and end\n"
           "  -V, --version          show the version and end\n"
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
           "and terrain: their own), a curve on every grid line, a step a tenth of a grid\n"
           "step or a thousandth of the range along the curves, whichever is smaller (at\n"
           "most 4000 steps), heights scaled so that the tallest difference is a third of\n"
           "the wider side. Terrain in degrees: x is longitude times the cosine of the\n"
           "middle latitude; -x and -y choose a window of it.\n"
           "Without -o, GFX_SCREEN chooses the screen: window, terminal or png:PATH.\n"
           "Example: surface --axes 'sin(x)*cos(y)'\n";
}

std::string version_text()
{
    return "surface " SURFACE_VERSION "\n";
}
