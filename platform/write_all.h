// Writing a whole buffer to a file descriptor, in as many writes as it takes.
#pragma once

#include <cstddef>

// Async-signal-safe: write(2) until all of `size` bytes are out; false when a write failed
// (errno says why) or wrote nothing.
bool write_all(int fd, const void* data, std::size_t size);
// Async-signal-safe: the same for a C string, and a closed pipe gives no SIGPIPE: the
// failure lines of the layer and its ways out keep the status they promise.
void write_text(int fd, const char* text);
