/*
 * Collects characters until a CR, runs the finished command on the scale and answers with a framed
 * line. The partial command lives in members, so it may arrive split over several calls to Reply.
 * Most commands end in Standard, which builds the weight response from the scale's state and the
 * pending error flags. R makes Due send that response again at each interval until another command
 * or an ESC ends it.
 */
#include "SmaProtocol.h"

#include "MassText.h"
#include "WeightFields.h"

namespace {

const std::string Unknown = "\n?\r";
constexpr std::size_t WeightWidth = 10;
constexpr std::size_t TareValueWidth = 10;
constexpr std::size_t UnitWidth = 3;

std::string Framed(const std::string& text) { return "\n" + text + "\r"; }

}  // namespace

std::string SmaProtocol::Reply(const std::string& request, Scale& scale, TimePoint now) {
    std::string reply;
    for (char c : request) {
        switch (c) {
        case '\x1B':
            // Abort: whatever was pending is dropped, and nothing is said.
            FCommand.clear();
            FTooLong = false;
            FRepeating = false;
            break;
        case '\n':
            // Starts a command; a host's LF after the CR starts an empty one.
            FCommand.clear();
            FTooLong = false;
            break;
        case '\r':
            // A command that was too long is answered as unknown, not run in its cut form. It
            // doesn't reach Command, so a running repetition goes on.
            if (FTooLong) reply += Unknown;
            else if (!FCommand.empty()) reply += Command(FCommand, scale, now);
            FCommand.clear();
            FTooLong = false;
            break;
        default:
            if (FCommand.size() < LongestCommand) FCommand += c;
            else FTooLong = true;
        }
    }
    return reply;
}

std::string SmaProtocol::Command(const std::string& command, Scale& scale, TimePoint now) {
    // Whatever the command, even an unknown one, it ends the repetition; R then starts it anew.
    FRepeating = false;
    const bool stable = !scale.InMotion(now);
    if (command == "W") return Standard(scale, now);
    if (command == "H") return Standard(scale, now, true);
    if (command == "R") {
        FRepeating = true;
        FNextRepeat = now + FSettings.repeatInterval;
        return Standard(scale, now);
    }
    if (command == "Z") {
        // A refused zero leaves the scale alone and sets a flag, which Standard reports in the
        // response to this same command.
        if (stable && scale.ZeroLimit() == Scale::Limit::Within) scale.Zero();
        else FZeroError = true;
        return Standard(scale, now);
    }
    // A new tare or clear is the operator's next step: an old zero error is no longer news.
    if (command[0] == 'T' || command == "C") FZeroError = false;
    if (command == "T") {
        if (stable && scale.TareLimit() == Scale::Limit::Within) scale.TakeTare();
        else FTareError = true;
        return Standard(scale, now);
    }
    if (command.size() == 1 + TareValueWidth && command[0] == 'T') {
        // The preset value, right-aligned in ten characters, in the unit shown.
        std::string value = command.substr(1);
        // Leading spaces go before parsing: "T     1.250" gives "1.250". An all-blank field
        // becomes empty text, as erasing up to npos removes everything.
        value.erase(0, value.find_first_not_of(' '));
        const auto tare = ParseMass(value, scale.CurrentUnit());
        if (!tare || !scale.PresetTare(*tare)) FTareError = true;
        return Standard(scale, now);
    }
    if (command == "M") return Standard(scale, now, false, Shows::Tare);
    if (command == "C") {
        scale.ClearTare();
        return Standard(scale, now);
    }
    if (command == "U") {
        scale.SetUnit(NextUnit(scale.CurrentUnit()));
        return Standard(scale, now);
    }
    if (command.size() == 1 + UnitWidth && command[0] == 'U') {
        // "U<uuu>": that unit, left-aligned in three characters as replies write it.
        std::string name = command.substr(1);
        // "kg " becomes "kg". For an all-blank name npos + 1 wraps to 0, so the whole name is
        // erased.
        name.erase(name.find_last_not_of(' ') + 1);
        const auto unit = ParseUnit(name);
        if (!unit) return Unknown;
        scale.SetUnit(*unit);
        return Standard(scale, now);
    }
    if (command == "D") {
        const ErrorFlags& e = scale.Errors();
        return Framed(std::string{e.ram ? 'R' : ' ', e.eeprom ? 'E' : ' ', e.calibration ? 'C' : ' ',
                                  e.rom ? 'M' : ' '});
    }
    if (command == "A") {
        FAboutLine = 0;
        return Framed(FSettings.about);
    }
    if (command == "B") {
        // Each B moves one line on. Past the last line the answer is unknown until an A goes back
        // to the first.
        if (FAboutLine >= FSettings.aboutLines.size()) return Unknown;
        return Framed(FSettings.aboutLines[FAboutLine++]);
    }
    return Unknown;
}

std::string SmaProtocol::Standard(const Scale& scale, TimePoint now, bool finer, Shows shows) {
    const bool moving = scale.InMotion(now);
    // A zero error lasts while what refused the zero does.
    if (FZeroError && !moving && scale.ZeroLimit() == Scale::Limit::Within) FZeroError = false;
    // The first condition that holds decides the letter, and any of these three replaces the
    // weight with dashes. With both errors pending, T is reported first and E follows in the next
    // response, if the zero error still stands.
    char status = ' ';
    bool dashes = true;
    if (FTareError) {
        status = 'T';
        FTareError = false;  // reported once
    } else if (FZeroError) {
        status = 'E';
    } else if (!scale.PowerUpZeroDone()) {
        status = 'I';
    } else {
        dashes = false;
        // The centre of zero is tested along with the sign, so a slightly negative gross within it
        // shows Z, not U.
        if (scale.Overload()) status = 'O';
        else if (scale.Gross() < 0 && !scale.CentreOfZero()) status = 'U';
        else if (scale.CentreOfZero()) status = 'Z';
    }
    char kind = shows == Shows::Tare ? 'T' : scale.TareActive() ? 'N' : 'G';
    // Lower case marks the finer reading; the tare keeps its T.
    if (finer && kind != 'T') kind = kind == 'N' ? 'n' : 'g';
    const Reading value = shows == Shows::Tare ? scale.TareReading(finer) : scale.Shown(finer);
    const std::string weight =
        dashes ? std::string(WeightWidth, '-') : RightAligned(value.Text(), WeightWidth);
    // Five characters of status, ten of weight and three of unit make 18, or 20 bytes with LF and
    // CR, as long as the weight and unit fit their fields.
    return Framed(std::string{status, '1', kind, moving ? 'M' : ' ', ' '} + weight +
                  LeftAligned(std::string(UnitName(scale.CurrentUnit())), UnitWidth));
}

std::string SmaProtocol::Due(Scale& scale, TimePoint now) {
    if (!FRepeating || now < FNextRepeat) return {};
    // Counting from the planned time keeps the pace steady when polled a little late. At 200 ms, a
    // value due at 1000 and sent at 1050 is followed at 1200. Sent at 1450, the next is due at
    // 1650, so missed values are dropped, not sent in a burst.
    FNextRepeat += FSettings.repeatInterval;
    if (FNextRepeat <= now) FNextRepeat = now + FSettings.repeatInterval;
    return Standard(scale, now);
}

std::optional<Protocol::TimePoint> SmaProtocol::NextDue(const Scale&, TimePoint) const {
    if (FRepeating) return FNextRepeat;
    return std::nullopt;
}
