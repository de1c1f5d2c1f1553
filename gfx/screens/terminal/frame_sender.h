// Pictures to a terminal without waiting for it: one frame going out at a time.
#pragma once

#include <cstdint>
#include <string>

// Writes through a descriptor of its own for the terminal `fd` is open on, set not to block
// (the shared one is left as it is); where none can be had, through `fd` itself, blocking.
class FrameSender {
public:
    explicit FrameSender(int fd);
    ~FrameSender();
    FrameSender(const FrameSender&) = delete;
    FrameSender& operator=(const FrameSender&) = delete;

    bool busy() const { return sent_ < pending_.size(); }  // a frame has not all gone out
    int fd() const { return fd_; }                         // to poll for writing while busy
    // Starts sending `text`; only when not busy. Writes what the terminal takes now.
    void send(std::string text);
    void write_some();  // more of the frame, as much as the terminal takes now
    void drop();        // forgets what has not gone out
    std::int64_t frames() const { return frames_; }  // sent or begun
    std::int64_t bytes() const { return bytes_; }    // of those frames

private:
    int fd_;
    bool own_fd_;
    std::string pending_;
    std::size_t sent_ = 0;  // bytes of pending_ written
    std::int64_t frames_ = 0;
    std::int64_t bytes_ = 0;
};
