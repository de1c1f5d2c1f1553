// Fuzz target: any bytes as a text grid, read through a pipe-like file as --data reads it;
// three columns also laid on their grid as x y z rows.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/grid_columns.h"
#include "data/grid_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("grid", 0);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += std::size_t(n);
    }
    if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
    std::string error;
    const std::optional<data::Grid> grid = data::read_text_grid(fd, "fuzz", error, "");
    close(fd);
    if (grid.has_value() == !error.empty()) __builtin_trap();  // a grid, or why not
    if (grid && (grid->rows < 2 || grid->columns < 2 ||
                 grid->values.size() != std::size_t(grid->rows) * std::size_t(grid->columns)))
        __builtin_trap();
    if (grid && grid->columns == 3) {
        constexpr std::int64_t most_points = 1 << 20;  // small grids, so that runs stay quick
        const data::ColumnsFit fit = data::place_columns(*grid, most_points);
        if (fit.placed.has_value() == !fit.why_not.empty()) __builtin_trap();
        if (fit.placed) {
            const data::Grid& g = fit.placed->grid;
            if (g.rows < 2 || g.columns < 2 || std::int64_t(g.rows) * g.columns > most_points ||
                g.values.size() != std::size_t(g.rows) * std::size_t(g.columns) ||
                !(fit.placed->x_min < fit.placed->x_max) ||
                !(fit.placed->y_min < fit.placed->y_max))
                __builtin_trap();
        }
    }
    return 0;
}
