// The writers of picture files, chosen by the file's name.
#include "programs/surface/writers.h"

#include <cctype>

namespace {

// Maps a file name or a format name to a row of one table, and from that row builds the
// "screen:path" text that output_screen returns. The lists of endings and kinds are built from the
// same table, so a new row shows up in lookups and messages alike.
const Writer writers[] = {
    {"png", ".png", "png"},
    {"svg", ".svg", "svg"},
    {"pdf", ".pdf", "pdf"},
};

bool ends_with_any_case(std::string_view text, std::string_view ending)
{
    if (text.size() < ending.size()) return false;
    text.remove_prefix(text.size() - ending.size());
    // Only the text is lowered, so the table's endings must be lower case.
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != ending[i]) return false;
    return true;
}

}  // namespace

const Writer* writer_for(std::string_view path)
{
    // Relies on the PNG row staying first.
    if (path == standard_output_name) return &writers[0];
    // The path must be longer than the ending: a bare ".png" has no writer.
    for (const Writer& w : writers)
        if (path.size() > std::string_view(w.ending).size() && ends_with_any_case(path, w.ending))
            return &w;
    return nullptr;
}

std::string writer_endings()
{
    std::string list;
    for (const Writer& w : writers) list += (list.empty() ? "" : ", ") + std::string(w.ending);
    return list;
}

const Writer* writer_of_kind(std::string_view kind)
{
    for (const Writer& w : writers)
        if (kind == w.kind) return &w;
    return nullptr;
}

std::string writer_kinds()
{
    std::string list;
    for (const Writer& w : writers) {
        if (!list.empty()) list += '|';
        list += w.kind;
    }
    return list;
}

std::string output_screen(const std::string& path, const std::string& kind)
{
    // A kind given overrides the name: "plot.dat" with "svg" gives "svg:plot.dat".
    const Writer* w = kind.empty() ? writer_for(path) : writer_of_kind(kind);
    return std::string(w->screen) + ":" + path;
}
