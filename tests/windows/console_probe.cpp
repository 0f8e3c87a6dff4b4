// SPDX-License-Identifier: MIT
// Runs a program in this console and reads the console back, for the tests
// of vorle.exe on wine's window console:
//   console_probe REPORT KEYS PROGRAM [WORDS...]
// With KEYS it waits for the first prompt, writes its row's characters and
// attributes to REPORT, and types the first key; with a second key it waits
// for the second prompt, writes the row where the first one stood and the
// second prompt's row, and types it. Then it writes the program's exit
// status and the console's modes and attributes before and after the run.
// Every wait has a time limit.
#include <windows.h>

#include <stdio.h>
#include <string.h>

namespace {

const DWORD time_limit_ms = 30000;
const DWORD look_every_ms = 50;
const SHORT most_rows = 200;
const SHORT row_cells = 60;
const char prompt_text[] = "---MORE---";

HANDLE screen;
HANDLE keyboard;

struct row_cells_read {
    char chars[row_cells + 1];
    WORD attributes[row_cells];
};

bool read_row(SHORT row, row_cells_read &read) {
    CHAR_INFO cells[row_cells];
    const COORD size = {row_cells, 1}, origin = {0, 0};
    SMALL_RECT area = {0, row, row_cells - 1, row};
    if (!ReadConsoleOutputA(screen, cells, size, origin, &area))
        return false;
    for (SHORT n = 0; n < row_cells; ++n) {
        const char c = cells[n].Char.AsciiChar;
        read.chars[n] = c >= 0x20 && c < 0x7F ? c : '.';
        read.attributes[n] = cells[n].Attributes;
    }
    read.chars[row_cells] = '\0';
    return true;
}

// The row, from after_row on, that shows the prompt's text; -1 when none
// does within the time limit.
SHORT wait_for_prompt(SHORT after_row) {
    for (DWORD waited = 0; waited < time_limit_ms; waited += look_every_ms) {
        for (SHORT row = after_row; row < most_rows; ++row) {
            row_cells_read read;
            if (read_row(row, read) && strstr(read.chars, prompt_text) != nullptr)
                return row;
        }
        Sleep(look_every_ms);
    }
    return -1;
}

void type_key(char key) {
    INPUT_RECORD records[2];
    memset(records, 0, sizeof records);
    for (int n = 0; n < 2; ++n) {
        records[n].EventType = KEY_EVENT;
        records[n].Event.KeyEvent.bKeyDown = n == 0;
        records[n].Event.KeyEvent.wRepeatCount = 1;
        records[n].Event.KeyEvent.wVirtualKeyCode =
            key == ' ' ? VK_SPACE : static_cast<WORD>(key - 'a' + 'A');
        records[n].Event.KeyEvent.uChar.AsciiChar = key;
    }
    DWORD written;
    WriteConsoleInputA(keyboard, records, 2, &written);
}

void report_row(FILE *report, const char *name, SHORT row) {
    row_cells_read read;
    if (row < 0 || !read_row(row, read)) {
        fprintf(report, "%s none\n", name);
        return;
    }
    fprintf(report, "%s %s\n%s_attributes", name, read.chars, name);
    for (SHORT n = 0; n < row_cells; ++n)
        fprintf(report, " %02x", read.attributes[n]);
    fprintf(report, "\n");
}

void report_console(FILE *report, const char *name) {
    DWORD input_mode = 0, output_mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    memset(&info, 0, sizeof info);
    GetConsoleMode(keyboard, &input_mode);
    GetConsoleMode(screen, &output_mode);
    GetConsoleScreenBufferInfo(screen, &info);
    fprintf(report, "%s input %lx output %lx attributes %x\n", name, input_mode, output_mode,
            info.wAttributes);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4)
        return 2;
    const char *const keys = argv[2];
    // The console itself, whatever the standard handles that wine passed
    // on; the program gets it as its standard input, output and error.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
    keyboard =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    FILE *report = fopen(argv[1], "w");
    if (report == nullptr)
        return 2;
    report_console(report, "before");
    char command[4096] = "";
    for (int n = 3; n < argc; ++n) {
        strncat(command, "\"", sizeof command - strlen(command) - 1);
        strncat(command, argv[n], sizeof command - strlen(command) - 1);
        strncat(command, "\" ", sizeof command - strlen(command) - 1);
    }
    STARTUPINFOA start;
    memset(&start, 0, sizeof start);
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = keyboard;
    start.hStdOutput = screen;
    start.hStdError = screen;
    PROCESS_INFORMATION child;
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &child)) {
        fprintf(report, "not started %lu\n", GetLastError());
        fclose(report);
        return 2;
    }
    if (keys[0] != '\0') {
        const SHORT first = wait_for_prompt(0);
        report_row(report, "prompt", first);
        type_key(keys[0]);
        if (keys[1] != '\0') {
            const SHORT second = first < 0 ? -1 : wait_for_prompt(first + 1);
            report_row(report, "erased", first);
            report_row(report, "second", second);
            type_key(keys[1]);
        }
    }
    DWORD status = 0;
    if (WaitForSingleObject(child.hProcess, time_limit_ms) != WAIT_OBJECT_0) {
        TerminateProcess(child.hProcess, 1);
        fprintf(report, "no end\n");
    }
    GetExitCodeProcess(child.hProcess, &status);
    fprintf(report, "exit %lu\n", status);
    report_console(report, "after");
    fclose(report);
    return 0;
}
