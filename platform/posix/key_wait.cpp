// SPDX-License-Identifier: MIT
// The key wait on a POSIX terminal: read_terminal_key, leave_key_mode and
// restore_terminal of os.hpp; and give_back_keys_on_ending_signal, which
// shares the wait's handlers of the signals that end the process. It uses
//   tcgetattr, tcsetattr (TCSANOW)  to save the settings and to switch to
//                                   key mode at a prompt: no ICANON, ECHO,
//                                   ISIG, IEXTEN or IXON, VMIN 1, VTIME 0;
//                                   and to text mode between prompts, from
//                                   the first one to the end: ISIG and IXON
//                                   as they were, so that Ctrl-C, Ctrl-Z and
//                                   Ctrl-S act, and keys typed meanwhile
//                                   wait unechoed for the next prompt;
//                                   OPOST stays
//   tcgetpgrp, getpgrp              whether the job is in the foreground
//   read of no bytes                waits in the background: SIGTTIN stops
//                                   the job, EIO says it never comes
//                                   forward (kill 0 SIGTTIN where an empty
//                                   read makes no check)
//   poll, read                      one byte at a time, with a time limit
//                                   while an escape sequence is under way
//   isatty                          whether the prompt is shown again after
//                                   a stop (only on a terminal)
//   sigaction, signal, raise,       handlers for every signal that ends or
//   sigprocmask                     stops the process, which put the
//                                   terminal back first
//   lseek                           keys read ahead from a disk file, given
//                                   back by the handlers of the signals
//                                   that end the process
#include "os.hpp"
#include "terminal_keys.hpp"
#include "wait_for.hpp"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How long the rest of an escape sequence may take to arrive: far less
// than a person can notice, far more than a terminal takes to send it, so
// that a lone Escape is dropped at once and a key typed after it acts.
constexpr int sequence_time_limit_ms = 50;
// Once the bytes show that a sequence, string or mouse report has begun,
// its rest may take longer, as over a slow link or for a long answer.
constexpr int shown_sequence_time_limit_ms = 1000;
// How often a background job looks again whether it has come forward,
// where an empty read does not stop it.
constexpr int background_check_interval_ms = 100;

// The terminal's settings, saved when key mode begins, and the two modes
// made from them; the signal handlers need them to put the terminal back,
// so they are global.
struct termios saved_settings;
struct termios key_settings;
struct termios text_settings;
enum terminal_mode { user_mode, text_mode, key_mode };
// The mode that the terminal has from this program (user_mode: none, the
// saved settings are the terminal's own), and the one it should have.
volatile sig_atomic_t applied_mode;
volatile sig_atomic_t wanted_mode;
// Set from the first key wait to the end, while the handlers are in place.
volatile sig_atomic_t key_waits_begun;
// Set when the key wait goes on after a stop: the shell's job messages have
// scrolled the prompt away meanwhile.
volatile sig_atomic_t wait_resumed;

