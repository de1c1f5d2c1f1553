// Text grids: the forms a grid file comes in, its faults with line and column, and pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <csignal>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "data/grid_text.h"

namespace {

constexpr float gap = std::numeric_limits<float>::quiet_NaN();

std::string grids_dir()
{
    return EGG_GRIDS_DIR;
}

struct Read {
    std::optional<data::Grid> grid;
    std::string error;
};

// Reads a fixture under tests/grids, named in messages by its name alone.
Read read_fixture(const std::string& name)
{
    Read r;
    const int fd = open((grids_dir() + "/" + name).c_str(), O_RDONLY);
    if (fd < 0) {
        r.error = "cannot open the fixture " + name;
        return r;
    }
    r.grid = data::read_text_grid(fd, name.substr(name.rfind('/') + 1), r.error);
    close(fd);
    return r;
}

// Writes `text` into a pipe `piece` bytes at a time from a second thread, and reads the other
// end, as a program does with `generator | surface --data=-`.
Read read_through_pipe(const std::string& text, std::size_t piece, std::string_view start = {},
                       std::int64_t max_values = data::max_grid_values)
{
    std::signal(SIGPIPE, SIG_IGN);  // a reader that stops early: the writer gets EPIPE
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    std::thread writer([&] {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n =
                write(ends[1], text.data() + done, std::min(piece, text.size() - done));
            if (n <= 0) break;
            done += std::size_t(n);
        }
        close(ends[1]);
    });
    Read r;
    r.grid = data::read_text_grid(ends[0], "standard input", r.error, start, max_values);
    close(ends[0]);  // before joining: a reader that stopped early leaves the writer a broken pipe
    writer.join();
    return r;
}

bool same(float a, float b)  // the same float, sign of zero included; any NaN matches a NaN
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

std::string show(const std::vector<float>& values)
{
    std::string s;
    for (const float v : values) {
        if (!s.empty()) s += ' ';
        s += std::to_string(v);
    }
    return s;
}

// The checker every good case goes through: prints the input, what was wanted and what came.
void expect_grid(const std::string& what, const Read& got, int rows, int columns,
                 const std::vector<float>& values)
{
    ASSERT_TRUE(got.grid) << what << ": " << got.error;
    EXPECT_EQ(got.grid->rows, rows) << what;
    EXPECT_EQ(got.grid->columns, columns) << what;
    bool all_same = got.grid->values.size() == values.size();
    for (std::size_t i = 0; all_same && i < values.size(); ++i)
        all_same = same(got.grid->values[i], values[i]);
    EXPECT_TRUE(all_same) << what << "\n  expected " << show(values) << "\n  got      "
                          << show(got.grid->values);
}

// Three rows of four: asymmetric, with one gap, so that swapped rows, columns or a lost field
// show.
const std::vector<float> field = {1, 2.5f, -3, 400, 5, gap, 7, 8, -0.25f, 10, 11, 12};

}  // namespace

TEST(TextGrid, EverySeparatorHeaderCommentAndLineEnd)
{
    struct Case {
        const char* file;
        const char* what;
    };
    const Case cases[] = {
        {"comma.csv", "comment, header, blank line, NaN, padded field, leading +"},
        {"semicolon_bom_crlf.csv", "byte order mark, CR LF, empty field, comment after values"},
        {"tab_no_final_newline.tsv", "header, NA padded by spaces, no newline at the end"},
        {"spaces.txt", "runs of spaces and tabs, nan, comment line, trailing spaces"},
    };
    for (const Case& c : cases)
        expect_grid(std::string(c.file) + " (" + c.what + ")", read_fixture(c.file), 3, 4, field);
}

TEST(TextGrid, NumbersRoundToTheNearestFloat)
{
    // Below the smallest float: zeros of their sign; inf: missing; 16777217: halfway, to even.
    expect_grid("tiny_huge_inf.txt", read_fixture("tiny_huge_inf.txt"), 2, 3,
                {0.0f, -0.0f, gap, 0.1f, 16777216.0f, -0.0f});
}

