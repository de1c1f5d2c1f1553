// Writing the options back as a command line.
#include "programs/surface/command_line.h"

#include <cstdio>
#include <vector>

#include "programs/surface/colours.h"

namespace {

std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

std::string range(Range r)
{
    return number(r.min) + ":" + number(r.max);
}

bool operator==(Range a, Range b)
{
    return a.min == b.min && a.max == b.max;
}

bool plain_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("+-_./:=,@%^").find(c) != std::string_view::npos;
}

// The palette's name of colour `index`, or "height".
std::string colour(int index)
{
    if (index == colour_by_height) return "height";
    const std::string names = colour_names();  // "black, blue, ..." in index order
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) start = names.find(", ", start) + 2;
    return names.substr(start, names.find(", ", start) - start);
}

// The step the command line gives when none is named, for this y range: the parser's own.
float default_step(Range y_range)
{
    std::string y = "--y-range=" + range(y_range);
    std::string expression = "0";
    std::string name = "surface";
    char* argv[] = {name.data(), y.data(), expression.data(), nullptr};
    return parse_command_line(3, argv).options.sample_step;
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
    const Options d;  // the defaults
    std::vector<std::string> words{"surface"};
    words.push_back("--view=" + number(o.view.x) + "," + number(o.view.y) + "," + number(o.view.z));
    if (o.scale) words.push_back("--scale=" + number(*o.scale));
    // A grid's defaults follow the grid and the family the view draws: a turned view would
    // take others, so with --data they are all written out.
    const bool grid = !o.data.empty();
    if (grid) words.push_back("--data=" + shell_quoted(o.data));
    if (o.z_range) words.push_back("--z-range=" + range(*o.z_range));
    if (grid || !(o.x_range == d.x_range)) words.push_back("--x-range=" + range(o.x_range));
    if (grid || !(o.y_range == d.y_range)) words.push_back("--y-range=" + range(o.y_range));
    if (o.eye_distance != d.eye_distance) words.push_back("--eye=" + number(o.eye_distance));
    if (o.plane_distance != d.plane_distance)
        words.push_back("--plane=" + number(o.plane_distance));
    if (grid || o.curve_count != d.curve_count)
        words.push_back("--curves=" + number(o.curve_count));
    if (grid || o.sample_step != default_step(o.y_range))
        words.push_back("--step=" + number(o.sample_step));
    if (!o.z_fit) words.push_back("--z-scale=" + number(o.z_scale));  // fit: the default
    if (!o.z_fit && o.z_offset != 0.0f) words.push_back("--z-offset=" + number(o.z_offset));
    if (o.clip) words.push_back("--clip=" + range(*o.clip));
    if (o.top_colour != d.top_colour) words.push_back("--top=" + colour(o.top_colour));
    if (o.under_colour != d.under_colour) words.push_back("--under=" + colour(o.under_colour));
    if (o.axes) words.emplace_back("--axes");
    if (!o.box) words.emplace_back("--box=off");
    if (o.x_label != d.x_label) words.push_back("--x-label=" + shell_quoted(o.x_label));
    if (o.y_label != d.y_label) words.push_back("--y-label=" + shell_quoted(o.y_label));
    if (o.z_label != d.z_label) words.push_back("--z-label=" + shell_quoted(o.z_label));
    if (!o.title.empty()) words.push_back("--title=" + shell_quoted(o.title));
    if (o.width != d.width || o.height != d.height)
        words.push_back("--size=" + std::to_string(o.width) + "x" + std::to_string(o.height));
    if (!grid) {
        if (o.expression.starts_with('-')) words.emplace_back("--");  // not to be read as an option
        words.push_back(shell_quoted(o.expression));
    }

    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    return line;
}
