// SPDX-License-Identifier: MIT
// The raw calls of os.hpp on POSIX systems, and main. open, fstat, read and
// close give the input; writev writes standard output and fstat tells
// whether it is a character device; termios gives single keys from a
// terminal, and sigaction keeps the terminal's settings safe while a key is
// awaited.
#include "os.hpp"
#include "pager.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What one writev takes; the rest of the parts go in the next call.
constexpr int most_parts = IOV_MAX < 256 ? IOV_MAX : 256;

int input_descriptor = -1;

// The terminal's settings, saved before the first key read; the signal
// handlers need them to put the terminal back, so they are global.
struct termios saved_settings;
struct termios key_settings;
volatile sig_atomic_t key_mode_on;

// A background job that changes the terminal's settings is stopped by
// SIGTTOU; once it is continued in the foreground, the change is made again.
bool set_terminal(const struct termios &settings) {
    int result;
    do
        result = tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

void restore_terminal() {
    if (key_mode_on) {
        set_terminal(saved_settings);
        key_mode_on = 0;
    }
}

void enter_key_mode() {
    if (!key_mode_on && set_terminal(key_settings))
        key_mode_on = 1;
}

// Signals that end the process by default: the terminal is put back first,
// then the signal ends the process as it would have without us.
constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2};
// Signals that stop it: put back, stop, and take up the key wait again.
constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr size_t handled_signal_count = sizeof ending_signals / sizeof *ending_signals +
                                        sizeof stopping_signals / sizeof *stopping_signals +
                                        1; // SIGCONT

void end_by_signal(int signal_number) {
    restore_terminal();
    signal(signal_number, SIG_DFL);
    raise(signal_number); // delivered as soon as the handler returns
}

void stop_by_signal(int signal_number) {
    const int saved_errno = errno;
    const bool was_in_key_mode = key_mode_on;
    restore_terminal();
    struct sigaction ours;
    sigaction(signal_number, nullptr, &ours);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr); // stops here until continued
    sigaction(signal_number, &ours, nullptr);
    if (was_in_key_mode)
        enter_key_mode();
    errno = saved_errno;
}

void continue_after_stop(int) {
    // A stop that could not be caught (SIGSTOP) may have left the terminal
    // to a shell that changed its settings: apply the key mode again.
    if (key_mode_on) {
        const int saved_errno = errno;
        set_terminal(key_settings);
        errno = saved_errno;
    }
}

struct handled_signal {
    int number;
    struct sigaction before;
};

// The dispositions that the key wait replaced, put back when it ends. The
// wait spans several key reads, so they outlive any one of them.
handled_signal handled[handled_signal_count];
size_t handled_count;
bool in_key_wait;

// Installs the handlers for the key wait, except where a signal is ignored:
// an ignored signal stays ignored.
void install_key_wait_handlers() {
    auto install = [](int number, void (*handler)(int)) {
        struct sigaction before;
        if (sigaction(number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            return;
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        if (sigaction(number, &action, nullptr) == 0)
            handled[handled_count++] = {number, before};
    };
    for (int number : ending_signals)
        install(number, end_by_signal);
    for (int number : stopping_signals)
        install(number, stop_by_signal);
    install(SIGCONT, continue_after_stop);
}

void remove_key_wait_handlers() {
    while (handled_count > 0) {
        --handled_count;
        sigaction(handled[handled_count].number, &handled[handled_count].before, nullptr);
    }
}

bool take_settings() {
    if (tcgetattr(STDIN_FILENO, &saved_settings) != 0)
        return false;
    key_settings = saved_settings;
    // No line editing, no echo, and no signal keys: Ctrl-C, Ctrl-Z and
    // Ctrl-\ arrive as codes. Output processing stays as it is.
    key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;
    return true;
}

// The terminal stays in key mode from the first key read at a prompt until
// the program writes or ends. Going back to line mode between two dropped
// keys would let a key typed in that moment be echoed, or Ctrl-C end the
// program.
void begin_key_wait() {
    if (in_key_wait)
        return;
    install_key_wait_handlers();
    enter_key_mode();
    in_key_wait = true;
}

ssize_t read_retrying(int descriptor, char *buffer, size_t size) {
    ssize_t got;
    do
        got = read(descriptor, buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

} // namespace

namespace os {

platform::opened open_input(const char *name, bool *reads_may_block) {
    int descriptor;
    do
        descriptor = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return platform::opened::no;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(descriptor);
        return platform::opened::no;
    }
    input_descriptor = descriptor;
    *reads_may_block = !S_ISREG(status.st_mode);
    return platform::opened::yes;
}

long read_input(char *buffer, size_t size) {
    return read_retrying(input_descriptor, buffer, size);
}

bool close_input() {
    const int descriptor = input_descriptor;
    input_descriptor = -1;
    // Linux releases the descriptor even when close is interrupted.
    return close(descriptor) == 0 || errno == EINTR;
}

key_input standard_input_kind() {
    if (isatty(STDIN_FILENO) && take_settings())
        return key_input::terminal;
    struct stat status;
    return fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode) ? key_input::disk_file
                                                                        : key_input::other;
}

long read_standard_input(char *buffer, size_t size) {
    return read_retrying(STDIN_FILENO, buffer, size);
}

int read_terminal_key() {
    begin_key_wait();
    unsigned char key;
    if (read_retrying(STDIN_FILENO, reinterpret_cast<char *>(&key), 1) != 1)
        return -1;
    return key;
}

void leave_key_mode() {
    if (!in_key_wait)
        return;
    restore_terminal();
    remove_key_wait_handlers();
    in_key_wait = false;
}

long write_standard_output(const output_part *parts, int count) {
    struct iovec vector[most_parts];
    if (count > most_parts)
        count = most_parts;
    for (int n = 0; n != count; ++n)
        vector[n] = {const_cast<char *>(parts[n].bytes), parts[n].length};
    ssize_t written;
    do
        written = writev(STDOUT_FILENO, vector, count);
    while (written < 0 && errno == EINTR);
    return written > 0 ? written : -1;
}

bool standard_output_is_device() {
    struct stat status;
    return fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
}

} // namespace os

int main(int argc, char **argv) {
    return run_pager(argc, argv);
}
