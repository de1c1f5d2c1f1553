// The terminal screen: the picture in the terminal itself, as an image or as coloured symbols.
// A shared object of its own, loaded only when chosen: chafa and GLib are loaded with it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "frame_sender.h"
#include "gfx/screens/screen.h"
#include "platform/clock.h"
#include "terminal_input.h"
#include "terminal_mode.h"
#include "terminal_picture.h"

extern "C" char** environ;

namespace {

constexpr long redraw_interval_ns = 100'000'000;  // at most ten pictures a second
constexpr long retry_interval_ns = 10'000'000;    // for more of a frame the terminal is taking
constexpr long long nanoseconds_per_ms = 1'000'000;
constexpr std::size_t read_size = 256;  // bytes of input read at once
constexpr char reset_attributes[] = "\033[0m";

// The terminal itself: standard input or output when they are one, /dev/tty otherwise.
int terminal_fd(int standard, int flags)
{
    if (isatty(standard)) return standard;
    return open("/dev/tty", flags | O_CLOEXEC | O_NOCTTY);
}

// For its lifetime a resize and a return from a stop are held, except inside a wait that
// passes `during_wait`: one that comes between a look at the flags and the wait still ends it.
struct WakingSignals {
    WakingSignals()
    {
        sigset_t wake{};
        sigemptyset(&wake);
        sigaddset(&wake, SIGWINCH);  // also what a return from a stop sends
        sigprocmask(SIG_BLOCK, &wake, &before);
        during_wait = before;
        sigdelset(&during_wait, SIGWINCH);
    }
    ~WakingSignals() { sigprocmask(SIG_SETMASK, &before, nullptr); }
    WakingSignals(const WakingSignals&) = delete;
    WakingSignals& operator=(const WakingSignals&) = delete;

