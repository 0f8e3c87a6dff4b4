// SPDX-License-Identifier: MIT
// The raw calls of os.hpp as a Windows console program, and main, through
// the Win32 API:
//   GetCommandLineW, CommandLineToArgvW  the words, as UTF-8 for the core
//                                        (wide_text.cpp)
//   CreateFileW, ReadFile, CloseHandle   the input file, read-only, binary
//   GetFullPathNameW                     a long name's long-path form
//   GetFileInformationByHandle, and      whether standard output is the
//   GetFileInformationByHandleEx         input file itself
//   SetFilePointerEx                     keys read ahead from a file, given
//                                        back at the end, and at Ctrl-C
//   PeekNamedPipe                        whether keys from a pipe are there
//                                        before a read that would wait
//   WriteFile                            standard output
//   GetFileType                          whether standard output is a
//                                        character device, and what
//                                        standard input is
//   GetConsoleMode, SetConsoleMode       virtual-terminal output for the
//                                        prompt; single keys without echo
//   GetConsoleScreenBufferInfo,          whether the console shows escape
//   WriteConsoleA, FillConsoleOutput*,   sequences as text, and then the
//   SetConsoleCursorPosition,            prompt's reverse video by the
//   SetConsoleTextAttribute              console's attributes
//                                        (video_sequences.cpp)
//   ReadConsoleInputA                    keys from a console
//   SetConsoleCtrlHandler                puts the console's modes and the
//                                        keys read ahead back when Ctrl-C or
//                                        a close ends the program
// No CRT stdio is used, so nothing translates line ends but the stream.
#include "os.hpp"
#include "pager.hpp"
#include "video_sequences.hpp"
#include "wide_text.hpp"

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>
#include <string.h>
#include <wchar.h>

