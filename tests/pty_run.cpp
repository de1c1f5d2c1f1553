// Running a program on a pseudo-terminal, with a stand-in shell that reports stops and the end.
#include "pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Runs a program as the grandchild of the test: the test holds the terminal's master side, a
// forked session leader holds the slave side, and the program is the leader's child. Reports come
// back through one pipe as lines of a letter and a number (P process id, S stop signal, C
// continued, E exit status), and the byte F goes down a second pipe to continue the program. The
// constructor waits for P before it returns. Later waits drain the terminal into output_ while
// they watch for reports, and whichever one reads E records it in ended_ and status_, as it is
// sent only once.
constexpr int guard_ms = 60'000;  // against a hang only; nothing here is a measure of speed
constexpr int slice_ms = 50;

// Monotonic, so setting the system clock does not move a deadline.
long long now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1'000'000;
}

void write_report(int fd, char kind, int value)
{
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%c %d\n", kind, value);
    if (write(fd, line, size_t(n)) < 0) _exit(127);
}

// The session leader: starts the program in the foreground and reports what becomes of it.
[[noreturn]] void stand_in_shell(int slave, int report, int command,
                                 const std::vector<std::string>& argv, const PtyOptions& options)
{
    // A new session has no controlling terminal, which TIOCSCTTY needs in order to give it this
    // one.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    const pid_t program = fork();
    if (program == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);  // taking the foreground from the background
        tcsetpgrp(slave, getpid());
        signal(SIGTTOU, SIG_DFL);
        // An ignored signal stays ignored across execve, whereas a handler would be reset.
        for (const int s : options.ignored_signals) signal(s, SIG_IGN);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        const int null = open("/dev/null", O_RDWR);
        if (options.stdin_from_null) dup2(null, STDIN_FILENO);
        if (options.stdout_to_null) dup2(null, STDOUT_FILENO);
        close(null);
        // The slave may itself be descriptor 0, 1 or 2, and closing it then would close a standard
        // stream.
        if (slave > STDERR_FILENO) close(slave);
        close(report);
        close(command);
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> env;
        for (const std::string& e : options.environment)
            env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
        // No PATH search is made, so argv[0] must be a path; a failed start is reported as exit
        // status 127.
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    // Set here as well as in the child, so the group exists whichever process runs first.
    setpgid(program, program);
    signal(SIGTTOU, SIG_IGN);  // the shell sets the terminal from the background
    termios own{};
    termios program_settings{};
    tcgetattr(slave, &own);
    // Woken at once when the program stops or ends, as a shell is by SIGCHLD.
    sigset_t child{};
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    // Blocked so that the signal waits for signalfd instead of being discarded; done after the
    // fork, so the program does not inherit the mask.
    sigprocmask(SIG_BLOCK, &child, nullptr);
    const int child_changed = signalfd(-1, &child, SFD_CLOEXEC);
    write_report(report, 'P', program);
    for (;;) {
        pollfd p[2] = {{command, POLLIN, 0}, {child_changed, POLLIN, 0}};
        // A child that changed before SIGCHLD was blocked wakes nothing, so waitpid below is also
        // tried after each timeout of 50 ms.
        if (poll(p, 2, slice_ms) <= 0) p[0].revents = p[1].revents = 0;  // look all the same
        if (p[1].revents) {
            signalfd_siginfo info{};
            // Takes the pending signal off the descriptor, which would otherwise keep poll
            // returning at once.
            if (read(child_changed, &info, sizeof info) < 0) _exit(127);
        }
        char c = 0;
        if (p[0].revents && read(command, &c, 1) == 1 && c == 'F') {  // fg
            if (options.shell_takes_terminal) {
                // Settings, then foreground, then SIGCONT: the program must own the terminal again
                // before it runs.
                tcsetattr(slave, TCSADRAIN, &program_settings);
                tcsetpgrp(slave, program);
            }
            kill(-program, SIGCONT);
            write_report(report, 'C', 0);
        }
        int status = 0;
        const pid_t changed = waitpid(program, &status, WUNTRACED | WNOHANG);
        if (changed < 0) {
            if (errno == EINTR) continue;
            _exit(127);
        }
        if (changed == 0) continue;
        if (WIFSTOPPED(status)) {
            if (options.shell_takes_terminal) {  // as soon as it can, as a shell does
                tcgetattr(slave, &program_settings);
                tcsetpgrp(slave, getpgrp());
                tcsetattr(slave, TCSADRAIN, &own);
            }
            write_report(report, 'S', WSTOPSIG(status));
            continue;
        }
        // A program killed by SIGKILL (9) gives 128 + 9 = 137.
        write_report(report, 'E', WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        _exit(0);
    }
}

}  // namespace

std::string stty_form(const termios& t)
{
    char part[16];
    std::snprintf(part, sizeof part, "%x:%x:%x:%x", unsigned(t.c_iflag), unsigned(t.c_oflag),
                  unsigned(t.c_cflag), unsigned(t.c_lflag));
    std::string s = part;
    for (const cc_t c : t.c_cc) {
        std::snprintf(part, sizeof part, ":%x", unsigned(c));
        s += part;
    }
    return s;
}

