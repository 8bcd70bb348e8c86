#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// What the faults did to one outgoing string, for the log.
struct FaultMark {
    // Nothing of it goes out, now or later: "drop", "drop next", "backlog".
    std::string withheldBy;
    // The wait before its first byte, beyond the line being busy.
    std::chrono::nanoseconds delay{0};
    // "bit 2 of byte 5 flipped (0x30 to 0x34)", "checksum 0x2B sent as 0x11".
    std::string damage;
    // The bytes that go out, when it was cut short.
    std::optional<std::size_t> cutAfter;
    std::size_t length = 0;
    bool paced = false;

    bool Withheld() const { return !withheldBy.empty(); }
    // Withheld, delayed, damaged or cut: what the log marks.
    bool Faulty() const { return Withheld() || delay.count() > 0 || !damage.empty() || cutAfter.has_value(); }
    // "withheld (drop)", "delayed 57.2 ms; bit 2 of byte 5 flipped (0x30 to 0x34); cut after 3 of 18 bytes".
    std::string Text() const;
};
