// Saving the picture under the next free number.
#include "save.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "layer.h"
#include "platform/replace_file.h"
#include "screens/png/png_encoder.h"

namespace {
constexpr int last_number = 999;
}  // namespace

std::string save_picture(const std::string& prefix, std::string& why)
{
    require_screen();
    std::vector<std::uint8_t> file;
    why = encode_png(layer.framebuffer, file);
    if (!why.empty()) return "";
    for (int n = 1; n <= last_number; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "-%03d", n);
        std::string name = prefix;
        name += number;
        name += ".png";
        why = create_file_whole(name, file.data(), file.size());
        if (why.empty()) return name;
        if (why != "exists") {
            why.insert(0, "cannot write " + name + ": ");
            return "";
        }
    }
    why = "every name from " + prefix + "-001.png to " + prefix + "-999.png is taken";
    return "";
}
