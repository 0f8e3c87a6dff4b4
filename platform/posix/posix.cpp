// SPDX-License-Identifier: MIT
// The raw calls of os.hpp on POSIX systems for files and standard output,
// and main; the key wait on a terminal is in key_wait.cpp. It uses
//   open, fstat, read, close, fcntl  the input, kept off descriptors 0 to 2
//   isatty, tcgetattr, fstat,        what standard input is
//   getsockopt SO_TYPE
//   isatty, stat, tcgetsid, getsid   whether the input is the terminal that
//                                    gives the keys
//   writev, fstat                    standard output, and whether it is a
//                                    character device
//   fcntl F_GETPIPE_SZ, F_SETPIPE_SZ a larger pipe on standard output (Linux)
//   poll                             waits where a parent left a descriptor
//                                    non-blocking
//   ioctl FIONREAD, poll             how many keys a pipe holds, before a
//                                    read that would wait
//   lseek                            keys read ahead from a file, given
//                                    back at the end
#include "os.hpp"
#include "pager.hpp"
#include "wait_for.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What one writev takes; the rest of the parts go in the next call.
constexpr int most_parts = IOV_MAX < 256 ? IOV_MAX : 256;
// Below this the input would sit where standard input, output or error
// belong, and a closed one of them would read or write the file.
constexpr int lowest_input_descriptor = 3;

int input_descriptor = -1;

// A read that a non-blocking descriptor would refuse waits for its bytes
// instead, as a blocking one would.
ssize_t read_waiting(int descriptor, char *buffer, size_t size) {
    for (;;) {
        const ssize_t got = read(descriptor, buffer, size);
        if (got >= 0)
            return got;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (wait_for(descriptor, POLLIN, -1) == waited::failed)
                return -1;
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

// Whether the input is what standard output writes to, so that paging it
// would read its own output: a regular file or a FIFO or pipe by its inode
// (a pipe read through /dev/stdout waits for ever for its own bytes), a
// block device by its device number, whichever node names it. A character
// device is not: a terminal read as a file gives typed bytes, not its
// output.
bool is_same_file(const struct stat &input, const struct stat &output) {
    if (S_ISBLK(input.st_mode))
        return S_ISBLK(output.st_mode) && input.st_rdev == output.st_rdev;
    return (S_ISREG(input.st_mode) || S_ISFIFO(input.st_mode)) && input.st_dev == output.st_dev &&
           input.st_ino == output.st_ino;
}

// Whether the input, a character device, is the terminal on standard
// input: the same device, or /dev/tty where standard input is the
// controlling terminal (a descriptor of /dev/tty tells only that node).
bool is_key_terminal(int descriptor, const struct stat &input) {
    struct stat keys, controlling;
    if (!isatty(descriptor) || !isatty(STDIN_FILENO) || fstat(STDIN_FILENO, &keys) != 0)
        return false;
    if (S_ISCHR(keys.st_mode) && keys.st_rdev == input.st_rdev)
        return true;
    return stat("/dev/tty", &controlling) == 0 && controlling.st_rdev == input.st_rdev &&
           tcgetsid(STDIN_FILENO) == getsid(0);
}

} // namespace

namespace os {

platform::opened::value open_input(const char *name, input_reads *reads) {
    int descriptor;
    do
        descriptor = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return platform::opened::no;
    if (descriptor < lowest_input_descriptor) {
        const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, lowest_input_descriptor);
        close(descriptor);
        if (moved < 0)
            return platform::opened::no;
        descriptor = moved;
    }
    struct stat status, output_status;
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(descriptor);
        return platform::opened::no;
    }
    if (fstat(STDOUT_FILENO, &output_status) == 0 && is_same_file(status, output_status)) {
        close(descriptor);
        return platform::opened::is_standard_output;
    }
    input_descriptor = descriptor;
    reads->may_block = !S_ISREG(status.st_mode);
    reads->from_key_terminal = S_ISCHR(status.st_mode) && is_key_terminal(descriptor, status);
    return platform::opened::yes;
}

long read_input(char *buffer, size_t size) {
    return read_waiting(input_descriptor, buffer, size);
}

bool close_input() {
    const int descriptor = input_descriptor;
    input_descriptor = -1;
    // Linux releases the descriptor even when close is interrupted.
    return close(descriptor) == 0 || errno == EINTR;
}

key_input standard_input_kind() {
    struct termios settings;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &settings) == 0)
        return key_input::terminal;
    struct stat status;
    if (fstat(STDIN_FILENO, &status) != 0)
        return errno == EBADF ? key_input::closed : key_input::other;
    if (S_ISREG(status.st_mode))
        return key_input::disk_file;
    int type = 0;
    socklen_t length = sizeof type;
    if (S_ISSOCK(status.st_mode) &&
        getsockopt(STDIN_FILENO, SOL_SOCKET, SO_TYPE, &type, &length) == 0 &&
        (type == SOCK_DGRAM || type == SOCK_SEQPACKET))
        return key_input::messages;
    return key_input::other;
}

long read_standard_input(char *buffer, size_t size) {
    return read_waiting(STDIN_FILENO, buffer, size);
}

size_t standard_input_bytes_ready() {
#ifdef FIONREAD
    // Pipes, FIFOs and sockets tell how much they hold, so that one ioctl
    // stands for the polls of many keys.
    int holds = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &holds) == 0 && holds > 0)
        return static_cast<size_t>(holds);
#endif
    return wait_for(STDIN_FILENO, POLLIN, 0) == waited::ready ? 1 : 0;
}

bool give_back_standard_input(size_t count) {
    return lseek(STDIN_FILENO, -static_cast<off_t>(count), SEEK_CUR) != -1;
}

long write_standard_output(const output_part *parts, int count) {
    struct iovec vector[most_parts];
    if (count > most_parts)
        count = most_parts;
    for (int n = 0; n != count; ++n)
        vector[n] = {const_cast<char *>(parts[n].bytes), parts[n].length};
    for (;;) {
        const ssize_t written = writev(STDOUT_FILENO, vector, count);
        if (written > 0)
            return written;
        if (written < 0 && errno == EINTR)
            continue;
        // A parent may have left standard output non-blocking.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            wait_for(STDOUT_FILENO, POLLOUT, -1) != waited::failed)
            continue;
        return -1;
    }
}

bool standard_output_is_device() {
    struct stat status;
    return fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
}

size_t prepare_output_pipe(size_t wanted) {
    struct stat status;
    if (fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode))
        return 0;
#if defined(F_SETPIPE_SZ) && defined(F_GETPIPE_SZ)
    // Linux lets a pipe grow up to /proc/sys/fs/pipe-max-size; a refusal
    // leaves it as it was.
    const int holds = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
    if (holds >= 0 && static_cast<size_t>(holds) < wanted)
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(wanted));
    const int now = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
    return now > 0 ? static_cast<size_t>(now) : usual_pipe_size;
#else
    (void)wanted;
    return usual_pipe_size;
#endif
}

} // namespace os

int main(int argc, char **argv) {
    return run_pager(argc, argv);
}
