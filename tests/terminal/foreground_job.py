# SPDX-License-Identifier: MIT
"""Runs a program as the foreground job of the terminal on standard input, the
way a job-control shell does, and reports on a descriptor what becomes of it:
python3 foreground_job.py [--background | --orphaned] [--ignore SIGNAL]... REPORT_FD PROGRAM [WORDS...]

The program gets a process group of its own with this process, the session
leader, as its parent in another group, so the group is not orphaned and a
stop signal really stops it. With --background it starts as a background
job, and SIGUSR1 to this process brings it to the foreground and continues
it, as a shell's fg does; SIGUSR2 takes the terminal back and continues the
job in the background, as bg does. With --orphaned it starts in the background in a
group that no parent outside it holds, which can never come forward: a
keeper in the group runs the program and reports on it, while its own parent
has ended; this process, the session leader, stays until the keeper's end. With --ignore the program starts with that signal ignored, as a
parent may leave it. The report lines are "started PID", "stopped SIGNAL"
and "ended STATUS" (a negative status is the ending signal).
"""
import fcntl
import os
import signal
import sys
import termios
import time

# How long the session leader waits for an orphaned group's program.
ORPHAN_TIME_LIMIT = 60


def keep_orphaned(report, program):
    """Runs the program in this group once the group is orphaned, reports
    on it, tells the session leader with SIGUSR1, and ends."""
    session_leader = os.getppid()
    parent = os.getpid()
    if os.fork() != 0:
        os._exit(0)
    deadline = time.monotonic() + ORPHAN_TIME_LIMIT
    while os.getppid() == parent and time.monotonic() < deadline:
        time.sleep(0.01)
    pid = os.fork()
    if pid == 0:
        os.execv(program[0], program)
    report.write("started %d\n" % pid)
    _, status = os.waitpid(pid, 0)
    report.write("ended %d\n" % os.waitstatus_to_exitcode(status))
    os.kill(session_leader, signal.SIGUSR1)
    os._exit(0)


def main():
    words = sys.argv[1:]
    orphaned = words[0] == "--orphaned"
    background = orphaned or words[0] == "--background"
    if background:
        words.pop(0)
    ignored = []
    while words[0] == "--ignore":
        ignored.append(int(words[1]))
        del words[:2]
    report = os.fdopen(int(words[0]), "w", buffering=1)
    program = words[1:]
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    # The session leader of an orphaned group's run stays until the keeper
    # has reported the end: its own end would take the terminal from the
    # session, and the program would no longer be a job of it.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1})
    # Handing the terminal to a group from outside the foreground raises
    # SIGTTOU. A hang-up of the terminal is the program's to meet: this
    # process stays to report its end.
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    pid = os.fork()
    if pid == 0:
        signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGUSR1})
        os.setpgid(0, 0)
        if not background:
            os.tcsetpgrp(0, os.getpid())
        # Python itself ignores SIGPIPE and SIGXFSZ; a shell passes them on
        # at their defaults.
        for number in (signal.SIGTTOU, signal.SIGHUP, signal.SIGPIPE, signal.SIGXFSZ):
            signal.signal(number, signal.SIG_DFL)
        for number in ignored:
            signal.signal(number, signal.SIG_IGN)
        if orphaned:
            keep_orphaned(report, program)
        os.execv(program[0], program)
    try:
        os.setpgid(pid, pid)
    except OSError:
        pass  # the child has done it already and may have run its program

    def bring_to_foreground(*_):
        os.tcsetpgrp(0, pid)
        os.kill(pid, signal.SIGCONT)

    def continue_in_background(*_):
        os.tcsetpgrp(0, os.getpgrp())
        os.kill(pid, signal.SIGCONT)

    if orphaned:
        os.waitpid(pid, 0)
        signal.sigtimedwait({signal.SIGUSR1}, ORPHAN_TIME_LIMIT)
        return
    signal.signal(signal.SIGUSR1, bring_to_foreground)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGUSR1})
    signal.signal(signal.SIGUSR2, continue_in_background)
    if not background:
        bring_to_foreground()
    report.write("started %d\n" % pid)
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if os.WIFSTOPPED(status):
            report.write("stopped %d\n" % os.WSTOPSIG(status))
            continue
        report.write("ended %d\n" % os.waitstatus_to_exitcode(status))
        return


if __name__ == "__main__":
    main()