bool same_settings(const struct termios &a, const struct termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool set_terminal(const struct termios &settings) {
    int result;
    do
        result = tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// The signals whose handlers touch the settings. Each handler runs with
// all of them blocked, and so does a change of the settings outside them,
// so that no handler finds the settings half copied.
sigset_t handled_set;

// Not in the foreground, the terminal belongs to another program, whose
// settings stay as they are; the saved ones are taken again once the job
// comes forward. A terminal that is not the controlling one (tcgetpgrp
// fails) knows no job control and is always ours.
bool in_foreground() {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground < 0 || foreground == getpgrp();
}

void restore_terminal() {
    if (applied_mode != user_mode) {
        if (in_foreground())
            set_terminal(saved_settings);
        applied_mode = user_mode;
    }
}

// Takes the terminal's settings as they are now to put back at the end, and
// switches it to the wanted mode. A terminal still in one of the modes after
// a stop that could not be caught keeps the settings saved before. Called
// only in the foreground, so that the settings are the ones the user works
// with, not those of whichever program had the terminal meanwhile. The mode
// is marked before the switch: a handler that puts back the settings before
// they changed does no harm, while one that found no mode after the switch
// would leave the terminal without echo. TCSANOW keeps the keys typed
// ahead. Returns false when the terminal refuses the settings.
bool save_settings_and_switch() {
    sigset_t mask_before;
    sigprocmask(SIG_BLOCK, &handled_set, &mask_before);
    struct termios now;
    bool switched = tcgetattr(STDIN_FILENO, &now) == 0;
    if (switched) {
        if (applied_mode == user_mode ||
            !(same_settings(now, key_settings) || same_settings(now, text_settings))) {
            saved_settings = now;
            // No line editing and no echo, so that a key typed while the
            // text is written waits unseen; the signal keys and flow control
            // as they were. Output processing stays as it is.
            text_settings = now;
            text_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
            text_settings.c_cc[VMIN] = 1;
            text_settings.c_cc[VTIME] = 0;
            // At a prompt no signal keys either: Ctrl-C, Ctrl-Z and the quit
            // key arrive as codes.
            key_settings = text_settings;
            key_settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
            key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
        }
        const sig_atomic_t mode = wanted_mode;
        applied_mode = mode;
        switched = set_terminal(mode == key_mode ? key_settings : text_settings);
    }
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
    return switched;
}

// A background job waits to be brought forward before it touches the
// terminal. A read from the background stops the job with SIGTTIN, as job
// control expects, and fails with EINTR once it goes on (the handler has no
// SA_RESTART); asking for no byte, it takes none. It fails with EIO where
// the job can never come forward: SIGTTIN ignored, or an orphaned group.
// Returns false then. A system that makes no check on an empty read gets
// the stop sent as the read would send it.
bool wait_for_foreground() {
    while (!in_foreground()) {
        char byte;
        const ssize_t got = read(STDIN_FILENO, &byte, 0);
        if (got < 0 && errno != EINTR)
            return false;
        if (got == 0 && !in_foreground()) {
            struct sigaction stop;
            if (sigaction(SIGTTIN, nullptr, &stop) != 0 || stop.sa_handler == SIG_IGN)
                return false;
            kill(0, SIGTTIN);
            poll(nullptr, 0, background_check_interval_ms);
        }
    }
    return true;
}

// Signals that end the process by default: the terminal is put back first,
// then the signal ends the process as it would have without us, with a core
// dump where that is its default.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGIO
    SIGIO,
#elif defined(SIGPOLL)
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
// Signals that stop it: put back, stop, and take up the key wait again.
constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// The real-time signals, whose numbers are known only at run time, end the
// process too.
constexpr size_t most_real_time_signals = 64;
constexpr size_t most_handled_signals =
    sizeof ending_signals / sizeof *ending_signals + most_real_time_signals +
    sizeof stopping_signals / sizeof *stopping_signals + 1; // SIGCONT

// Keys read ahead from a disk file: where standard input stood before the
// first of them, and how many have been used since (the caller's count).
// The handlers of the ending signals need them, so they are global.
off_t keys_start;
const volatile long *keys_used;

void end_by_signal(int signal_number) {
    // The same seek as at the end: made twice, it moves nothing.
    if (keys_used != nullptr)
        lseek(STDIN_FILENO, keys_start + *keys_used, SEEK_SET);
    restore_terminal();
    signal(signal_number, SIG_DFL);
    raise(signal_number); // delivered as soon as the handler returns
}

void stop_by_signal(int signal_number) {
    const int saved_errno = errno;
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
    errno = saved_errno;
}

// Every stop ends in SIGCONT, the ones that could not be caught (SIGSTOP)
// too. Back in the foreground, the settings are read again, since the user
// may have changed them meanwhile, and the mode is taken up again; in the
// background that waits for the next key wait. A prompt is shown again
// only where the stop came at one.
void continue_after_stop(int) {
    const int saved_errno = errno;
    if (key_waits_begun) {
        if (wanted_mode == key_mode)
            wait_resumed = 1;
        if (in_foreground())
            save_settings_and_switch();
    }
    errno = saved_errno;
}

struct handled_signal {
    int number;
    struct sigaction before;
};

// The dispositions that the key wait replaced, put back when it ends. The
// wait spans several key reads, so they outlive any one of them.
handled_signal handled[most_handled_signals];
size_t handled_count;

// Installs a handler for the key wait, except where the signal is ignored:
// an ignored signal stays ignored.
void install(int number, void (*handler)(int)) {
    for (size_t n = 0; n != handled_count; ++n)
        if (handled[n].number == number)
            return;
    struct sigaction before;
    if (handled_count == most_handled_signals || sigaction(number, nullptr, &before) != 0 ||
        before.sa_handler == SIG_IGN)
        return;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_mask = handled_set;
    if (sigaction(number, &action, nullptr) == 0)
        handled[handled_count++] = {number, before};
}

// Calls each(number, handler) for every signal that ends the process.
template <typename each_signal> void for_ending_signals(each_signal each) {
    for (int number : ending_signals)
        each(number, end_by_signal);
#ifdef SIGRTMIN
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        each(number, end_by_signal);
#endif
}

// Calls each(number, handler) for every signal that the key wait handles.
template <typename each_signal> void for_handled_signals(each_signal each) {
    for_ending_signals(each);
    for (int number : stopping_signals)
        each(number, stop_by_signal);
    each(SIGCONT, continue_after_stop);
}

// Installs the handlers of the signals that for_signals(each) names, each
// of them run with all of them blocked.
template <typename signal_set> void install_handlers(signal_set for_signals) {
    sigemptyset(&handled_set);
    for_signals([](int number, void (*)(int)) { sigaddset(&handled_set, number); });
    for_signals(install);
}

void install_key_wait_handlers() {
    install_handlers([](auto each) { for_handled_signals(each); });
}
void remove_key_wait_handlers() {
    while (handled_count > 0) {
        --handled_count;
        sigaction(handled[handled_count].number, &handled[handled_count].before, nullptr);
    }
}

// The terminal stays in key mode from the first key read at a prompt until
// the program writes, and in text mode from then on to the next prompt or
// the end: the handlers stay in place from the first prompt to the end.
// Going back to line mode between two dropped keys would let a key typed in
// that moment be echoed, or Ctrl-C end the program.
void install_signal_handlers() {
    if (key_waits_begun)
        return;
    install_key_wait_handlers();
    key_waits_begun = 1;
}

// Where the terminal's bytes stand between two key reads: a key may be the
// first byte of a UTF-8 character whose next bytes the next read takes.
escape_sequence_state terminal_sequence;

// What read_terminal_byte gives when no byte came within its time limit.
constexpr int time_ran_out = -4;
static_assert(time_ran_out != platform::keys_ended && time_ran_out != platform::key_read_failed &&
                  time_ran_out != platform::key_wait_resumed,
              "a result of its own");

// Reads one byte from the terminal in key mode. Returns it,
// key_read_failed when the terminal fails or hangs up or the job can never
// come forward, key_wait_resumed after a stop, and time_ran_out
// when time_limit_ms passed first.
int read_terminal_byte(int time_limit_ms) {
    for (;;) {
        // A stop, or a start in the background, may have left key mode.
        if (!wait_for_foreground() || (applied_mode != key_mode && !save_settings_and_switch()))
            return platform::key_read_failed;
        // Back in the foreground after a stop, the prompt is shown again
        // where the screen is the terminal; a redirected output's bytes
        // stay as they are.
        if (wait_resumed) {
            wait_resumed = 0;
            if (isatty(STDOUT_FILENO))
                return platform::key_wait_resumed;
        }
        const waited outcome = wait_for(STDIN_FILENO, POLLIN, time_limit_ms);
        if (outcome == waited::interrupted)
            continue;
        if (outcome != waited::ready)
            return outcome == waited::time_ran_out ? time_ran_out : platform::key_read_failed;
        unsigned char byte;
        const ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 1)
            return byte;
        // In key mode a read gives at least one byte (VMIN 1) until the
        // terminal is gone: its end is a hang-up, not the end of the keys.
        if (got == 0)
            return platform::key_read_failed;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return platform::key_read_failed;
    }
}

} // namespace

