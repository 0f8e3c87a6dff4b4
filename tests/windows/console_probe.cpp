// SPDX-License-Identifier: MIT
// Runs a program in this console and reads the console back, for the tests
// of vorle.exe on wine's window console:
//   console_probe REPORT KEYS PROGRAM [WORDS...]
// With KEYS it waits for the first prompt, writes its row's characters and
// attributes to REPORT, and types the keys in turn ("^C" stands for
// Ctrl-C): after a space it waits for the second prompt and writes the row
// where the first one stood and the second prompt's row. KEYS "break"
// instead waits for the program's first text on the console, sends a Ctrl-C
// event to the console while the program writes, and after the program's
// end writes whether a prompt was shown. KEYS "typed-break" waits for the
// first prompt, types a space, and once text follows it types Ctrl-C as a
// key, as a user does while the next screenful is written, writing the
// console's input mode at that moment; after the end it writes whether a
// prompt was shown again. Then it writes the program's exit
// status, the row the cursor stands in, the row that holds the open-failure
// message (in UTF-8) if there is one, and the console's modes and
// attributes before and after the run. Every wait has a time limit. The
// words are taken and passed on in UTF-16.
#include "child_process.hpp"

#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

namespace {

// Under wine on a busy machine a program may take many seconds to start.
const DWORD time_limit_ms = 120000;
const DWORD look_every_ms = 50;
const SHORT most_rows = 200;
const SHORT row_cells = 60;
const char prompt_text[] = "---MORE---";
// How the lines of the tests' files begin.
const char line_text[] = "line ";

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

// The first row from after_row on that shows text; -1 when none does.
SHORT find_row(const char *text, SHORT after_row) {
    for (SHORT row = after_row; row < most_rows; ++row) {
        row_cells_read read;
        if (read_row(row, read) && strstr(read.chars, text) != nullptr)
            return row;
    }
    return -1;
}

// The first row from after_row on that shows text, once one does; -1 when
// none does within the time limit.
SHORT wait_for_row(const char *text, SHORT after_row) {
    for (DWORD waited = 0; waited < time_limit_ms; waited += look_every_ms) {
        const SHORT row = find_row(text, after_row);
        if (row >= 0)
            return row;
        Sleep(look_every_ms);
    }
    return -1;
}

void type_key(char key) {
    const bool control = key == 3;
    INPUT_RECORD records[2];
    memset(records, 0, sizeof records);
    for (int n = 0; n < 2; ++n) {
        records[n].EventType = KEY_EVENT;
        records[n].Event.KeyEvent.bKeyDown = n == 0;
        records[n].Event.KeyEvent.wRepeatCount = 1;
        records[n].Event.KeyEvent.wVirtualKeyCode = key == ' ' ? VK_SPACE
                                                    : control  ? 'C'
                                                               : static_cast<WORD>(key - 'a' + 'A');
        records[n].Event.KeyEvent.dwControlKeyState = control ? LEFT_CTRL_PRESSED : 0;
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

// The first row that begins with the open-failure message, in UTF-8.
void report_message(FILE *report) {
    const wchar_t message[] = L"Can't open file: ";
    for (SHORT row = 0; row < most_rows; ++row) {
        CHAR_INFO cells[row_cells];
        const COORD size = {row_cells, 1}, origin = {0, 0};
        SMALL_RECT area = {0, row, row_cells - 1, row};
        if (!ReadConsoleOutputW(screen, cells, size, origin, &area))
            return;
        wchar_t text[row_cells + 1];
        for (SHORT n = 0; n < row_cells; ++n)
            text[n] = cells[n].Char.UnicodeChar;
        text[row_cells] = L'\0';
        if (wcsncmp(text, message, wcslen(message)) != 0)
            continue;
        SHORT end = row_cells;
        while (end > 0 && text[end - 1] == L' ')
            --end;
        text[end] = L'\0';
        char utf8[4 * row_cells];
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
        fprintf(report, "message %s\n", utf8);
        return;
    }
}

void report_console(FILE *report, const char *name) {
    DWORD input_mode = 0, output_mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    memset(&info, 0, sizeof info);
    GetConsoleMode(keyboard, &input_mode);
    GetConsoleMode(screen, &output_mode);
    GetConsoleScreenBufferInfo(screen, &info);
    fprintf(report, "%s input %lx output %lx attributes %x code page %u\n", name, input_mode,
            output_mode, info.wAttributes, GetConsoleOutputCP());
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc < 4)
        return 2;
    char keys[16];
    WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, keys, sizeof keys, nullptr, nullptr);
    // The console itself, whatever the standard handles that wine passed
    // on; the program gets it as its standard input, output and error.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
    keyboard =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    FILE *report = _wfopen(argv[1], L"w");
    if (report == nullptr)
        return 2;
    report_console(report, "before");
    PROCESS_INFORMATION child;
    if (!start_child(argv + 3, argc - 3, keyboard, screen, screen, &child)) {
        fprintf(report, "not started %lu\n", GetLastError());
        fclose(report);
        return 2;
    }
    const bool sends_break = strcmp(keys, "break") == 0;
    const bool types_break = strcmp(keys, "typed-break") == 0;
    if (types_break) {
        // The space erases the prompt; the text behind it follows.
        const SHORT first = wait_for_row(prompt_text, 0);
        type_key(' ');
        fprintf(report, "text_seen %d\n", first >= 0 && wait_for_row(line_text, 0) >= 0);
        // wine's console turns a typed Ctrl-C into its event whatever the
        // input mode: the mode the text is written in tells whether a
        // Windows console would.
        DWORD input_mode = 0;
        GetConsoleMode(keyboard, &input_mode);
        fprintf(report, "text_input %lx\n", input_mode);
        // The key's Ctrl-C event reaches this program too.
        SetConsoleCtrlHandler(nullptr, TRUE);
        type_key(3);
    } else if (sends_break) {
        // The event reaches the programs attached to the console when it is
        // sent, not this one: so only once the program shows that it runs.
        SetConsoleCtrlHandler(nullptr, TRUE);
        fprintf(report, "text_seen %d\n", wait_for_row(line_text, 0) >= 0);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    } else if (keys[0] != '\0') {
        const SHORT first = wait_for_row(prompt_text, 0);
        report_row(report, "prompt", first);
        for (const char *key = keys; *key != '\0'; ++key) {
            const bool caret = key[0] == '^' && key[1] == 'C';
            type_key(caret ? 3 : *key);
            if (caret)
                ++key;
            if (key[1] == '\0')
                break;
            if (*key == ' ') {
                const SHORT second = first < 0 ? -1 : wait_for_row(prompt_text, first + 1);
                report_row(report, "erased", first);
                report_row(report, "second", second);
            }
        }
    }
    DWORD status = 0;
    if (WaitForSingleObject(child.hProcess, time_limit_ms) != WAIT_OBJECT_0) {
        TerminateProcess(child.hProcess, 1);
        fprintf(report, "no_end 1\n");
    }
    GetExitCodeProcess(child.hProcess, &status);
    if (sends_break || types_break)
        fprintf(report, "prompt_shown %d\n", find_row(prompt_text, 0) >= 0);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(screen, &info))
        report_row(report, "cursor_row", info.dwCursorPosition.Y);
    fprintf(report, "exit %lu\n", status);
    report_message(report);
    report_console(report, "after");
    fclose(report);
    return 0;
}
