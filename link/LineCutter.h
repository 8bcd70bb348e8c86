#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Cuts a byte stream into requests at CR, for protocols that read lines: each
// line trimmed of blanks and control bytes at both ends (so "S\r\n" and "S\r"
// are both "S"). Bytes held this long without a CR go out as they stand, so
// that a stream that never sends CR neither grows without limit nor loses a byte.
class LineCutter {
public:
    static constexpr std::size_t MaxLine = 64 * 1024;

    // Appends `bytes` to what is held and hands every line now complete to `line`.
    void Feed(std::string_view bytes, const std::function<void(const std::string&)>& line);
    // Forgets a line cut off (the port was lost).
    void Clear() { FHeld.clear(); }

private:
    std::string FHeld;
};