namespace {

// What one ReadFile or WriteFile is asked to move at most.
constexpr DWORD largest_transfer = 0x40000000;

HANDLE input_file = INVALID_HANDLE_VALUE;
HANDLE output;
HANDLE keys;

// The consoles' modes as they were, put back at the end, and by the control
// handler, which runs on a thread of its own: so they are global.
volatile LONG output_mode_changed;
DWORD output_mode_before;
volatile LONG input_mode_changed;
DWORD input_mode_before;
volatile LONG output_code_page_changed;
UINT output_code_page_before;

// The longest command line that Windows passes, in UTF-16 units.
constexpr int longest_command_line = 32768;
char word_storage[utf8_bytes_per_unit * longest_command_line];
char *words[longest_command_line / 2 + 2];
static_assert(sizeof(wchar_t) == sizeof(uint16_t), "Windows' wide characters are UTF-16 units");

// The words of the command line in UTF-8, split as the C runtime splits
// them, each unit carried through as it is (wide_text.hpp). Returns their
// count, or 0 if the command line cannot be read.
int utf8_words() {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return 0;
    char *at = word_storage;
    const char *const end = word_storage + sizeof word_storage;
    int taken = 0;
    for (; taken < count && taken < longest_command_line / 2; ++taken) {
        const long length = utf8_from_utf16(reinterpret_cast<const uint16_t *>(wide[taken]),
                                            wcslen(wide[taken]), at, static_cast<size_t>(end - at));
        if (length < 0)
            break;
        words[taken] = at;
        at += length + 1;
    }
    words[taken] = nullptr;
    LocalFree(wide);
    return taken;
}

void restore_input_mode() {
    if (InterlockedExchange(&input_mode_changed, 0))
        SetConsoleMode(keys, input_mode_before);
}

void restore_output_mode() {
    if (InterlockedExchange(&output_mode_changed, 0))
        SetConsoleMode(output, output_mode_before);
    if (InterlockedExchange(&output_code_page_changed, 0))
        SetConsoleOutputCP(output_code_page_before);
}

// A console that shows escape sequences as text gets the prompt's reverse
// video through its attributes. The attributes as they were are put back by
// the sequence that ends reverse video, at the end, and by the control
// handler: so they are global too.
bool video_by_attributes;
WORD attributes_before;
volatile LONG attributes_changed;
// A sequence that one write began and the next one may end.
char held_sequence[8];
size_t held_count;

void restore_attributes() {
    if (InterlockedExchange(&attributes_changed, 0))
        SetConsoleTextAttribute(output, attributes_before);
}

// Keys read ahead from a file: where standard input stood before the first
// of them, and how many have been used since (the caller's count). The
// control handler, on a thread of its own, needs them, so they are global.
LARGE_INTEGER keys_start;
const volatile long *keys_used;

BOOL WINAPI restore_on_control(DWORD) {
    if (keys_used != nullptr) {
        LARGE_INTEGER first_not_used;
        first_not_used.QuadPart = keys_start.QuadPart + *keys_used;
        SetFilePointerEx(keys, first_not_used, nullptr, FILE_BEGIN);
    }
    restore_input_mode();
    restore_output_mode();
    restore_attributes();
    return FALSE; // the default handler ends the program, at once
}

// Whether the console acts on escape sequences, which SetConsoleMode does
// not tell: wine's window console takes the mode and shows them as text.
// Saving and restoring the cursor moves nothing where they are acted on;
// elsewhere the cells the sequences took are blanked again.
bool console_acts_on_sequences() {
    static const char harmless[] = "\0337\0338";
    CONSOLE_SCREEN_BUFFER_INFO before, after;
    DWORD written;
    if (!GetConsoleScreenBufferInfo(output, &before) ||
        !WriteConsoleA(output, harmless, sizeof harmless - 1, &written, nullptr) ||
        !GetConsoleScreenBufferInfo(output, &after))
        return true;
    const LONG moved = (after.dwCursorPosition.Y - before.dwCursorPosition.Y) * before.dwSize.X +
                       (after.dwCursorPosition.X - before.dwCursorPosition.X);
    if (moved == 0)
        return true;
    const DWORD cells = moved > 0 ? static_cast<DWORD>(moved) : sizeof harmless - 1;
    FillConsoleOutputCharacterA(output, ' ', cells, before.dwCursorPosition, &written);
    FillConsoleOutputAttribute(output, before.wAttributes, cells, before.dwCursorPosition,
                               &written);
    SetConsoleCursorPosition(output, before.dwCursorPosition);
    return false;
}

// From the start, so that escape sequences in the file's text are taken the
// same way before the first prompt as after it.
void enable_virtual_terminal() {
    DWORD mode;
    if (!GetConsoleMode(output, &mode))
        return;
    if (SetConsoleMode(output,
                       mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        output_mode_before = mode;
        InterlockedExchange(&output_mode_changed, 1);
    }
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (!GetConsoleScreenBufferInfo(output, &screen))
        return;
    attributes_before = screen.wAttributes;
    video_by_attributes = !output_mode_changed || !console_acts_on_sequences();
}

bool write_console(const char *bytes, DWORD length) {
    DWORD written = 0;
    return length == 0 ||
           (WriteFile(output, bytes, length, &written, nullptr) && written == length);
}

// Writes bytes to a console that shows escape sequences as text: the
// prompt's two sequences become attributes, everything else is written as
// it is. A sequence cut by the end of the bytes waits for the next write.
bool write_by_attributes(const char *bytes, size_t length) {
    const char *run = bytes;
    for (const char *at = bytes; at != bytes + length; ++at) {
        if (held_count == 0 && *at != '\033')
            continue;
        if (!write_console(run, static_cast<DWORD>(at - run)))
            return false;
        run = at + 1;
        held_sequence[held_count++] = *at;
        const video_sequence::value seen = match_video_sequence(held_sequence, held_count);
        if (seen == video_sequence::begun && held_count < sizeof held_sequence)
            continue;
        if (seen == video_sequence::reverse_video) {
            SetConsoleTextAttribute(output, reversed_attributes(attributes_before));
            InterlockedExchange(&attributes_changed, 1);
        } else if (seen == video_sequence::normal_video) {
            restore_attributes();
        } else if (*at == '\033' && held_count > 1) {
            // The bytes held are text, and this Escape may begin the
            // prompt's sequence: the text's Escape right before a prompt.
            if (!write_console(held_sequence, static_cast<DWORD>(held_count - 1)))
                return false;
            held_sequence[0] = *at;
            held_count = 1;
            continue;
        } else if (!write_console(held_sequence, static_cast<DWORD>(held_count))) {
            return false;
        }
        held_count = 0;
    }
    return write_console(run, static_cast<DWORD>(bytes + length - run));
}

// At the end, bytes held back to see whether a sequence follows are text.
void write_held_sequence() {
    if (held_count != 0 && write_console(held_sequence, static_cast<DWORD>(held_count)))
        held_count = 0;
}

// A key held with Alt (and not with Ctrl as well, which is AltGr on many
// keyboards and types characters) is an extended key, like the function,
// cursor and editing keys, which have no character at all.
bool is_extended(const KEY_EVENT_RECORD &key) {
    constexpr DWORD alt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
    constexpr DWORD ctrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
    return key.uChar.AsciiChar == 0 ||
           ((key.dwControlKeyState & alt) != 0 && (key.dwControlKeyState & ctrl) == 0);
}

// Whether two handles are one file. GetFileInformationByHandle fails on a
// standard output that wine took over from a POSIX shell's redirection;
// GetFileInformationByHandleEx still gives its file ID there, but a volume
// serial of 0. A serial of 0 is taken for an unknown one, and then the
// sizes must match as well, as those of one file do.
bool same_file(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    if (GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second))
        return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
               first.nFileIndexHigh == second.nFileIndexHigh &&
               first.nFileIndexLow == second.nFileIndexLow;
    FILE_ID_INFO first_id, second_id;
    if (!GetFileInformationByHandleEx(a, FileIdInfo, &first_id, sizeof first_id) ||
        !GetFileInformationByHandleEx(b, FileIdInfo, &second_id, sizeof second_id) ||
        memcmp(&first_id.FileId, &second_id.FileId, sizeof first_id.FileId) != 0)
        return false;
    if (first_id.VolumeSerialNumber == second_id.VolumeSerialNumber)
        return true;
    LARGE_INTEGER first_size, second_size;
    return (first_id.VolumeSerialNumber == 0 || second_id.VolumeSerialNumber == 0) &&
           GetFileSizeEx(a, &first_size) && GetFileSizeEx(b, &second_size) &&
           first_size.QuadPart == second_size.QuadPart;
}

long read_file(HANDLE file, char *buffer, size_t size) {
    DWORD got = 0;
    const DWORD wanted = size > largest_transfer ? largest_transfer : static_cast<DWORD>(size);
    if (!ReadFile(file, buffer, wanted, &got, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return static_cast<long>(got);
}

} // namespace

namespace os {

platform::opened::value open_input(const char *name, input_reads *reads) {
    // The words are UTF-8 (see main); the name goes back to UTF-16, so that
    // any name that Windows can hold opens.
    static wchar_t wide_name[longest_command_line];
    static wchar_t full_name[longest_command_line];
    static wchar_t long_name[longest_command_line];
    if (utf16_from_utf8(name, reinterpret_cast<uint16_t *>(wide_name), longest_command_line) < 0)
        return platform::opened::no;
    // A name of MAX_PATH units or more opens, on Windows 10 and later, only
    // in its long-path form (or where the system allows long paths to a
    // program that opts in, as the manifest does): its full name behind
    // \\?\, which the system then takes as it stands.
    const wchar_t *opened_name = wide_name;
    const DWORD full_length = GetFullPathNameW(wide_name, longest_command_line, full_name, nullptr);
    if (needs_long_path_form(full_length) && full_length < longest_command_line &&
        long_path_form(reinterpret_cast<const uint16_t *>(full_name),
                       reinterpret_cast<uint16_t *>(long_name), longest_command_line) >= 0)
        opened_name = long_name;
    // A directory cannot be opened this way: CreateFile needs
    // FILE_FLAG_BACKUP_SEMANTICS for one.
    input_file = CreateFileW(opened_name, GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (input_file == INVALID_HANDLE_VALUE) {
        // The message will name the file in UTF-8: a console shows it as
        // characters once its output code page is UTF-8.
        if (GetFileType(output) == FILE_TYPE_CHAR) {
            output_code_page_before = GetConsoleOutputCP();
            if (output_code_page_before != 0 && SetConsoleOutputCP(CP_UTF8))
                InterlockedExchange(&output_code_page_changed, 1);
        }
        return platform::opened::no;
    }
    if (same_file(input_file, output)) {
        CloseHandle(input_file);
        input_file = INVALID_HANDLE_VALUE;
        return platform::opened::is_standard_output;
    }
    reads->may_block = GetFileType(input_file) != FILE_TYPE_DISK;
    return platform::opened::yes;
}

long read_input(char *buffer, size_t size) {
    return read_file(input_file, buffer, size);
}

bool close_input() {
    const bool closed = CloseHandle(input_file) != 0;
    input_file = INVALID_HANDLE_VALUE;
    return closed;
}

key_input standard_input_kind() {
    keys = GetStdHandle(STD_INPUT_HANDLE);
    if (keys == nullptr || keys == INVALID_HANDLE_VALUE)
        return key_input::closed;
    DWORD mode;
    if (GetConsoleMode(keys, &mode)) {
        input_mode_before = mode;
        return key_input::terminal;
    }
    return GetFileType(keys) == FILE_TYPE_DISK ? key_input::disk_file : key_input::other;
}

long read_standard_input(char *buffer, size_t size) {
    return read_file(keys, buffer, size);
}

size_t standard_input_bytes_ready() {
    DWORD available = 0;
    return GetFileType(keys) == FILE_TYPE_PIPE &&
                   PeekNamedPipe(keys, nullptr, 0, nullptr, &available, nullptr)
               ? available
               : 0;
}

bool give_back_standard_input(size_t count) {
    LARGE_INTEGER back;
    back.QuadPart = -static_cast<LONGLONG>(count);
    return SetFilePointerEx(keys, back, nullptr, FILE_CURRENT) != 0;
}

// Ctrl-C and Ctrl-Break, and the console's closing, end the program
// through restore_on_control, which gives the keys back.
void give_back_keys_on_ending_signal(const volatile long *used) {
    LARGE_INTEGER here;
    here.QuadPart = 0;
    keys_used = nullptr;
    if (used != nullptr && SetFilePointerEx(keys, here, &keys_start, FILE_CURRENT))
        keys_used = used;
}

// Line input, echo and Ctrl-C processing stay off from the first key read
// at a prompt until the program writes again, so that Ctrl-C arrives as
// code 3 and no key typed in between is echoed. Extended keys are dropped
// whole: the console would give PgDn's scan code 0x51, the code of Q, and
// Alt+Q as a plain Q.
int read_terminal_key() {
    if (!input_mode_changed &&
        SetConsoleMode(keys, input_mode_before &
                                 ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                     ENABLE_PROCESSED_INPUT)))
        InterlockedExchange(&input_mode_changed, 1);
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputA(keys, &record, 1, &got))
            return platform::key_read_failed;
        if (got != 1 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
            continue;
        const KEY_EVENT_RECORD &key = record.Event.KeyEvent;
        if (!is_extended(key))
            return static_cast<unsigned char>(key.uChar.AsciiChar);
    }
}

// Between prompts the console's own mode is back: a key typed meanwhile
// waits in its input buffer, unechoed, since no read is under way, and
// Ctrl-C ends the program.
void leave_key_mode() {
    restore_input_mode();
}

void restore_terminal() {
    restore_input_mode();
}

long write_standard_output(const output_part *parts, int count) {
    while (count > 0 && parts->length == 0) {
        ++parts;
        --count;
    }
    if (count == 0)
        return 0;
    const DWORD wanted =
        parts->length > largest_transfer ? largest_transfer : static_cast<DWORD>(parts->length);
    if (video_by_attributes)
        return write_by_attributes(parts->bytes, wanted) ? static_cast<long>(wanted) : -1;
    DWORD written = 0;
    if (!WriteFile(output, parts->bytes, wanted, &written, nullptr) || written == 0)
        return -1;
    return static_cast<long>(written);
}

bool standard_output_is_device() {
    return GetFileType(output) == FILE_TYPE_CHAR;
}

size_t prepare_output_pipe(size_t) {
    return 0;
}

} // namespace os

int main() {
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    SetConsoleCtrlHandler(restore_on_control, TRUE);
    enable_virtual_terminal();
    const int count = utf8_words();
    const int status = run_pager(count, words);
    write_held_sequence();
    restore_attributes();
    restore_output_mode();
    return status;
}
