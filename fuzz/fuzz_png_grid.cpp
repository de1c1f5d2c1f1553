// Fuzz target: any bytes as a greyscale PNG grid, decoded as --data decodes a tile.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/png_grid.h"

namespace {
constexpr std::int64_t most_pixels = 1'000'000;  // a run's memory stays small
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) std::abort();
    PngGrid grid;
    const std::string why = read_png_grid(file, 0, most_pixels, grid);
    std::fclose(file);
    if (!why.empty()) return 0;
    if (grid.width < 1 || grid.height < 1 ||
        grid.levels.size() != std::size_t(grid.width) * std::size_t(grid.height))
        __builtin_trap();
    for (const std::uint16_t level : grid.levels)
        if (level > grid.max_level) __builtin_trap();
    return 0;
}
