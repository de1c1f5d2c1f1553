// Writing a finished picture file, and ending the program with one line when that fails.
#include "picture_file.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/escape.h"
#include "platform/replace_file.h"
#include "platform/write_all.h"

extern "C" char* program_invocation_short_name;  // set by glibc at start-up

namespace {

constexpr int exit_write_failed = 1;

}  // namespace

std::string check_picture_path(const std::string& path)
{
    return path == standard_output_path ? "" : check_replaceable(path);
}

void write_picture_or_end(const std::string& path, const void* data, std::size_t size,
                          std::string why)
{
    const bool to_output = path == standard_output_path;
    if (to_output) signal(SIGPIPE, SIG_IGN);  // a reader gone is a failed write, said
    if (why.empty() && to_output && !write_all(STDOUT_FILENO, data, size))
        why = std::strerror(errno);
    else if (why.empty() && !to_output) why = replace_file(path, data, size);
    if (why.empty()) return;
    signal(SIGPIPE, SIG_IGN);  // ending with its status: a closed output must not change it
    const std::string where = to_output ? "the standard output" : path;
    const std::string line = std::string(program_invocation_short_name) + ": " +
                             escape_controls("cannot write " + where + ": " + why) + "\n";
    write_text(STDERR_FILENO, line.c_str());
    std::exit(exit_write_failed);
}
