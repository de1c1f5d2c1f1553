// A program run on a pseudo-terminal of its own, in the foreground as a shell would start it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

struct PtyOptions {
    std::vector<std::string> environment;  // the program's whole environment, NAME=VALUE
    int columns = 100;
    int rows = 30;
    int cell_width = 0;  // pixels the terminal says a cell has; 0: it tells none
    int cell_height = 0;
    bool stdin_from_null = false;  // standard input redirected; keys must come from /dev/tty
    bool stdout_to_null = false;   // standard output redirected
    // The stand-in shell acts as a job-control shell does: when the program (or a wrapper
    // such as `sh -c` in its process group) stops, it takes the terminal back with its own
    // settings at once; fg() gives it back and continues the group.
    bool shell_takes_terminal = false;
    std::vector<int> ignored_signals{};  // ignored when the program starts, as under nohup
};

// The program runs in a process group of its own, in the foreground of a session whose
// leader is a small stand-in for a shell, so that stopping it works as under job control.
class PtyRun {
public:
    PtyRun(const std::vector<std::string>& argv, const PtyOptions& options);
    ~PtyRun();  // ends the program if it still runs
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    // Reads what the program writes until `text` appears at or after `from`; false when the
    // program ended (or a generous guard against hanging ran out) first.
    bool wait_for(const std::string& text, std::size_t from = 0);
    // The same, for any test of the output.
    bool wait_until(const std::function<bool(const std::string& output)>& done);
    void type(const std::string& keys);   // as if typed on the keyboard
    void send_signal(int signal_number);  // to the program
    void fg();  // as a shell's fg: terminal back to the program, SIGCONT; returns once sent
    void resize(int columns, int rows);  // the terminal's new size; the program gets SIGWINCH
    bool wait_stopped();                 // false when it ended instead
    int wait_exit();                     // exit status, or 128 + the signal that ended it

    const std::string& output() const { return output_; }  // everything written so far
    std::string settings() const;  // the terminal settings now, in the form `stty -g` prints
    const std::string& settings_before() const { return before_; }

private:
    std::size_t read_some(int timeout_ms);  // bytes read
    bool read_report(char& kind, int& value, int timeout_ms);

    int master_ = -1;
    int report_ = -1;   // the stand-in shell tells of stops, continues and the end here
    int command_ = -1;  // and is told to continue the program here
    pid_t session_ = -1;
    pid_t program_ = -1;
    int status_ = -1;
    bool ended_ = false;
    std::string output_;
    std::string before_;
};

std::string stty_form(const termios& t);  // iflag:oflag:cflag:lflag:cc... in hex, as `stty -g`
