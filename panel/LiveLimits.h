#pragma once

#include <chrono>
#include <cstddef>

// What the live feed gives its tabs, so that no tab can hold up the scale or
// take more than its share.
struct LiveLimits {
    std::size_t clients = 16;
    // What may wait for one tab; a tab that falls further behind is dropped.
    std::size_t queuedBytes = 1024 * 1024;
    // The state goes out at most this often, however fast it changes; every
    // tab then shows a change well within 200 ms.
    std::chrono::milliseconds statePace{50};
    // Some of the state changes with time alone (motion settles, a stream
    // runs): it is looked at this often and sent when it differs.
    std::chrono::milliseconds stateCheck{250};
    std::chrono::milliseconds handshake{10000};
    // A tab that answers no ping within this is dropped.
    std::chrono::milliseconds idle{30000};
    std::size_t incomingBytes = 4096;
    // What a tab opened late is told of the past.
    std::size_t recentEvents = 500;
    // ...and no more bytes of them than fit well within one tab's queue: a
    // few floods of garbage would otherwise be kept whole and drop the tab.
    std::size_t recentBytes = 512 * 1024;
    std::chrono::milliseconds weightSpan{5 * 60 * 1000};
    std::size_t weightSamples = 6000;
};