namespace os {

int read_terminal_key() {
    install_signal_handlers();
    wanted_mode = key_mode;
    escape_sequence_state &sequence = terminal_sequence;
    for (;;) {
        const int time_limit_ms = !sequence_begun(sequence)  ? -1
                                  : sequence_shown(sequence) ? shown_sequence_time_limit_ms
                                                             : sequence_time_limit_ms;
        const int byte = read_terminal_byte(time_limit_ms);
        if (byte == time_ran_out) {
            end_sequence(sequence);
            continue;
        }
        if (byte < 0)
            return byte;
        const int key = key_from_terminal_byte(sequence, static_cast<unsigned char>(byte));
        if (key >= 0)
            return key;
    }
}

void leave_key_mode() {
    wait_resumed = 0;
    if (!key_waits_begun || wanted_mode == text_mode)
        return;
    wanted_mode = text_mode;
    // In the background the terminal is another program's: the mode waits
    // for the next prompt.
    if (applied_mode == key_mode && in_foreground())
        save_settings_and_switch();
}

void give_back_keys_on_ending_signal(const volatile long *used) {
    if (used == nullptr) {
        keys_used = nullptr;
        remove_key_wait_handlers();
        return;
    }
    keys_start = lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (keys_start < 0)
        return;
    keys_used = used;
    install_handlers([](auto each) { for_ending_signals(each); });
}

void restore_terminal() {
    wait_resumed = 0;
    terminal_sequence = escape_sequence_state();
    if (!key_waits_begun)
        return;
    ::restore_terminal();
    remove_key_wait_handlers();
    wanted_mode = user_mode;
    key_waits_begun = 0;
}

} // namespace os
