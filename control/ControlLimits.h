#pragma once

#include <chrono>
#include <cstddef>

// What one client may take of the control interface, so that a slow, silent
// or flooding client costs the program bounded time, memory and descriptors.
struct ControlLimits {
    // From a connection or the previous answer to the last byte of the next
    // request; an idle kept-alive connection is closed when it passes.
    std::chrono::milliseconds request{10000};
    std::chrono::milliseconds write{10000};
    // After a last answer, what the client still sends is read and dropped
    // this long, so that closing doesn't reset the connection under it.
    std::chrono::milliseconds linger{1000};
    std::size_t headerBytes = 8 * 1024;
    std::size_t bodyBytes = 4 * 1024;
    // Beyond this many connections, the one that has waited longest for its
    // client is closed to make room for the next.
    std::size_t connections = 64;
};