// The reader takes a short way for short decimals; every number must still come out as
// std::from_chars rounds it. Tricky lengths and limits by hand, then random numbers.
TEST(TextGrid, EveryNumberIsTheFloatFromCharsGives)
{
    std::vector<std::string> numbers = {"16777216",
                                        "16777217",
                                        "16777218",
                                        "1677721.7",
                                        "0.1",
                                        "-0.3333333",
                                        "9999999999",
                                        "4294967297",
                                        "-0",
                                        "-0.0",
                                        ".5",
                                        "5.",
                                        "0000000000000000001",
                                        "1.00000000001",
                                        "0.0000000001",
                                        "0.00000000001",
                                        "-1e-3",
                                        "2.5E2",
                                        "0.99999999",
                                        "123456789012345678"};
    std::uint64_t state = 0x2545f4914f6cdd1d;
    const auto next = [&] {  // xorshift: the same numbers on every run
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 100000; ++i) {
        std::string s = next() % 4 == 0 ? "-" : "";
        const int digits = int(1 + next() % 12);
        const int point = int(next() % (digits + 2));  // digits + 1: no point
        for (int d = 0; d < digits; ++d) {
            if (d == point) s += '.';
            s += char('0' + next() % 10);
        }
        numbers.push_back(s);
    }
    std::string text;
    for (const std::string& n : numbers) text += n + ",";
    text.back() = '\n';
    for (std::size_t i = 0; i < numbers.size(); ++i) text += i + 1 == numbers.size() ? "0\n" : "0,";

    const Read got = read_through_pipe(text, 65536);
    ASSERT_TRUE(got.grid) << got.error;
    int wrong = 0;
    for (std::size_t i = 0; i < numbers.size() && wrong < 10; ++i) {
        float expected = 0;
        std::from_chars(numbers[i].data(), numbers[i].data() + numbers[i].size(), expected);
        if (!same(got.grid->values[i], expected)) {
            ++wrong;
            ADD_FAILURE() << numbers[i] << ": expected " << expected << ", got "
                          << got.grid->values[i];
        }
    }
}

TEST(TextGrid, FaultsNameTheLineAndColumn)
{
    struct Case {
        const char* file;
        std::string error;
    };
    const Case cases[] = {
        {"bad/ragged.csv", "ragged.csv:5: 3 values, the first row has 4"},
        {"bad/not_number.csv", "not_number.csv:3:14: 'x1.5' is not a number"},
        {"bad/out_of_range.txt",
         "out_of_range.txt:2:3: '1e50' is beyond the range of a float (about 3.4e38)"},
        {"bad/one_row.csv", "one_row.csv: only 1 row; a grid needs at least 2 rows"},
        {"bad/one_column.txt",
         "one_column.txt:2: 1 value in the first row; a grid needs at least 2 columns"},
        {"bad/no_numbers.csv", "no_numbers.csv: no numbers"},
        {"bad/empty.csv", "empty.csv: no numbers"},
        {"bad/spaces_in_tab_file.tsv", "spaces_in_tab_file.tsv:2:1: '3 4' is not a number"},
        {"bad/trailing_letters.txt", "trailing_letters.txt:2:3: '4abc' is not a number"},
        {"bad/header_after_data.csv", "header_after_data.csv:2:1: 'x' is not a number"},
        {"bad/long_field.csv",
         "long_field.csv:2:3: '" + std::string(40, 'y') + "...' is not a number"},
        {"bad/name_before_number.csv", "name_before_number.csv:1:5: 'x' is not a number"},
    };
    for (const Case& c : cases) {
        const Read got = read_fixture(c.file);
        EXPECT_FALSE(got.grid) << c.file;
        EXPECT_EQ(got.error, c.error) << c.file;
    }
}

