// A whole process run from a benchmark, as a user runs it: forked, executed, waited for.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// `words` run as one process (execvp: words[0] a path, or found in PATH); its exit status,
// 127 when it cannot start, 128 when it ends by a signal.
inline int run_process(std::vector<std::string> words)
{
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
