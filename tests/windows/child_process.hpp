// SPDX-License-Identifier: MIT
// What the tests' own Windows programs share: starting the program under
// test with the words given and the standard handles chosen.
#pragma once

#include <windows.h>

#include <string.h>
#include <wchar.h>

// Starts words[0] with the words, each quoted, and the handles as its
// standard input, output and error. Returns false when it cannot.
inline bool start_child(wchar_t **words, int count, HANDLE input, HANDLE output, HANDLE error,
                        PROCESS_INFORMATION *child) {
    const size_t room = 4096;
    static wchar_t command[room];
    command[0] = L'\0';
    for (int n = 0; n < count; ++n) {
        wcsncat(command, L"\"", room - wcslen(command) - 1);
        wcsncat(command, words[n], room - wcslen(command) - 1);
        wcsncat(command, L"\" ", room - wcslen(command) - 1);
    }
    STARTUPINFOW start;
    memset(&start, 0, sizeof start);
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = input;
    start.hStdOutput = output;
    start.hStdError = error;
    return CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                          child) != 0;
}
