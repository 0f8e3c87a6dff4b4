// SPDX-License-Identifier: MIT
// Waiting on a descriptor with poll, for the files and for the key wait.
#pragma once

#include <errno.h>
#include <poll.h>

enum class waited { ready, time_ran_out, interrupted, failed };

// Waits until the descriptor is ready for events, or time_limit_ms has
// passed (-1: no limit). A signal ends the wait, so that the caller can look
// at what it changed (a stop leaves key mode).
inline waited wait_for(int descriptor, short events, int time_limit_ms) {
    struct pollfd watched = {descriptor, events, 0};
    const int ready = poll(&watched, 1, time_limit_ms);
    if (ready > 0)
        return waited::ready;
    if (ready == 0)
        return waited::time_ran_out;
    return errno == EINTR ? waited::interrupted : waited::failed;
}
