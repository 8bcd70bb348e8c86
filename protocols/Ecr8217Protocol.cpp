/*
 * Turns incoming bytes into replies one at a time, so a command may be split over several reads.
 * Each byte meets the echo first, then a tare still being keyed in, and only then counts as a
 * command. Those two states outlast a call. A waiting tare without digits can also be finished by
 * the timed path, which shares its ending with the byte path. The status after a zero or tare is
 * taken once the scale has changed or declined to, so it shows the outcome.
 */
#include "Ecr8217Protocol.h"

#include "MassText.h"
#include "StatusByte.h"
#include "WeightFields.h"

#include <algorithm>

namespace {

constexpr std::size_t KeyedTareDigits = 5;

// The \x02 stands in a literal of its own, since a hex escape would swallow an F or a digit
// written right after it.
std::string Framed(const std::string& text) { return "\x02" + text + "\r"; }

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string Ecr8217Protocol::Reply(const std::string& request, Scale& scale, TimePoint now) {
    std::string reply;
    for (char c : request) {
        if (FEcho) {
            if (c == 'F') {
                FEcho = false;
                reply += Framed("F");
            } else {
                reply += c;
            }
            continue;
        }
        if (FTarePending) {
            // A sixth digit ends the tare and is then run as a command: "T012345" keys in 01234
            // and answers the 5 with a status.
            if (Digit(c) && FTareDigits.size() < KeyedTareDigits) {
                FTareDigits += c;
                continue;
            }
            reply += EndTare(scale, now);
            // A CR is used up here; another byte still does its own work, so "TW" ends the tare
            // and then weighs.
            if (c == '\r') continue;
        }
        reply += Command(c, scale, now);
    }
    return reply;
}

std::string Ecr8217Protocol::Command(char command, Scale& scale, TimePoint now) {
    switch (command) {
    case 'W': return WeightOrStatus(scale, now, false);
    case 'H': return WeightOrStatus(scale, now, true);
    case 'Z': {
        // Only in gross mode: with a tare taken the zero stays where it is.
        const bool refused = scale.ZeroLimit() != Scale::Limit::Within;
        // Only the limit sets the refused flag; a zero skipped for motion or an active tare leaves
        // it clear.
        if (!refused && !scale.TareActive() && !scale.InMotion(now)) scale.Zero();
        return Status(scale, now, refused);
    }
    case 'T':
        FTarePending = true;
        FTareDigits.clear();
        FTareSince = now;
        return {};
    case 'C':
        if (!scale.InMotion(now)) scale.ClearTare();
        return Status(scale, now);
    case 'A':
        FConfidenceUnread = true;
        return Framed("");
    case 'B': {
        // Read once after A; NUL until the next A.
        const ErrorFlags& e = scale.Errors();
        // EEPROM and ROM errors together give 0x40 + 2 + 0x10 = 0x52 before parity.
        const unsigned byte = FConfidenceUnread ? 0x40u | (e.eeprom ? 2u : 0u) | (e.ram ? 4u : 0u) |
                                                      (e.rom ? 0x10u : 0u)
                                                : 0u;
        FConfidenceUnread = false;
        return Framed(std::string("?") + WithParity(byte, FLine));
    }
    case 'E':
        FEcho = true;
        return Framed("E");
    case 'F': return Framed("F");
    // A host's line ending after a command is no command of its own.
    case '\r':
    case '\n': return {};
    default: return Status(scale, now);
    }
}

std::string Ecr8217Protocol::EndTare(Scale& scale, TimePoint now) {
    FTarePending = false;
    const std::string digits = std::move(FTareDigits);
    FTareDigits.clear();
    if (!FSettings.tareEnabled) return {};
    if (digits.empty()) return PushbuttonTare(scale, now);
    if (digits.size() == KeyedTareDigits) return KeyedTare(digits, scale, now);
    return Status(scale, now);
}

std::string Ecr8217Protocol::PushbuttonTare(Scale& scale, TimePoint now) {
    // Only what lies there, stable and not zero.
    const bool something = scale.Gross() > 0 && !scale.CentreOfZero();
    if (something && !scale.InMotion(now) && scale.TareLimit() == Scale::Limit::Within) scale.TakeTare();
    return Status(scale, now);
}

std::string Ecr8217Protocol::KeyedTare(const std::string& digits, Scale& scale, TimePoint now) {
    // Five digits without a point: WWW.WW in pounds, WW.WWW in kilograms, and
    // the display's decimals in the other units.
    const Unit unit = scale.CurrentUnit();
    const int decimals = unit == Unit::lb   ? 2
                         : unit == Unit::kg ? 3
                                            : std::clamp(scale.CurrentDivision().decimals, 0, 4);
    // At most four decimals leave a digit before the point: "01234" becomes 012.34 in pounds and
    // 01.234 in kilograms.
    const std::size_t whole = KeyedTareDigits - static_cast<std::size_t>(decimals);
    const auto tare = ParseMass(digits.substr(0, whole) + "." + digits.substr(whole), unit);
    if (tare && scale.PresetLimit(*tare) == Scale::Limit::Within) scale.PresetTare(*tare);
    return Status(scale, now);
}

std::string Ecr8217Protocol::Due(Scale& scale, TimePoint now) {
    // Hosts that send a bare T: once nothing followed it for a moment.
    if (!FTarePending || !FTareDigits.empty() || now < FTareSince + BareTarePause) return {};
    return EndTare(scale, now);
}

std::optional<Protocol::TimePoint> Ecr8217Protocol::NextDue(const Scale&, TimePoint) const {
    // A first digit cancels the deadline; from then on only another byte ends the tare.
    if (FTarePending && FTareDigits.empty()) return FTareSince + BareTarePause;
    return std::nullopt;
}

std::string Ecr8217Protocol::Status(const Scale& scale, TimePoint now, bool zeroRefused) const {
    const bool net = FSettings.bit5IsNet ? scale.TareActive() : true;
    // Bit 6 is always set: without it, motion, negative and refused together could make 0x0D, the
    // CR that ends the frame.
    const unsigned bits = 0x40 | (scale.InMotion(now) ? 1u : 0u) | (scale.Overload() ? 2u : 0u) |
                          (scale.Shown().Negative() ? 4u : 0u) | (zeroRefused ? 8u : 0u) |
                          (scale.CentreOfZero() ? 0x10u : 0u) | (net ? 0x20u : 0u);
    return Framed(std::string("?") + WithParity(bits, FLine));
}

std::string Ecr8217Protocol::WeightOrStatus(const Scale& scale, TimePoint now, bool finer) const {
    const Reading shown = scale.Shown(finer);
    if (scale.InMotion(now) || scale.OutOfRange() || shown.Negative() || !scale.PowerUpZeroDone())
        return Status(scale, now);
    // The finer reading gets one more character; the N for net comes on top of the width.
    const std::size_t width = finer ? FSettings.weightWidth + 1 : FSettings.weightWidth;
    return Framed(ZeroPadded(shown, width) + (scale.TareActive() ? "N" : ""));
}
