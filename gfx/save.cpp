// Saving the picture under the next free number.
#include "save.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "layer.h"
#include "platform/replace_file.h"
#include "screens/png/png_encoder.h"
#include "screens/vector/svg_document.h"
#include "vector.h"

namespace {

// Three digits at most: the message for a full range spells out 999 by hand and must change with
// this.
constexpr int last_number = 999;

// The file's bytes under the first free PREFIX-NNN.ENDING: its name; "" and why when none.
std::string save_numbered(const std::string& prefix, const char* ending, const void* data,
                          std::size_t size, std::string& why)
{
    for (int n = 1; n <= last_number; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "-%03d", n);
        std::string name = prefix;
        name += number;
        name += ending;
        // Creating the file is itself the test for a free name, with no separate look beforehand.
        // With 001 and 002 taken, two rounds answer "exists" and the third returns the name ending
        // in 003.
        why = create_file_whole(name, data, size);
        if (why.empty()) return name;
        // Only a taken name is worth another number; a different failure ends the search and is
        // reported with the name it struck.
        if (why != "exists") {
            why.insert(0, "cannot write " + name + ": ");
            return "";
        }
    }
    why = "every name from " + prefix + "-001" + ending + " to " + prefix + "-999" + ending +
          " is taken";
    return "";
}

}  // namespace

std::string save_picture(const std::string& prefix, std::string& why)
{
    require_screen();
    std::vector<std::uint8_t> file;
    // Encoded in memory first, so a failure here uses up no number.
    why = encode_png(layer.framebuffer, file);
    if (!why.empty()) return "";
    return save_numbered(prefix, ".png", file.data(), file.size(), why);
}

std::string save_vector_picture(const std::string& prefix, const std::function<void()>& draw,
                                std::string& why)
{
    require_screen();
    VectorPicture picture;
    picture.width = layer.framebuffer.width();
    picture.height = layer.framebuffer.height();
    picture.background = shown_rgb(0);
    // The record in force is set aside while draw runs, so its shapes land in this picture alone,
    // and is put back before the document is made.
    VectorPicture* before = vector_record();
    set_vector_record(&picture);
    draw();
    set_vector_record(before);
    const std::string document = svg_document(picture);
    return save_numbered(prefix, ".svg", document.data(), document.size(), why);
}
