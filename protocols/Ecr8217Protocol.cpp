/*
 * Answers one-letter weighing commands, acting on the scale first and then describing it. Each
 * delivered byte goes through the echo check, then to a command that returns either a framed
 * weight or a framed status byte. The replies of one delivery are joined in order, so "WZ" yields
 * two frames. Echo mode is a member and outlasts the delivery that started it.
 */
#include "Ecr8217Protocol.h"

#include "StatusByte.h"
#include "WeightFields.h"

namespace {

constexpr std::size_t FieldWidth = 6;

std::string Framed(const std::string& text) { return "\x02" + text + "\r"; }

}  // namespace

std::string Ecr8217Protocol::Reply(const std::string& request, Scale& scale, TimePoint now) {
    std::string reply;
    for (char c : request) {
        if (FEcho) {
            // F ends the echo and is answered with a frame instead of being echoed: "EabF" gives
            // framed E, a, b, framed F.
            if (c == 'F') {
                FEcho = false;
                reply += Framed("F");
            } else {
                reply += c;
            }
            continue;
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
        // Read before zeroing, which may change the limit. Motion also blocks the zero but shows
        // in bit 0, not in the refusal bit.
        const bool refused = scale.ZeroLimit() != Scale::Limit::Within;
        if (!refused && !scale.InMotion(now)) scale.Zero();
        return Status(scale, now, refused);
    }
    // Tare and clear, as older POS drivers send them; answered like Z.
    case 'T':
        if (!scale.InMotion(now) && scale.TareLimit() == Scale::Limit::Within) scale.TakeTare();
        return Status(scale, now);
    case 'C':
        scale.ClearTare();
        return Status(scale, now);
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

std::string Ecr8217Protocol::Status(const Scale& scale, TimePoint now, bool zeroRefused) const {
    const bool net = FSettings.bit5IsNet ? scale.TareActive() : true;
    // Bit 6 is always set. Stable at the centre of zero without tare gives 0x50, or 0x70 when
    // bit5IsNet is off.
    const unsigned bits = 0x40 | (scale.InMotion(now) ? 1u : 0u) | (scale.Overload() ? 2u : 0u) |
                          (scale.Shown().Negative() ? 4u : 0u) | (zeroRefused ? 8u : 0u) |
                          (scale.CentreOfZero() ? 0x10u : 0u) | (net ? 0x20u : 0u);
    return Framed(std::string("?") + WithParity(bits, FLine));
}

std::string Ecr8217Protocol::WeightOrStatus(const Scale& scale, TimePoint now, bool finer) const {
    const Reading shown = scale.Shown(finer);
    if (scale.InMotion(now) || scale.OutOfRange() || shown.Negative() || !scale.PowerUpZeroDone())
        return Status(scale, now);
    return Framed(ZeroPadded(shown, finer ? FieldWidth + 1 : FieldWidth) + (scale.TareActive() ? "N" : ""));
}
