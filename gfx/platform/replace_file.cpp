// Replacing a file whole, through a temporary file beside it and a rename.
#include "replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "write_all.h"

namespace {

// The mode a newly created file gets: read and write for all, less the umask.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A file of our own beside `path`, to be renamed over it once complete; -1 and errno on failure.
int create_temporary(const std::string& path, std::string& temporary)
{
    temporary = path + ".XXXXXX";
    return mkstemp(temporary.data());
}

}  // namespace

std::string check_replaceable(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return path + " is not a regular file";
    std::string temporary;
    const int fd = create_temporary(path, temporary);
    if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
    close(fd);
    unlink(temporary.c_str());
    return "";
}

std::string replace_file(const std::string& path, const void* data, std::size_t size)
{
    std::string temporary;
    const int fd = create_temporary(path, temporary);
    if (fd < 0) return std::strerror(errno);
    fchmod(fd, new_file_mode());  // mkstemp makes it private

    std::string why;
    if (!write_all(fd, data, size)) why = std::strerror(errno);
    if (why.empty() && fsync(fd) != 0) why = std::strerror(errno);
    if (close(fd) != 0 && why.empty()) why = std::strerror(errno);
    if (why.empty() && rename(temporary.c_str(), path.c_str()) != 0) why = std::strerror(errno);
    if (!why.empty()) unlink(temporary.c_str());
    return why;
}
