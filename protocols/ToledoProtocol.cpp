/*
 * Builds a frame from the scale's state and sends one at each interval through Due. Reply returns
 * nothing: it gathers characters into commands that change the scale or ask for a print. A print
 * request, from the host or the print key, waits in FPrint until the next frame carries it, then
 * is cleared.
 */
#include "ToledoProtocol.h"

#include "WeightFields.h"

#include <algorithm>

namespace {

constexpr std::size_t FieldWidth = 6;
constexpr std::int64_t FieldMax = 999'999;

// The code for the division's factor, placed in bits 4-3 of status word A; any factor but 2 and 5
// counts as 1.
unsigned FactorBits(int factor) { return factor == 5 ? 3u : factor == 2 ? 2u : 1u; }

// Bits 2-0 of status word C.
unsigned UnitCode(Unit unit) {
    switch (unit) {
    case Unit::g: return 1;
    case Unit::oz: return 3;
    case Unit::gn: return 7;  // none of the frame's units: "other"
    case Unit::kg:
    case Unit::lb: break;
    }
    return 0;
}

}  // namespace

std::string ToledoProtocol::Frame(const Scale& scale, TimePoint now, bool print) const {
    const Reading shown = scale.Shown();
    const Division d = scale.HighResolution() ? scale.CurrentDivision().Finer() : scale.CurrentDivision();
    // Codes 0 and 1 are the dummy zeros of a division of 100 or 10 units.
    const unsigned decimals = static_cast<unsigned>(std::clamp(d.decimals, -2, 5) + 2);
    const Unit unit = scale.CurrentUnit();
    const bool metric = unit == Unit::kg || unit == Unit::g;

    // Bit 5 is set in all three words, so none can look like the STX or CR around them. Factor 5
    // with 3 decimals gives 0x20 | 0x18 | 0x05 = 0x3D.
    const unsigned a = 0x20 | FactorBits(d.factor) << 3 | decimals;
    const unsigned b = 0x20 | (scale.TareActive() ? 0x01u : 0u) | (shown.Negative() ? 0x02u : 0u) |
                       (scale.OutOfRange() ? 0x04u : 0u) | (scale.InMotion(now) ? 0x08u : 0u) |
                       (metric ? 0x10u : 0u) | (scale.PowerUpZeroDone() ? 0u : 0x40u);
    const unsigned c = 0x20 | UnitCode(unit) | (print ? 0x08u : 0u) | (scale.HighResolution() ? 0x10u : 0u);

    // Digits without sign or point, kept to six (out of range, the host drops the frame).
    const auto field = [&](const Reading& r) {
        // The magnitude alone goes in the field, since bit 1 of word B carries the weight's sign.
        // A count of 1234567 is held at 999999.
        const Reading clamped{std::min<std::int64_t>(r.Negative() ? -r.counts : r.counts, FieldMax), 0};
        return RightAligned(clamped.Digits(), FieldWidth, FSettings.spacePadding ? ' ' : '0');
    };
    std::string frame{'\x02', static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
    frame += field(shown);
    // With no tare active the field is still sent, as zero, so the frame keeps its length.
    if (FSettings.tare) frame += field(scale.TareActive() ? scale.TareReading() : Reading{0, 0});
    frame += '\r';
    if (FSettings.checksum) {
        unsigned sum = 0;
        for (char byte : frame) sum += static_cast<unsigned char>(byte);
        // Brings the sum of all bytes, STX and CR included, to 0 in its low seven bits: a sum of
        // 0x345 leaves 0x45 and gives 0x3B. The outer mask turns 0x80 into 0 when nothing is left
        // over.
        frame += static_cast<char>((0x80 - (sum & 0x7F)) & 0x7F);
    }
    return frame;
}

std::string ToledoProtocol::Reply(const std::string& request, Scale& scale, TimePoint now) {
    for (char c : request) {
        // After CR LF the second ending runs an empty command, which matches nothing. Overlong
        // text is cut at the limit, and can't match a one-letter command either.
        if (c == '\r' || c == '\n') {
            Command(FCommand, scale, now);
            FCommand.clear();
        } else if (FCommand.size() < LongestCommand) {
            FCommand += c;
        }
    }
    return {};
}

void ToledoProtocol::Command(const std::string& command, Scale& scale, TimePoint now) {
    const bool stable = !scale.InMotion(now);
    if (command == "P") FPrint = true;
    else if (command == "T" && stable) scale.TakeTare();
    else if (command == "Z" && stable) scale.Zero();
    else if (command == "C") scale.ClearTare();
}

Protocol::KeyPress ToledoProtocol::KeyPressed(Key key, bool held, Scale& scale, TimePoint now) {
    if (key != Key::Print) return Protocol::KeyPressed(key, held, scale, now);
    FPrint = true;
    return {KeyResult::Done, {}};
}

std::string ToledoProtocol::Due(Scale& scale, TimePoint now) {
    if (now < FNextFrame) return {};
    FNextFrame += FSettings.frameInterval;
    // After a long gap the schedule restarts from now, so late frames don't pile up.
    if (FNextFrame <= now) FNextFrame = now + FSettings.frameInterval;
    const std::string frame = Frame(scale, now, FPrint);
    FPrint = false;
    return frame;
}
