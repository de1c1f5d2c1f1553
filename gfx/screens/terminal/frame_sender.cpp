// A terminal frame written as the terminal takes it, never holding the program up.
#include "frame_sender.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

int own_descriptor(int fd)
{
    char path[PATH_MAX];
    if (ttyname_r(fd, path, sizeof path) != 0) return -1;
    return open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

FrameSender::FrameSender(int fd) : fd_(own_descriptor(fd)), own_fd_(fd_ >= 0)
{
    if (!own_fd_) fd_ = fd;
}

FrameSender::~FrameSender()
{
    if (own_fd_) close(fd_);
}

void FrameSender::send(std::string text)
{
    pending_ = std::move(text);
    sent_ = 0;
    ++frames_;
    bytes_ += std::int64_t(pending_.size());
    write_some();
}

void FrameSender::write_some()
{
    while (busy()) {
        const ssize_t n = write(fd_, pending_.data() + sent_, pending_.size() - sent_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;  // the terminal is full: the rest later
        if (n <= 0) {                          // the terminal went away: nothing more to show
            drop();
            return;
        }
        sent_ += std::size_t(n);
    }
    drop();
}

void FrameSender::drop()
{
    pending_.clear();
    sent_ = 0;
}