TEST(TextGrid, FilesThatCannotBeOpenedOrReadAreNamedWithTheReason)
{
    std::string name, error;
    EXPECT_EQ(data::open_grid_input(grids_dir() + "/no/such.csv", name, error), -1);
    EXPECT_EQ(error, grids_dir() + "/no/such.csv: No such file or directory");

    const int fd = data::open_grid_input(grids_dir(), name, error);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(data::read_text_grid(fd, name, error));
    EXPECT_EQ(error, grids_dir() + ": Is a directory");
    close(fd);

    EXPECT_EQ(data::open_grid_input("-", name, error), STDIN_FILENO);
    EXPECT_EQ(name, "standard input");
}

TEST(TextGrid, TooManyValuesStopTheReadAtTheLineThatPassesTheLimit)
{
    const Read got = read_through_pipe("1,2\n3,4\n5,6\n7,8\n", 3, {}, 5);
    EXPECT_FALSE(got.grid);
    EXPECT_EQ(got.error, "standard input:3: more than 5 values, the most a grid may hold");
}

// A grid larger than the reader's buffer, through a pipe in odd pieces, so that lines and
// numbers are cut at every place; then one line longer than the buffer.
TEST(TextGrid, PipesDeliverTheSameGridWhereverTheTextIsCut)
{
    struct Case {
        int rows, columns;
        std::size_t piece;  // bytes a write
    };
    const Case cases[] = {{5, 4, 1}, {400, 300, 4093}, {3, 120'000, 65536}};
    for (const Case& c : cases) {
        std::string text = "# made in the test\n";
        std::vector<float> values;
        for (int r = 0; r < c.rows; ++r) {
            for (int col = 0; col < c.columns; ++col) {
                const float v = float(r * 7919 + col) / 64.0f - 300.0f;
                values.push_back(v);
                text += std::to_string(v) + (col + 1 == c.columns ? "\n" : ",");
            }
        }
        const std::string what = std::to_string(c.rows) + " x " + std::to_string(c.columns) +
                                 " in pieces of " + std::to_string(c.piece) + " bytes";
        expect_grid(what, read_through_pipe(text, c.piece), c.rows, c.columns, values);
    }
}

TEST(TextGrid, BytesAlreadyTakenFromTheInputComeFirst)
{
    expect_grid("start \"1,2\\n3\", then \",4\\n\"", read_through_pipe(",4\n", 1, "1,2\n3"), 2, 2,
                {1, 2, 3, 4});
}

// CSV as R's write.csv, pandas' to_csv and spreadsheets write it: quoted fields, "" missing,
// a header of names, a first column of row names when the header's first field is empty,
// semicolons with decimal commas.
TEST(TextGrid, CsvAsProgramsWriteIt)
{
    struct Case {
        const char* what;
        std::string text;
    };
    // Each reads to 2 rows of 3: {1.5, missing, -3, 4, 5, 0.25}.
    const Case cases[] = {
        {"R write.csv", "\"\",\"V1\",\"V2\",\"V3\"\n\"1\",1.5,NA,-3\n\"2\",4,5,0.25\n"},
        {"pandas to_csv", ",a,b,c\n0,1.5,,-3.0\n1,4.0,5.0,0.25\n"},
        {"pandas, columns numbered", ",0,1,2\n0,1.5,,-3\n1,4,5,0.25\n"},
        {"rows named by words", "\"\",west,mid,east\nnorth,1.5,,-3\n\"south, far\",4,5,.25\n"},
        {"every value quoted", "\"1.5\",\"\",\"-3\"\n\" 4 \",\"5\",\"0.25\"\n"},
        {"semicolons, decimal commas", "1,5;;-3\n4;5,0;0,25\n"},
        {"semicolons, quoted names", "\"a;b\";\"c\";\"d\"\n\"1,5\";\"\";-3\n4;5;0,25\n"},
    };
    for (const Case& c : cases)
        expect_grid(c.what, read_through_pipe(c.text, 5), 2, 3, {1.5f, gap, -3, 4, 5, 0.25f});
    expect_grid("decimal_commas.csv", read_fixture("decimal_commas.csv"), 2, 2,
                {1.5f, 2.5f, 3.5f, 4.5f});

    const Case faults[] = {
        {"standard input:1:1: '\"1.5x\"' is not a number", "\"1.5x\",2\n3,4\n"},
        {"standard input:1:3: '\"2' is not a number", "1,\"2\n3,4\n"},
        {"standard input:2:1: '\"\"\"3\"\"\"' is not a number", "1,2\n\"\"\"3\"\"\",4\n"},
        {"standard input:3: 1 value, the first row has 2", ",a,b\nr,1,2\ns,3\n"},
    };
    for (const Case& c : faults) {
        const Read got = read_through_pipe(c.text, 7);
        EXPECT_FALSE(got.grid) << c.text;
        EXPECT_EQ(got.error, c.what) << c.text;
    }
}

// A line longer than the reader's buffer is read a field at a time as it comes: blanks,
// comments and values, never held whole; a single field longer than the buffer is refused.
TEST(TextGrid, LinesLongerThanTheBufferAreReadAsTheyCome)
{
    constexpr std::size_t buffer = std::size_t(1) << 20;  // the reader's
    const std::string blanks(3 * buffer, ' ');
    std::string long_row, values_text;
    std::vector<float> values;
    for (int i = 0; i < 300'000; ++i) {
        const float v = float(i % 977) - 0.5f;
        values.push_back(v);
        if (i) long_row += ' ';
        long_row += std::to_string(v);
    }
    std::string names;
    while (names.size() < 2 * buffer) names += "name ";
    std::string quote_left_open = "\"";
    while (quote_left_open.size() < 2 * buffer) quote_left_open += "1,";
    const std::string two_rows = long_row + "\n" + long_row + "\n";
    // Built by appending: GCC 12 misreads "..." + std::string as overlapping.
    const auto joined = [](std::initializer_list<std::string_view> parts) {
        std::string text;
        for (const std::string_view p : parts) text += p;
        return text;
    };
    std::vector<float> twice = values;
    twice.insert(twice.end(), values.begin(), values.end());
    struct Case {
        const char* what;
        std::string text;
        int rows, columns;
        std::vector<float> values;
    };
    const Case cases[] = {
        {"blanks before a row", blanks + "1 2\n3 4\n", 2, 2, {1, 2, 3, 4}},
        {"a line of blanks alone", joined({"1 2\n", blanks, "\n3 4"}), 2, 2, {1, 2, 3, 4}},
        {"a long comment", joined({"1 2 # ", blanks, "x\n3 4\n"}), 2, 2, {1, 2, 3, 4}},
        {"a long header", names + "\n1 2\n3 4\n", 2, 2, {1, 2, 3, 4}},
        {"rows of 300000 values", two_rows, 2, 300'000, twice},
        {"blanks inside a row", joined({"1", blanks, "2\n3 4\n"}), 2, 2, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
        expect_grid(c.what, read_through_pipe(c.text, 65536), c.rows, c.columns, c.values);

    struct Fault {
        const char* what;
        std::string text;
        std::int64_t max_values;
        std::string error;
    };
    const Fault faults[] = {
        {"one field longer than the buffer",
         joined({"1 2\n3 ", std::string(2 * buffer, '4'), "\n"}), data::max_grid_values,
         "standard input:2:3: a field longer than 1048576 bytes"},
        {"a quote left open before a megabyte of fields", quote_left_open, data::max_grid_values,
         "standard input:1:1: a field longer than 1048576 bytes"},
        {"more values on one line than the limit", two_rows, 1000,
         "standard input:1: more than 1000 values, the most a grid may hold"},
        {"a bad field far along a long line", long_row + " 1x 2\n", data::max_grid_values,
         "standard input:1:" + std::to_string(long_row.size() + 2) + ": '1x' is not a number"},
    };
    for (const Fault& f : faults) {
        const Read got = read_through_pipe(f.text, 65536, {}, f.max_values);
        EXPECT_FALSE(got.grid) << f.what;
        EXPECT_EQ(got.error, f.error) << f.what;
    }
}
