// The pager as a Windows console program, through the Win32 API:
//   CreateFileA, ReadFile, CloseHandle   the input file, read-only, binary
//   WriteFile                            standard output's queue (see
//                                        standard_output.hpp)
//   GetFileType                          whether the stream's standard
//                                        output is a character device, and
//                                        whether reads may block
//   GetConsoleMode, SetConsoleMode       virtual-terminal output for the
//                                        prompt; single keys without echo
//   ReadConsoleInputA                    keys from a console
//   SetConsoleCtrlHandler                puts the console's modes back when
//                                        Ctrl-C or a close ends the program
// No CRT stdio is used, so nothing translates line ends but the stream.
#include "pager.hpp"
#include "platform.hpp"
#include "redirected_keys.hpp"
#include "standard_output.hpp"

#include <string.h>
#include <windows.h>

// The command line is taken as it is, without wildcard expansion.
extern "C" {
int _dowildcard = 0;
}

namespace {

constexpr DWORD input_block_size = 64 * 1024;
// Extended keys (cursor and function keys) come as this byte, then their
// scan code, as a PC's keyboard services give them.
constexpr int extended_key_prefix = 0;

// The input stream's handle and block; the platform opens one file at a time.
HANDLE input_file = INVALID_HANDLE_VALUE;
char input_block[input_block_size];
bool input_may_block;

HANDLE output;
// The consoles' modes as they were, put back at the end, and by the control
// handler, which runs on a thread of its own: so they are global.
volatile LONG output_mode_changed;
DWORD output_mode_before;
volatile LONG input_mode_changed;
DWORD input_mode_before;

enum class key_source { unknown, console, other };
key_source keys_from = key_source::unknown;
HANDLE input;
bool keys_may_block;
int pending_scan_code = -1;

void restore_input_mode() {
    if (InterlockedExchange(&input_mode_changed, 0))
        SetConsoleMode(input, input_mode_before);
}

void restore_output_mode() {
    if (InterlockedExchange(&output_mode_changed, 0))
        SetConsoleMode(output, output_mode_before);
}

BOOL WINAPI restore_on_control(DWORD) {
    restore_input_mode();
    restore_output_mode();
    return FALSE; // the default handler ends the program, at once
}

bool write_all(const char *bytes, size_t length) {
    while (length > 0) {
        const DWORD part = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(output, bytes, part, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        length -= written;
    }
    return true;
}

// From the start, so that escape sequences in the file's text are taken the
// same way before the first prompt as after it.
void enable_virtual_terminal() {
    DWORD mode;
    if (GetConsoleMode(output, &mode) &&
        SetConsoleMode(output,
                       mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        output_mode_before = mode;
        InterlockedExchange(&output_mode_changed, 1);
    }
}

void find_key_source() {
    input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    if (GetConsoleMode(input, &mode)) {
        keys_from = key_source::console;
        input_mode_before = mode;
        return;
    }
    keys_from = key_source::other;
    keys_may_block = GetFileType(input) != FILE_TYPE_DISK;
}

// Keys that make no code of their own.
bool is_modifier(WORD virtual_key) {
    switch (virtual_key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS: return true;
    default: return false;
    }
}

// Line input, echo and Ctrl-C processing stay off from the first key read
// at a prompt until the program writes again, so that Ctrl-C arrives as
// code 3 and no key typed in between is echoed.
int read_console_key() {
    if (pending_scan_code >= 0) {
        const int code = pending_scan_code;
        pending_scan_code = -1;
        return code;
    }
    if (!input_mode_changed &&
        SetConsoleMode(input, input_mode_before &
                                  ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                      ENABLE_PROCESSED_INPUT)))
        InterlockedExchange(&input_mode_changed, 1);
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputA(input, &record, 1, &got)) {
            restore_input_mode();
            return -1;
        }
        if (got != 1 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
            continue;
        const KEY_EVENT_RECORD &key = record.Event.KeyEvent;
        const unsigned char code = static_cast<unsigned char>(key.uChar.AsciiChar);
        if (code != 0)
            return code;
        if (is_modifier(key.wVirtualKeyCode))
            continue;
        pending_scan_code = key.wVirtualScanCode & 0xFF;
        return extended_key_prefix;
    }
}

} // namespace

namespace platform {

int open_input(const char *name) {
    // A directory cannot be opened this way: CreateFile needs
    // FILE_FLAG_BACKUP_SEMANTICS for one.
    const HANDLE file =
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    input_file = file;
    input_may_block = GetFileType(file) != FILE_TYPE_DISK;
    return 0;
}

long read_input(int, const char **bytes) {
    if (input_may_block && !standard_output::flush_queue())
        return -1;
    *bytes = input_block;
    DWORD got = 0;
    if (!ReadFile(input_file, input_block, input_block_size, &got, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return static_cast<long>(got);
}

bool close_input(int) {
    const bool closed = CloseHandle(input_file) != 0;
    input_file = INVALID_HANDLE_VALUE;
    return closed;
}

bool write_text(const char *text, unsigned long length) {
    restore_input_mode();
    return standard_output::write_text(text, length);
}

bool write_message(const char *message) {
    restore_input_mode();
    return standard_output::write_message(message);
}

int read_key() {
    if (keys_from == key_source::unknown)
        find_key_source();
    if (keys_from == key_source::console)
        return standard_output::flush_queue() ? read_console_key() : -1;
    return redirected_keys::next_key(keys_may_block);
}

bool flush_output() {
    restore_input_mode();
    const bool written = standard_output::flush_all();
    restore_output_mode();
    return written;
}

const char *find_byte(const char *begin, const char *end, char byte) {
    const void *found = memchr(begin, byte, static_cast<size_t>(end - begin));
    return found != nullptr ? static_cast<const char *>(found) : end;
}

} // namespace platform

namespace standard_output {

bool is_character_device() {
    return GetFileType(output) == FILE_TYPE_CHAR;
}

bool write_both(const char *first, size_t first_length, const char *second, size_t second_length) {
    return write_all(first, first_length) && write_all(second, second_length);
}

} // namespace standard_output

long redirected_keys::read_standard_input(char *buffer, size_t size) {
    DWORD got = 0;
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!ReadFile(input, buffer, wanted, &got, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return static_cast<long>(got);
}

int main(int argc, char **argv) {
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    SetConsoleCtrlHandler(restore_on_control, TRUE);
    enable_virtual_terminal();
    return run_pager(argc, argv);
}
