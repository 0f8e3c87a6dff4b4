// SPDX-License-Identifier: MIT
// Runs a program with its keys through a pipe of Windows' own, for the
// table's cases under wine, where a pipe handed on from the POSIX side
// reads its end as 0 bytes while a Windows pipe whose writer has gone
// fails with ERROR_BROKEN_PIPE:
//   pipe_keys PROGRAM [WORDS...]
// It reads all of its own standard input, writes it into a new pipe,
// closes the pipe's writing end and runs PROGRAM WORDS with the reading
// end as standard input and its own standard output and error. Its exit
// status is the program's; 2 when it cannot run it.
#include "child_process.hpp"

#include <windows.h>

namespace {

const DWORD time_limit_ms = 120000;
// The table's keys are a few thousand bytes at most: they fit a pipe, so
// that the whole of them is written before the program starts.
const DWORD most_keys = 60000;
char keys[most_keys];

} // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc < 2)
        return 2;
    DWORD count = 0, got = 0;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    while (count < most_keys && ReadFile(input, keys + count, most_keys - count, &got, nullptr) &&
           got > 0)
        count += got;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE reading, writing;
    if (!CreatePipe(&reading, &writing, &inherited, most_keys))
        return 2;
    SetHandleInformation(writing, HANDLE_FLAG_INHERIT, 0);
    DWORD written = 0;
    if (count > 0 && !WriteFile(writing, keys, count, &written, nullptr))
        return 2;
    CloseHandle(writing);
    PROCESS_INFORMATION child;
    if (!start_child(argv + 1, argc - 1, reading, GetStdHandle(STD_OUTPUT_HANDLE),
                     GetStdHandle(STD_ERROR_HANDLE), &child))
        return 2;
    CloseHandle(reading);
    DWORD status = 2;
    if (WaitForSingleObject(child.hProcess, time_limit_ms) != WAIT_OBJECT_0)
        TerminateProcess(child.hProcess, 2);
    GetExitCodeProcess(child.hProcess, &status);
    return static_cast<int>(status);
}
