// Writing a whole buffer to a file descriptor, in as many writes as it takes.
#include "write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

bool write_all(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;  // nothing written, and no reason given
        if (n <= 0) return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

void write_text(int fd, const char* text)
{
    write_all(fd, text, std::strlen(text));
}
