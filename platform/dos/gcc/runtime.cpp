// SPDX-License-Identifier: MIT
// What g++ may call even in freestanding code, for copies and comparisons
// of its own.
extern "C" {

// Copies upward from the first byte, an order that memmove relies on.
void *memcpy(void *to, const void *from, unsigned long size) {
    char *d = static_cast<char *>(to);
    const char *s = static_cast<const char *>(from);
    while (size-- != 0)
        *d++ = *s++;
    return to;
}

void *memmove(void *to, const void *from, unsigned long size) {
    char *d = static_cast<char *>(to);
    const char *s = static_cast<const char *>(from);
    // With to below from, an upward copy reads each overlapping byte before writing over it.
    if (d < s)
        return memcpy(to, from, size);
    // Downward, from index size - 1 to 0, as the test decrements before the body runs.
    while (size-- != 0)
        d[size] = s[size];
    return to;
}

void *memset(void *to, int byte, unsigned long size) {
    char *d = static_cast<char *>(to);
    while (size-- != 0)
        *d++ = static_cast<char>(byte);
    return to;
}

int memcmp(const void *a, const void *b, unsigned long size) {
    const unsigned char *x = static_cast<const unsigned char *>(a);
    const unsigned char *y = static_cast<const unsigned char *>(b);
    // Bytes compare as unsigned: 0x80 against 0x7F gives 1, not a negative result.
    for (; size != 0; --size, ++x, ++y)
        if (*x != *y)
            return *x - *y;
    return 0;
}
}
