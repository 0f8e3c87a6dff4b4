# SPDX-License-Identifier: MIT
"""What the test scripts share: the program's own texts, the rule for a
tool that is missing (skipped outside CI, an error in it), and a bounded
run of a launcher that leaves nothing running."""
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

# The exit status that tells CTest a test was skipped.
SKIPPED = 77

PROMPT_TEXT = b"---MORE---[space to continue, or Q to quit]"
PROMPT = b"\033[7m" + PROMPT_TEXT + b" \033[m"
ERASE = b"\r" + b" " * 47 + b"\r"
# As the stream writes them: each line feed as CR LF.
USAGE = (b"Usage: vorle filename [numlines]\r\n\r\n"
         b"       where \"numlines\" is the number of text lines\r\n"
         b"       of a screenful (default=20)\r\n")


def open_failure(name):
    return b"Can't open file: " + name + b"\r\n"


def in_ci():
    return bool(os.environ.get("VORLE_CI"))


def find_tool(tool):
    """The tool's path; None when it is missing and the test may be skipped.
    In CI (VORLE_CI set) a missing tool is an error."""
    path = shutil.which(tool)
    if path is None and in_ci():
        raise SystemExit("%s not found, and CI needs it" % tool)
    return path


def need_tool(tool):
    """For unittest cases: the tool's path, or the case is skipped (outside
    CI) or fails (in CI)."""
    path = shutil.which(tool)
    if path is None:
        skip_for_want(tool)
    return path


def virtual_display():
    """For unittest cases: the command that runs a command on a virtual X
    display of its own (xvfb-run), or the case is skipped or fails as in
    need_tool. The server must not reset when its last client leaves, as
    it does by default: DOSBox's SDL opens the display, closes it and opens
    it again, and under load the second open met the reset and failed (18
    of 48 DOSBox starts, with 16 busy loops; none with -noreset). wine's
    programs, too, come and go on the display one after another."""
    return [need_tool("xvfb-run"), "-a", "-s", "-noreset -screen 0 1280x1024x24"]


def skip_for_want(what):
    """Skips the calling unittest case for want of something the machine
    lacks; in CI, where every tool is installed, that is a failure."""
    if in_ci():
        raise AssertionError("%s is missing, and CI needs it" % what)
    raise unittest.SkipTest("%s is missing" % what)


def skipped(reason):
    """Says why the calling script is skipped, in the line that the report
    after the tests (skipped_tests.py) looks for, and gives the status that
    tells CTest so."""
    print("skipped: " + reason)
    return SKIPPED


def built_program(path, needs):
    """The path of a program that the build makes only with a tool of its
    own (needs names it). "off" when the build was told to leave it out, and
    then the calling script is skipped; "none" when the tool is missing, and
    then it is skipped, or fails in CI."""
    if path == "off":
        sys.exit(skipped("the build was told to leave the program out (set to OFF)"))
    if path != "none":
        return path
    if in_ci():
        raise SystemExit("the build made no program: %s is missing, and CI needs it" % needs)
    sys.exit(skipped("the build made no program, %s is missing" % needs))


def run_suite():
    """Runs the calling module's unittest cases and exits with the status
    CTest reads: 1 if any failed, SKIPPED if none failed but some were
    skipped for want of a tool, 0 if all passed. Every suite and runner
    reports a skip this way."""
    result = unittest.main(verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        reasons = sorted(set(reason for _, reason in result.skipped))
        sys.exit(skipped("; ".join(reasons)))
    sys.exit(0)


# How often a bounded run looks whether its command has ended, and how long
# what the command left behind has to end once asked.
LOOK_EVERY = 0.05
GROUP_END_TIME_LIMIT = 10


def group_members(group):
    """The processes of the group that still run, by /proc (a zombie only
    waits to be reaped, as the command itself does until run_bounded
    reaps it)."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                # pid (name) state parent group ...: the name may hold spaces.
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if int(fields[2]) == group and fields[0] != "Z":
            members.append(int(entry))
    return members


def end_group(group, first_signal):
    """Ends every process of the group, by its number: first_signal, then
    SIGKILL to any left after GROUP_END_TIME_LIMIT. Waits until none is
    left."""
    for sent in (first_signal, signal.SIGKILL):
        for member in group_members(group):
            try:
                os.kill(member, sent)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + GROUP_END_TIME_LIMIT
        while group_members(group):
            if time.monotonic() > deadline:
                break
            time.sleep(LOOK_EVERY)
        else:
            return
    raise AssertionError("process group %d did not end" % group)


def run_bounded(command, time_limit, **popen_words):
    """Runs a launcher, such as xvfb-run (with its X server and whatever
    runs on it) or wine, whose children may outlive it: the command gets a
    session and process group of its own, and everything left in the
    group is ended when the command ends (by SIGTERM, so that a server may
    save its state) and at its time limit (by SIGKILL), before the command
    itself is reaped, so that the group's number cannot pass to another.
    Gives the command's exit status; raises subprocess.TimeoutExpired at
    the time limit, as subprocess.run does."""
    child = subprocess.Popen(command, start_new_session=True, **popen_words)
    deadline = time.monotonic() + time_limit
    try:
        while os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None:
            if time.monotonic() > deadline:
                end_group(child.pid, signal.SIGKILL)
                raise subprocess.TimeoutExpired(command, time_limit)
            time.sleep(LOOK_EVERY)
        end_group(child.pid, signal.SIGTERM)
    except BaseException:
        end_group(child.pid, signal.SIGKILL)
        raise
    finally:
        child.wait()
    return child.returncode
