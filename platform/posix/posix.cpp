// The pager on POSIX systems. open, fstat, read and close give the input;
// writev puts out standard output's queue and fstat tells whether
// descriptor 1 is a character device (see standard_output.hpp); termios gives single
// keys from a terminal, and sigaction keeps the terminal's settings safe
// while a key is awaited.
#include "pager.hpp"
#include "platform.hpp"
#include "redirected_keys.hpp"
#include "standard_output.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

namespace {

// One pipe's worth by default: larger blocks made whole-file copies into a
// pipe slower, not faster.
constexpr size_t input_block_size = 64 * 1024;

// The input stream's buffer and what the stream knows of its file, kept
// here because they belong to the open stream, not to any one read.
char input_block[input_block_size];
bool input_may_block;

enum class key_source { unknown, terminal, other };
key_source keys_from = key_source::unknown;
bool keys_may_block;

// The terminal's settings, saved before the first key read; the signal
// handlers need them to put the terminal back, so they are global.
struct termios saved_settings;
struct termios key_settings;
volatile sig_atomic_t key_mode_on;

bool write_iovecs(struct iovec *parts, int count) {
    while (count > 0) {
        const ssize_t written = writev(STDOUT_FILENO, parts, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        size_t left = static_cast<size_t>(written);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char *>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return true;
}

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
                                        sizeof stopping_signals / sizeof *stopping_signals + 1;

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
// wait spans several read_key calls, so they outlive any one of them.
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

void end_key_wait() {
    if (!in_key_wait)
        return;
    restore_terminal();
    remove_key_wait_handlers();
    in_key_wait = false;
}

ssize_t read_retrying(int descriptor, char *buffer, size_t size) {
    ssize_t got;
    do
        got = read(descriptor, buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

int read_terminal_key() {
    begin_key_wait();
    unsigned char key;
    const ssize_t got = read_retrying(STDIN_FILENO, reinterpret_cast<char *>(&key), 1);
    if (got != 1) {
        end_key_wait();
        return -1;
    }
    return key;
}

void find_key_source() {
    struct stat status;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_settings) == 0) {
        keys_from = key_source::terminal;
        key_settings = saved_settings;
        // No line editing, no echo, and no signal keys: Ctrl-C, Ctrl-Z and
        // Ctrl-\ arrive as codes. Output processing stays as it is.
        key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
        key_settings.c_cc[VMIN] = 1;
        key_settings.c_cc[VTIME] = 0;
        return;
    }
    keys_from = key_source::other;
    keys_may_block = !(fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode));
}

} // namespace

namespace platform {

int open_input(const char *name) {
    int handle;
    do
        handle = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return -1;
    struct stat status;
    if (fstat(handle, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(handle);
        return -1;
    }
    input_may_block = !S_ISREG(status.st_mode);
    return handle;
}

long read_input(int handle, const char **bytes) {
    if (input_may_block && !standard_output::flush_queue())
        return -1;
    *bytes = input_block;
    return read_retrying(handle, input_block, sizeof input_block);
}

bool close_input(int handle) {
    // Linux releases the descriptor even when close is interrupted.
    return close(handle) == 0 || errno == EINTR;
}

bool write_text(const char *text, unsigned long length) {
    end_key_wait();
    return standard_output::write_text(text, length);
}

bool write_message(const char *message) {
    end_key_wait();
    return standard_output::write_message(message);
}

int read_key() {
    if (keys_from == key_source::unknown)
        find_key_source();
    if (keys_from == key_source::terminal)
        return standard_output::flush_queue() ? read_terminal_key() : -1;
    return redirected_keys::next_key(keys_may_block);
}

bool flush_output() {
    end_key_wait();
    return standard_output::flush_all();
}

const char *find_byte(const char *begin, const char *end, char byte) {
    const void *found = memchr(begin, byte, static_cast<size_t>(end - begin));
    return found != nullptr ? static_cast<const char *>(found) : end;
}

} // namespace platform

namespace standard_output {

bool is_character_device() {
    struct stat status;
    return fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
}

// One system call for both parts where it can.
bool write_both(const char *first, size_t first_length, const char *second, size_t second_length) {
    struct iovec parts[2] = {{const_cast<char *>(first), first_length},
                             {const_cast<char *>(second), second_length}};
    return write_iovecs(parts, 2);
}

} // namespace standard_output

long redirected_keys::read_standard_input(char *buffer, size_t size) {
    return read_retrying(STDIN_FILENO, buffer, size);
}

int main(int argc, char **argv) {
    return run_pager(argc, argv);
}
