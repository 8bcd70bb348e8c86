#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Cuts what a port reads into deliveries: every read whole, or lines ended
// by CR with the blanks around them trimmed. Bytes held this long without a
// CR go out as one delivery as they stand, so a stream that never sends CR
// neither grows without bound nor loses a byte.
class LineCutter {
public:
    static constexpr std::size_t MaxLine = 64 * 1024;

    explicit LineCutter(bool whole) : FWhole(whole) {}

    // Every byte read, zero bytes included; `deliver` runs for each delivery
    // and returns false when the reader has gone, which stops the cutting.
    void Add(std::string_view bytes, const std::function<bool(const std::string&)>& deliver);
    // A line cut off by a lost port is no request.
    void Clear() { FHeld.clear(); }

private:
    bool FWhole;
    std::string FHeld;
};
