// The terminal screen: the picture in the terminal itself, as an image or as coloured symbols.
// A shared object of its own, loaded only when chosen: chafa and GLib are loaded with it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/platform/clock.h"
#include "gfx/platform/write_all.h"
#include "gfx/screens/screen.h"
#include "terminal_mode.h"
#include "terminal_picture.h"

extern "C" char** environ;

namespace {

constexpr long redraw_interval_ns = 100'000'000;  // at most ten pictures a second

// The terminal itself: standard input or output when they are one, /dev/tty otherwise.
int terminal_fd(int standard, int flags)
{
    if (isatty(standard)) return standard;
    return open("/dev/tty", flags | O_CLOEXEC | O_NOCTTY);
}

struct TerminalSize {
    int columns = 0, rows = 0;
    CellSize cell;
    bool operator==(const TerminalSize& o) const
    {
        return columns == o.columns && rows == o.rows && cell.width == o.cell.width &&
               cell.height == o.cell.height;
    }
};

TerminalSize terminal_size(int fd)
{
    TerminalSize size;
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return size;
    size.columns = ws.ws_col;
    size.rows = ws.ws_row;
    if (ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0)
        size.cell = {ws.ws_xpixel / ws.ws_col, ws.ws_ypixel / ws.ws_row};
    return size;
}

class TerminalScreen final : public Screen {
public:
    TerminalScreen(Framebuffer& framebuffer, int in_fd, int out_fd,
                   const TerminalAbilities& abilities)
        : framebuffer_(framebuffer), in_fd_(in_fd), out_fd_(out_fd), abilities_(abilities)
    {
        lay_out_picture();
    }

    ~TerminalScreen() override { close(); }

    RestoreHook restore_hook() const override { return put_terminal_back; }

    bool start(std::string& why)
    {
        std::fflush(stdout);
        if (!take_terminal(in_fd_, out_fd_, picture_->enter_sequence(), picture_->leave_sequence(),
                           why))
            return false;
        open_ = true;
        show(true);
        return true;
    }

    void pixels_changed() override
    {
        if (redraw_requested()) {
            show(true);
            return;
        }
        if (now_ns() >= next_due_) show(false);
    }

    int wait_key() override
    {
        show(false);
        // A resize or a return from a stop between the look at the flag and the wait
        // must still end the wait: both are let in only while waiting.
        sigset_t wake{};
        sigset_t before{};
        sigemptyset(&wake);
        sigaddset(&wake, SIGWINCH);
        sigaddset(&wake, SIGCONT);
        sigprocmask(SIG_BLOCK, &wake, &before);
        sigset_t during_wait = before;
        sigdelset(&during_wait, SIGWINCH);
        sigdelset(&during_wait, SIGCONT);
        int key = 0;
        for (;;) {
            if (redraw_requested()) show(true);
            pollfd p{in_fd_, POLLIN, 0};
            const int ready = ppoll(&p, 1, nullptr, &during_wait);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) break;
            unsigned char byte = 0;
            const ssize_t n = read(in_fd_, &byte, 1);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n == 1) key = byte;
            break;  // a key, or no more keys to come
        }
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return key;
    }

    void close() override
    {
        if (!open_) return;
        open_ = false;
        release_terminal();
        if (in_fd_ != STDIN_FILENO) ::close(in_fd_);
        if (out_fd_ != STDOUT_FILENO) ::close(out_fd_);
    }

private:
    void lay_out_picture()
    {
        const HeldTerminalSignals held;  // chafa may start its threads
        size_ = terminal_size(out_fd_);
        const PictureLayout layout =
            lay_out(abilities_.picture, framebuffer_.width(), framebuffer_.height(), size_.columns,
                    size_.rows, size_.cell);
        picture_ = std::make_unique<TerminalPicture>(abilities_, layout, environ);
    }

    // Sends the picture when it changed; `whole`: all of it, after a resize or a stop.
    void show(bool whole)
    {
        std::string text;
        if (whole) {
            if (terminal_size(out_fd_) != size_) lay_out_picture();
            text = picture_->clear_sequence();
        }
        RowSpan rows = framebuffer_.take_changed();
        if (whole) rows = {0, framebuffer_.height() - 1};
        if (rows.empty()) return;
        const IndexedImage image{framebuffer_.pixels(), framebuffer_.width(), framebuffer_.height(),
                                 framebuffer_.width()};
        {
            const HeldTerminalSignals held;  // chafa starts its threads in its first frame
            text += picture_->frame(image, rows.first, rows.last);
        }
        write_all(out_fd_, text.data(), text.size());  // when the terminal went away, no matter
        next_due_ = now_ns() + redraw_interval_ns;
    }

    Framebuffer& framebuffer_;  // the picture shown
    int in_fd_;
    int out_fd_;
    TerminalAbilities abilities_;
    TerminalSize size_;
    std::unique_ptr<TerminalPicture> picture_;
    bool open_ = false;
    long long next_due_ = 0;
};

std::unique_ptr<Screen> open_terminal_screen(const ScreenRequest& request, std::string& why)
{
    const TerminalAbilities abilities = detect_abilities(environ);
    if (!abilities.usable) {
        const char* term = std::getenv("TERM");
        why = term && *term ? std::string("a terminal of type ") + term + " cannot show graphics"
                            : std::string("TERM is not set");
        return nullptr;
    }
    const int out_fd = terminal_fd(STDOUT_FILENO, O_WRONLY);
    if (out_fd < 0) {
        why = std::string("no terminal: ") + std::strerror(errno);
        return nullptr;
    }
    const int in_fd = terminal_fd(STDIN_FILENO, O_RDONLY);
    if (in_fd < 0) {
        why = std::string("no terminal to read keys from: ") + std::strerror(errno);
        if (out_fd != STDOUT_FILENO) close(out_fd);
        return nullptr;
    }
    auto screen = std::make_unique<TerminalScreen>(request.framebuffer, in_fd, out_fd, abilities);
    if (!screen->start(why)) {
        if (in_fd != STDIN_FILENO) close(in_fd);
        if (out_fd != STDOUT_FILENO) close(out_fd);
        return nullptr;
    }
    return screen;
}

}  // namespace

extern "C" [[gnu::visibility("default")]] const OpenScreen gfx_open_screen = open_terminal_screen;
