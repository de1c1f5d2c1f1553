// Helpers the tests share.
#include "support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "gfx/graphics.h"

std::string scratch_dir()
{
    static std::string dir;
    if (dir.empty()) {
        std::string pattern = "/tmp/egg-test-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
    }
    return dir;
}

void open_test_screen()
{
    const std::string choice = "png:" + scratch_dir() + "/screen.png";
    setenv("GFX_SCREEN", choice.c_str(), 1);
    int driver = DETECT;
    int mode = 0;
    initgraph(&driver, &mode, "");
}

ChildResult run_in_child(const std::function<void()>& body)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) std::abort();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        body();
        std::fflush(nullptr);
        _exit(0);
    }
    close(pipe_fds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {code, output};
}
