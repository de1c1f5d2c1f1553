// Reading speed of text grids: a 4,000 x 4,000 grid of heights in CSV (about 100 MB), from a
// file and through a pipe, at least 200 MB/s on one core; and x y z columns, a row a point
// (2,000 x 2,000 points, about 90 MB), laid on their grid, at least 100 MB/s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "data/grid_columns.h"
#include "data/grid_text.h"

namespace {

constexpr int grid_side = 4000;            // rows and columns
constexpr std::size_t pipe_write = 65536;  // bytes the writer hands the pipe at a time

enum class Form {
    comma,         // "1234.5,": one decimal, as terrain heights in metres; about 7 bytes a value
    spaces,        // the same with spaces between
    long_numbers,  // "1234.5678901234567,": doubles written to round-trip, as scripts do
};

const std::string& grid_text(Form form)
{
    static std::string text[3];
    std::string& t = text[int(form)];
    if (!t.empty()) return t;
    const char separator = form == Form::spaces ? ' ' : ',';
    t.reserve(std::size_t(grid_side) * grid_side * (form == Form::long_numbers ? 19 : 8));
    char number[32];
    for (int r = 0; r < grid_side; ++r) {
        for (int c = 0; c < grid_side; ++c) {
            const double z = 1200.0 + 800.0 * std::sin(r * 0.0021) * std::cos(c * 0.0017) +
                             25.0 * std::sin(r * 0.05 + c * 0.07);
            const auto [end, ec] =
                form == Form::long_numbers
                    ? std::to_chars(number, number + sizeof number, z)
                    : std::to_chars(number, number + sizeof number, z, std::chars_format::fixed, 1);
            t.append(number, end);
            t.push_back(c + 1 == grid_side ? '\n' : separator);
        }
    }
    return t;
}

constexpr int columns_side = 2000;  // points along x and along y of the x y z columns

// x y z rows as programs export them: gnuplot's blocks of constant y, x growing, "%.2f" x and
// y in metres from 500000, 4200000 (UTM-like), z in one decimal.
const std::string& columns_text()
{
    static std::string t;
    if (!t.empty()) return t;
    char row[96];
    for (int r = 0; r < columns_side; ++r) {
        for (int c = 0; c < columns_side; ++c) {
            const double z = 1200.0 + 800.0 * std::sin(r * 0.0042) * std::cos(c * 0.0034);
            const int n = std::snprintf(row, sizeof row, "%.2f %.2f %.1f\n", 500000.0 + 30.0 * c,
                                        4200000.0 + 30.0 * r, z);
            t.append(row, std::size_t(n));
        }
        t.push_back('\n');
    }
    return t;
}

// The text in a scratch file, unlinked once open: reads come from the page cache.
int scratch_file(const std::string& text)
{
    char path[] = "/tmp/grid_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) std::abort();
    unlink(path);
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) std::abort();
        done += std::size_t(n);
    }
    return fd;
}

void check(const std::optional<data::Grid>& grid, const std::string& error, benchmark::State& state)
{
    if (!grid || grid->rows != grid_side || grid->columns != grid_side)
        state.SkipWithError(error.c_str());
}

void read_from_file(benchmark::State& state, Form form)
{
    const std::string& text = grid_text(form);
    const int fd = scratch_file(text);
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        std::string error;
        const auto grid = data::read_text_grid(fd, "grid.csv", error);
        check(grid, error, state);
    }
    close(fd);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// x y z columns from a file: read as three columns, then laid on their grid.
void read_columns(benchmark::State& state)
{
    const std::string& text = columns_text();
    const int fd = scratch_file(text);
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        std::string error;
        const auto rows = data::read_text_grid(fd, "points.xyz", error);
        if (!rows) {
            state.SkipWithError(error.c_str());
            break;
        }
        const data::ColumnsFit fit = data::place_columns(*rows);
        if (!fit.placed || fit.placed->grid.rows != columns_side ||
            fit.placed->grid.columns != columns_side) {
            state.SkipWithError(fit.why_not.c_str());
            break;
        }
    }
    close(fd);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// A second thread writes the text into a pipe, as a program piping its output would.
void read_from_pipe(benchmark::State& state)
{
    const std::string& text = grid_text(Form::comma);
    for (auto _ : state) {
        int ends[2];
        if (pipe(ends) != 0) std::abort();
        std::thread writer([&] {
            for (std::size_t done = 0; done < text.size();) {
                const ssize_t n =
                    write(ends[1], text.data() + done, std::min(pipe_write, text.size() - done));
                if (n <= 0) break;
                done += std::size_t(n);
            }
            close(ends[1]);
        });
        std::string error;
        const auto grid = data::read_text_grid(ends[0], "standard input", error);
        writer.join();
        close(ends[0]);
        check(grid, error, state);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

}  // namespace

BENCHMARK_CAPTURE(read_from_file, comma, Form::comma)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(read_from_file, spaces, Form::spaces)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(read_from_file, long_numbers, Form::long_numbers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(read_from_pipe)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(read_columns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
