/*
 * Splits each read into commands, runs them in order and joins their replies into one string.
 * Nothing is carried from one read to the next, so a command has to arrive whole. Zero, tare and
 * unit changes act on the scale first and build the status afterwards, so the reply describes the
 * new state. The dialect alters only how replies are put together, not which commands are
 * accepted.
 */
#include "NciProtocol.h"

#include "StatusByte.h"
#include "WeightFields.h"

#include <cctype>

namespace {

constexpr std::size_t FieldWidth = 6;
const std::string Unknown = "\n?\r\x03";

}  // namespace

std::string NciProtocol::Reply(const std::string& request, Scale& scale, TimePoint now) {
    std::string reply;
    std::string command;
    // CR and LF end a command; so does the end of the read, for hosts that send a bare "W".
    for (std::size_t i = 0; i <= request.size(); ++i) {
        // The loop runs one index past the last byte to end an unterminated command. "W\r\n" still
        // gets one reply, as the empty commands after the CR and the LF are dropped.
        const bool end = i == request.size() || request[i] == '\r' || request[i] == '\n';
        if (!end) {
            command += request[i];
            continue;
        }
        // Trims spaces and control characters at both ends. The casts keep bytes above 127 from
        // turning negative where char is signed and being trimmed too.
        std::size_t first = 0;
        std::size_t last = command.size();
        while (first < last && static_cast<unsigned char>(command[first]) <= 32) ++first;
        while (last > first && static_cast<unsigned char>(command[last - 1]) <= 32) --last;
        if (last > first) reply += Command(command.substr(first, last - first), scale, now);
        command.clear();
    }
    return reply;
}

std::string NciProtocol::Command(const std::string& command, Scale& scale, TimePoint now) const {
    if (command.size() != 1) return Unknown;
    switch (command[0]) {
    case 'W': return WeightReply(scale, now, false);
    case 'H': return WeightReply(scale, now, true);
    case 'S': return StatusLine(scale, now);
    case 'Z':
        // Refused in motion or outside the zero range; the status tells which way it went.
        if (!scale.InMotion(now) && scale.ZeroLimit() == Scale::Limit::Within) scale.Zero();
        return StatusLine(scale, now);
    case 'T':
        // Refused in motion, as a zero is; the status tells whether it took.
        if (!scale.InMotion(now) && scale.TareLimit() == Scale::Limit::Within) scale.TakeTare();
        return StatusLine(scale, now);
    case 'U':
        // Changes unit even in motion; the reply already names the new one.
        scale.SetUnit(NextUnit(scale.CurrentUnit()));
        return "\n" + UnitText(scale) + "\r" + StatusLine(scale, now);
    default: return Unknown;
    }
}

std::string NciProtocol::Status(const Scale& scale, TimePoint now) const {
    const ErrorFlags& e = scale.Errors();
    const unsigned first = 0x30 | (scale.InMotion(now) ? 1u : 0u) | (scale.CentreOfZero() ? 2u : 0u) |
                           (e.ram ? 4u : 0u) | (e.eeprom ? 8u : 0u);
    unsigned second = 0x30 | (scale.Underload() ? 1u : 0u) | (scale.Overload() ? 2u : 0u) |
                      (e.rom ? 4u : 0u) | (e.calibration ? 8u : 0u);
    // A third byte only where it says something: net weight, or the zero not yet captured.
    const unsigned third = 0x30 | (scale.TareActive() ? 4u : 0u) | (scale.PowerUpZeroDone() ? 0u : 8u);
    std::string status;
    status += WithParity(first, FLine);
    // A set bit 6 in the second byte goes with a third one. At rest, away from zero, without
    // errors and with a tare taken, the bytes are 0x30, 0x70, 0x34 before parity; without the
    // tare, 0x30, 0x30. The bit goes in before WithParity so that parity covers it.
    if (FDialect == Dialect::Standard && third != 0x30) {
        status += WithParity(second | 0x40, FLine);
        status += WithParity(third, FLine);
    } else {
        status += WithParity(second, FLine);
    }
    return status;
}

std::string NciProtocol::StatusLine(const Scale& scale, TimePoint now) const {
    return std::string("\n") + (FDialect == Dialect::Ecr ? "S" : "") + Status(scale, now) + "\r\x03";
}

std::string NciProtocol::UnitText(const Scale& scale) const {
    std::string unit(UnitName(scale.CurrentUnit()));
    if (FDialect == Dialect::Ecr)
        for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return unit;
}

std::string NciProtocol::WeightReply(const Scale& scale, TimePoint now, bool finer) const {
    const std::size_t width = finer ? FieldWidth + 1 : FieldWidth;
    const Reading shown = scale.Shown(finer);
    std::string field;
    // The first condition that holds picks the fill, so a zero not yet captured hides an overload.
    // Each fill has the weight's full width.
    if (!scale.PowerUpZeroDone()) field.assign(width, '-');
    else if (scale.Overload()) field.assign(width, '^');
    else if (scale.Underload()) field.assign(width, '_');
    else field = ZeroPadded(shown, width);

    if (FDialect == Dialect::Ecr) {
        const bool valid = scale.PowerUpZeroDone() && !scale.OutOfRange() && !scale.InMotion(now) &&
                           !shown.Negative();
        if (!valid) return StatusLine(scale, now);
    }
    // The weight line ends in CR alone; the one \x03 of the status line closes the whole reply.
    return "\n" + field + UnitText(scale) + "\r" + StatusLine(scale, now);
}
