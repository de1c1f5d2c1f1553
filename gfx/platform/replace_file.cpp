// Replacing a file whole, through a temporary file beside it and a rename.
#include "replace_file.h"

#include <fcntl.h>
#include <stdio.h>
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

// Writes `data` to a new temporary beside `path`, on the disk: its name, or "" and errno set.
std::string write_temporary(const std::string& path, const void* data, std::size_t size)
{
    std::string temporary;
    const int fd = create_temporary(path, temporary);
    if (fd < 0) return "";
    fchmod(fd, new_file_mode());  // mkstemp makes it private
    bool ok = write_all(fd, data, size) && fsync(fd) == 0;
    const int saved_errno = errno;
    ok = close(fd) == 0 && ok;
    if (ok) return temporary;
    unlink(temporary.c_str());
    errno = saved_errno;
    return "";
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

std::string create_file_whole(const std::string& path, const void* data, std::size_t size)
{
    const std::string temporary = write_temporary(path, data, size);
    if (temporary.empty()) return std::strerror(errno);
    // Renamed into place only where nothing is; a file system that cannot do that in one
    // step gets a second name for the temporary instead, which never replaces a file either.
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return "";
    int failure = errno;
    if ((failure == EINVAL || failure == ENOSYS) && link(temporary.c_str(), path.c_str()) == 0)
        failure = 0;
    else if (failure == EINVAL || failure == ENOSYS) failure = errno;
    unlink(temporary.c_str());
    if (failure == 0) return "";
    errno = failure;
    return failure == EEXIST ? "exists" : std::strerror(failure);
}