    sigset_t before{};       // the mask to put back
    sigset_t during_wait{};  // the mask to wait with
};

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
        : framebuffer_(framebuffer),
          in_fd_(in_fd),
          out_fd_(out_fd),
          abilities_(abilities),
          sender_(std::make_unique<FrameSender>(out_fd)),
          escape_wait_ns_(escape_wait_ns(std::getenv("ESCDELAY")))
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
        // The screen is clear: the first frame goes out with the first pixels drawn, whole.
        framebuffer_.take_changed();
        whole_ = true;
        return true;
    }

    void pixels_changed() override
    {
        if (held_) return;
        if (redraw_requested()) {
            show(true);
            return;
        }
        if (now_ns() >= next_due_) show(false);
    }

    int wait_key() override
    {
        // A resize or a return from a stop between the look at the flag and the wait
        // must still end the wait: both are let in only while waiting.
        const WakingSignals signals;
        int key = 0;
        for (;;) {
            // The newest picture, once the terminal has taken the frame before it; a key
            // is taken once the picture has all gone out.
            show(redraw_requested());
            const bool writing = sender_->busy();
            pollfd p = writing ? pollfd{sender_->fd(), POLLOUT, 0} : pollfd{in_fd_, POLLIN, 0};
            const int ready = ppoll(&p, 1, nullptr, &signals.during_wait);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) break;
            if (writing) {
                sender_->write_some();
                continue;
            }
            unsigned char byte = 0;
            const ssize_t n = read(in_fd_, &byte, 1);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n == 1) key = byte;
            break;  // a key, or no more keys to come
        }
        return key;
    }

    void start_live() override { add_terminal_sequences(mouse_reports_on, mouse_reports_off); }

    bool read_input(InputEvent& event, int timeout_ms) override
    {
        const long long start = now_ns(CLOCK_MONOTONIC);
        const long long deadline = start + timeout_ms * nanoseconds_per_ms;
        // As in wait_key: a resize or a return from a stop always wakes the wait.
        const WakingSignals signals;
        bool got = false;
        for (;;) {
            if (redraw_requested()) {
                show(true);
                InputEvent resized;
                resized.kind = InputEvent::Kind::resized;
                events_.push_back(resized);
            }
            if (!events_.empty()) {
                event = events_.front();
                events_.pop_front();
                got = true;
                break;
            }
            send_waiting();
            const long long now = now_ns(CLOCK_MONOTONIC);
            if (input_.waiting() && now >= escape_deadline_) {
                input_.timed_out(events_);
                continue;
            }
            long long until = timeout_ms < 0 ? -1 : deadline;
            if (input_.waiting() && (until < 0 || escape_deadline_ < until))
                until = escape_deadline_;
            timespec wait{};
            if (until >= 0) {
                const long long left = std::max(0LL, until - now);
                wait.tv_sec = time_t(left / nanoseconds_per_second);
                wait.tv_nsec = long(left % nanoseconds_per_second);
            }
            const bool writing = sender_->busy();
            pollfd p[2] = {{in_fd_, POLLIN, 0}, {writing ? sender_->fd() : -1, POLLOUT, 0}};
            const int ready = ppoll(p, 2, until >= 0 ? &wait : nullptr, &signals.during_wait);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {  // the wait itself failed: no more input will come
                event = {};
                event.kind = InputEvent::Kind::closed;
                got = true;
                break;
            }
            if (ready == 0) {
                if (timeout_ms >= 0 && !input_.waiting() && now_ns(CLOCK_MONOTONIC) >= deadline)
                    break;  // the time is up, nothing came
                continue;
            }
            if (writing && p[1].revents) sender_->write_some();
            if (p[0].revents == 0) continue;
            char bytes[read_size];
            const ssize_t n = read(in_fd_, bytes, sizeof bytes);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {  // no more input will come
                InputEvent closed;
                closed.kind = InputEvent::Kind::closed;
                events_.push_back(closed);
                continue;
            }
            input_.feed(bytes, std::size_t(n), layout_, framebuffer_.width(), framebuffer_.height(),
                        events_);
            if (input_.waiting()) escape_deadline_ = now_ns(CLOCK_MONOTONIC) + escape_wait_ns_;
        }
        return got;
    }

    void hold_presentation() override { held_ = true; }

    bool covers_standard_output() const override { return out_fd_ == STDOUT_FILENO; }

    void present() override
    {
        held_ = false;
        show(false);
    }

    void set_overlay(const Overlay& overlay) override
    {
        if (overlay.lines == overlay_.lines) return;
        overlay_ = overlay;
        all_rows_ = true;  // the picture under the old text, or the image with the new
        if (!held_) show(false);
    }

    void close() override
    {
        if (!open_) return;
        open_ = false;
        sender_.reset();  // what has not gone out is dropped; the way back cancels the rest
        release_terminal();
        if (in_fd_ != STDIN_FILENO) ::close(in_fd_);
        if (out_fd_ != STDOUT_FILENO) ::close(out_fd_);
    }

