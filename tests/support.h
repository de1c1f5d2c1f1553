// Helpers the tests share: a headless screen, and running a program in a child process.
#pragma once

#include <functional>
#include <string>

// Opens the image screen on a scratch file, so that drawing works without a display.
void open_test_screen();

struct ChildResult {
    int status;          // exit status, or 128 + signal number
    std::string output;  // what it wrote to stderr
};

// Runs `body` in a forked child with stderr captured; the child exits 0 when body returns.
ChildResult run_in_child(const std::function<void()>& body);

std::string scratch_dir();  // a fresh folder of this test process's own