PtyRun::PtyRun(const std::vector<std::string>& argv, const PtyOptions& options)
{
    int slave = -1;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options.columns);
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_xpixel = static_cast<unsigned short>(options.columns * options.cell_width);
    size.ws_ypixel = static_cast<unsigned short>(options.rows * options.cell_height);
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) std::abort();
    termios t{};
    tcgetattr(master_, &t);
    // Taken before the fork, so the program cannot have changed anything yet.
    before_ = stty_form(t);
    int pipe_fds[2];
    int command_fds[2];
    if (pipe(pipe_fds) != 0 || pipe(command_fds) != 0) std::abort();
    std::fflush(nullptr);
    session_ = fork();
    if (session_ == 0) {
        close(master_);
        close(pipe_fds[0]);
        close(command_fds[1]);
        stand_in_shell(slave, pipe_fds[1], command_fds[0], argv, options);
    }
    close(slave);
    // With this copy closed, the report pipe reads as ended once the session leader is gone.
    close(pipe_fds[1]);
    close(command_fds[0]);
    report_ = pipe_fds[0];
    command_ = command_fds[1];
    // read_some reads until nothing is left, which on a blocking descriptor would hang.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    char kind = 0;
    int value = 0;
    if (read_report(kind, value, guard_ms) && kind == 'P') program_ = value;
}

PtyRun::~PtyRun()
{
    if (!ended_ && program_ > 0) {
        kill(-program_, SIGKILL);  // its whole group: a wrapper's child too
        kill(-program_, SIGCONT);
        wait_exit();
    }
    // Reaps the leader, which exits after its E report, before the pipes it uses are closed.
    if (session_ > 0) waitpid(session_, nullptr, 0);
    close(master_);
    close(report_);
    close(command_);
}

// Waits for the first bytes only, then takes all there is; 0 means that nothing came or that the
// slave side is closed.
std::size_t PtyRun::read_some(int timeout_ms)
{
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return 0;
    char buffer[65536];
    std::size_t total = 0;
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0; total += std::size_t(n))
        output_.append(buffer, size_t(n));
    return total;
}

bool PtyRun::read_report(char& kind, int& value, int timeout_ms)
{
    std::string line;
    const long long end = now_ms() + timeout_ms;
    while (now_ms() < end) {
        // Keep reading the terminal meanwhile: the program must never block on a full one.
        pollfd p[2] = {{report_, POLLIN, 0}, {master_, POLLIN, 0}};
        if (poll(p, 2, slice_ms) <= 0) continue;
        if (p[1].revents) read_some(0);
        if (!p[0].revents) continue;
        char c = 0;
        // One byte at a time, so that a following report stays in the pipe for the next call; "S
        // 20" gives kind S and value 20.
        if (read(report_, &c, 1) != 1) return false;
        if (c != '\n') {
            line += c;
            continue;
        }
        return std::sscanf(line.c_str(), "%c %d", &kind, &value) == 2;
    }
    return false;
}

// The offset counts from the start of all output, so output().size() taken before an action limits
// the match to what arrives afterwards.
bool PtyRun::wait_for(const std::string& text, std::size_t from)
{
    return wait_until([&](const std::string& out) {
        return out.size() >= from && out.find(text, from) != std::string::npos;
    });
}

// Output already read is tested first, so a condition met earlier holds even after the end. A
// waiting report is only noticed, not read, which leaves it for wait_stopped or wait_exit.
bool PtyRun::wait_until(const std::function<bool(const std::string& output)>& done)
{
    const long long end = now_ms() + guard_ms;
    while (now_ms() < end) {
        if (done(output_)) return true;
        if (ended_) return false;
        pollfd p[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
        if (poll(p, 2, slice_ms) <= 0) continue;
        // Output goes before reports: done sees everything readable before a stop or end settles
        // the answer.
        if (p[0].revents && read_some(0) > 0) continue;
        if (p[1].revents) return done(output_);  // stopped or ended: there is no more for now
    }
    return false;
}

// The keys pass through the terminal's line settings, so byte 3 raises SIGINT where those settings
// make it the interrupt key.
void PtyRun::type(const std::string& keys)
{
    if (write(master_, keys.data(), keys.size()) < 0) std::abort();
}

void PtyRun::send_signal(int signal_number)
{
    kill(program_, signal_number);
}

// Reports queued before C are dropped, so a later wait_stopped sees a stop that followed this
// continue. An E met on the way is recorded and ends the wait.
void PtyRun::fg()
{
    if (write(command_, "F", 1) != 1) std::abort();
    char kind = 0;
    int value = 0;
    while (!ended_ && read_report(kind, value, guard_ms)) {
        if (kind == 'C') return;
        if (kind != 'E') continue;
        ended_ = true;
        status_ = value;
    }
}

void PtyRun::resize(int columns, int rows)
{
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
}

// Reads a single report; false can also mean that the guard ran out, with ended_ still false.
bool PtyRun::wait_stopped()
{
    char kind = 0;
    int value = 0;
    if (!read_report(kind, value, guard_ms)) return false;
    if (kind == 'S') return true;
    if (kind == 'E') {
        ended_ = true;
        status_ = value;
    }
    return false;
}

// Passes over stops and continues, and the guard starts afresh after each. Once the end is
// recorded, further calls return the same status; without an E report it stays -1.
int PtyRun::wait_exit()
{
    char kind = 0;
    int value = 0;
    while (!ended_ && read_report(kind, value, guard_ms)) {
        if (kind != 'E') continue;
        ended_ = true;
        status_ = value;
    }
    // The last output can still be in the terminal when E arrives: wait up to 50 ms for it, then
    // take whatever followed.
    read_some(slice_ms);
    read_some(0);
    return status_;
}

std::string PtyRun::settings() const
{
    termios t{};
    tcgetattr(master_, &t);
    return stty_form(t);
}