private:
    void lay_out_picture()
    {
        const HeldTerminalSignals held;  // chafa may start its threads
        size_ = terminal_size(out_fd_);
        layout_ = lay_out(abilities_.picture, framebuffer_.width(), framebuffer_.height(),
                          size_.columns, size_.rows, size_.cell);
        picture_ = std::make_unique<TerminalPicture>(abilities_, layout_, environ);
    }

    // A picture presented while the one before it was still going out, sent once it has.
    void send_waiting()
    {
        if (waiting_ && !held_ && !sender_->busy()) show(false);
    }

    // The overlay's lines in the terminal's own text, over the symbols' top left.
    std::string overlay_text() const
    {
        std::string text;
        for (std::size_t i = 0; i < overlay_.lines.size(); ++i)
            text += "\033[" + std::to_string(layout_.top + 1 + int(i)) + ";" +
                    std::to_string(layout_.left + 1) + "H" + reset_attributes + " " +
                    overlay_.lines[i] + " ";
        return text;
    }

    // The framebuffer's pixels with the overlay over them, in `composed`.
    template <class Pixel>
    const Pixel* composed_with_overlay(std::vector<Pixel>& composed) const
    {
        const int width = framebuffer_.width();
        composed.resize(std::size_t(width) * std::size_t(framebuffer_.height()));
        for (int y = 0; y < framebuffer_.height(); ++y) {
            Pixel* out = &composed[std::size_t(y) * std::size_t(width)];
            if constexpr (std::is_same_v<Pixel, std::uint8_t>)
                overlay_.compose_row(y, framebuffer_.row(y), out, width);
            else overlay_.compose_row(y, framebuffer_.rgb_row(y), out, width);
        }
        return composed.data();
    }

    // Sends the picture when it changed and the terminal has taken the frame before;
    // otherwise the rows changed wait for the next frame, the newest picture then. `whole`:
    // all of it, on a clear screen, after a resize or a stop; the rest of a frame for the
    // screen before is dropped.
    void show(bool whole)
    {
        if (!open_) return;
        whole_ = whole_ || whole;
        if (whole) sender_->drop();
        if (sender_->busy()) {
            sender_->write_some();
            if (sender_->busy()) {
                waiting_ = true;
                next_due_ = now_ns() + retry_interval_ns;
                return;
            }
        }
        waiting_ = false;
        std::string text;
        RowSpan rows = framebuffer_.take_changed();
        if (whole_) {
            if (terminal_size(out_fd_) != size_) lay_out_picture();
            text = picture_->clear_sequence();
            whole_ = false;
            all_rows_ = true;
        }
        if (std::exchange(all_rows_, false)) rows = {0, framebuffer_.height() - 1};
        if (rows.empty()) return;
        const bool symbols = abilities_.picture == PictureKind::symbols;
        // An image carries the overlay's text in its pixels.
        const bool composed = !overlay_.empty() && !symbols;
        {
            const HeldTerminalSignals held;  // chafa starts its threads in its first frame
            if (framebuffer_.true_colour()) {
                RgbImage image = framebuffer_.rgb_image();
                if (composed) image.pixels = composed_with_overlay(composed_rgb_);
                // The picture's background, as the window takes it: its top-left pixel.
                text += picture_->frame(image, framebuffer_.rgb_at(0, 0), rows.first, rows.last);
            } else {
                IndexedImage image = framebuffer_.image();
                if (composed) image.pixels = composed_with_overlay(composed_);
                text += picture_->frame(image, rows.first, rows.last);
            }
        }
        if (symbols && !overlay_.empty()) text += overlay_text();
        sender_->send(std::move(text));  // when the terminal went away, no matter
        next_due_ = now_ns() + redraw_interval_ns;
    }

    Framebuffer& framebuffer_;  // the picture shown
    int in_fd_;
    int out_fd_;
    TerminalAbilities abilities_;
    TerminalSize size_;
    PictureLayout layout_;                     // where the picture lies on the terminal
    std::unique_ptr<FrameSender> sender_;      // one frame going out at a time; nullptr once closed
    bool held_ = false;                        // between hold_presentation and present
    bool waiting_ = false;                     // a newer picture waits for the last to go out
    bool whole_ = false;                       // the next frame clears the screen, sends every row
    bool all_rows_ = false;                    // the next frame sends every row
    TerminalInputReader input_;                // escape sequences and drags in progress
    std::deque<InputEvent> events_;            // live input not yet returned by read_input
    long long escape_deadline_ = 0;            // CLOCK_MONOTONIC: a lone Esc is a key after this
    long long escape_wait_ns_;                 // and its sequence not yet ended, from its last byte
    Overlay overlay_;                          // text over the picture
    std::vector<std::uint8_t> composed_;       // the picture with the overlay, for images
    std::vector<std::uint32_t> composed_rgb_;  // the same in true colour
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
