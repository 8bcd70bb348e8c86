/*
 * Answers text commands for a scale, some at once and some only when the load is stable. A request
 * first cancels any pending wait or stream, then is checked against the command list and carried
 * out. S, Z and T in motion return nothing and leave a wait with a deadline, which the timer's
 * calls later finish or time out. SIR starts a stream that the same timer path feeds. Wait and
 * stream share member state and exclude each other.
 */
#include "SicsProtocol.h"

#include "MassText.h"
#include "WeightFields.h"

#include <algorithm>
#include <array>

namespace {

constexpr const char* CrLf = "\r\n";

// One row of the I0 listing. The same table decides which commands are known, so a row without a
// branch in Reply would fall through to the S, Z and T code.
struct Listed {
    const char* command;
    char level;
};

// What I0 lists, and so everything not answered with "ES".
constexpr std::array<Listed, 15> listed = {{
    {"@", '0'}, {"I0", '0'}, {"I1", '0'}, {"I2", '0'}, {"I3", '0'}, {"I4", '0'}, {"S", '0'},
    {"SI", '0'}, {"SIR", '0'}, {"Z", '0'}, {"ZI", '0'}, {"T", '1'}, {"TA", '1'}, {"TAC", '1'},
    {"TI", '1'},
}};

std::string Line(const std::string& text) { return text + CrLf; }

// Adds the quotes only; a quote inside the text is not escaped.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "<id> <status> <10-character weight> <unit>".
std::string WeightLine(const std::string& id, char status, const Reading& reading, Unit unit) {
    return Line(id + ' ' + status + ' ' + RightAligned(reading.Text(), 10) + ' ' +
                std::string(UnitName(unit)));
}

// Meant for a limit already known not to be Within, which would also come out as "-".
char LimitSign(Scale::Limit limit) { return limit == Scale::Limit::Above ? '+' : '-'; }

}  // namespace

std::string SicsProtocol::Identification() const {
    return Line("I4 A " + Quoted(FSettings.serialNumber));
}

// Range comes before motion, so an overloaded scale answers "S +" even while moving. Otherwise the
// status is D in motion and S when stable.
std::string SicsProtocol::Immediate(Scale& scale, TimePoint now) const {
    if (scale.Overload()) return Line("S +");
    if (scale.Underload()) return Line("S -");
    return WeightLine("S", scale.InMotion(now) ? 'D' : 'S', scale.Shown(), scale.CurrentUnit());
}

// Carries out S, Z or T without testing motion itself. Callers come here when the scale is stable
// or a limit already stands in the way.
std::string SicsProtocol::Settled(Waiting command, Scale& scale) const {
    switch (command) {
    case Waiting::S:
        if (scale.Overload()) return Line("S +");
        if (scale.Underload()) return Line("S -");
        return WeightLine("S", 'S', scale.Shown(), scale.CurrentUnit());
    case Waiting::Z:
        if (scale.ZeroLimit() != Scale::Limit::Within) return Line(std::string("Z ") + LimitSign(scale.ZeroLimit()));
        scale.Zero();
        return Line("Z A");
    case Waiting::T:
        if (scale.TareLimit() != Scale::Limit::Within) return Line(std::string("T ") + LimitSign(scale.TareLimit()));
        // Taken first, so the reply carries the new tare.
        scale.TakeTare();
        return WeightLine("T", 'S', scale.TareReading(), scale.CurrentUnit());
    case Waiting::None: break;
    }
    return {};
}

std::string SicsProtocol::Reply(const std::string& request, Scale& scale, TimePoint now) {
    // A blank line is no command.
    if (request.empty()) return {};
    // Every command ends what came before: a wait is dropped, a stream stops.
    FWaiting = Waiting::None;
    // Cleared before the command is checked, so even an unknown one, answered "ES", stops a stream
    // or wait.
    FStreaming = false;

    // "TA 1.5 kg" splits into "TA" and "1.5 kg". Without a space, substr with npos takes the whole
    // request as the command.
    const std::size_t space = request.find(' ');
    const std::string command = request.substr(0, space);
    const std::string parameters = space == std::string::npos ? std::string() : request.substr(space + 1);
    const bool known = std::any_of(listed.begin(), listed.end(),
                                   [&](const Listed& l) { return command == l.command; });
    // TA is the one command that may carry parameters.
    if (!known || (!parameters.empty() && command != "TA")) return Line("ES");

    const Unit unit = scale.CurrentUnit();
    if (command == "@" || command == "I4") return Identification();
    if (command == "I0") {
        std::string lines;
        // B marks a line with more to follow and A the last one: fourteen lines with B, then TI
        // with A.
        for (std::size_t i = 0; i < listed.size(); ++i)
            lines += Line(std::string("I0 ") + (i + 1 < listed.size() ? 'B' : 'A') + ' ' + listed[i].level +
                          ' ' + Quoted(listed[i].command));
        return lines;
    }
    // Levels 0 and 1 only; versions of the levels not implemented stay empty.
    if (command == "I1") return Line("I1 A \"01\" \"2.00\" \"2.20\" \"\" \"\"");
    if (command == "I2")
        return Line("I2 A " + Quoted(FSettings.type + ' ' + scale.CapacityReading().Text() + ' ' +
                                     std::string(UnitName(unit))));
    if (command == "I3") return Line("I3 A " + Quoted(FSettings.softwareVersion + ' ' + FSettings.typeDefinition));
    if (command == "SI") return Immediate(scale, now);
    if (command == "SIR") {
        FStreaming = true;
        // The first value goes out with this reply, so the stream's next one is due a full
        // interval later.
        FNextValue = now + FSettings.streamInterval;
        return Immediate(scale, now);
    }
    if (command == "ZI") {
        if (scale.ZeroLimit() != Scale::Limit::Within) return Line(std::string("ZI ") + LimitSign(scale.ZeroLimit()));
        scale.Zero();
        // Unlike Z, this zeroes in motion too; D or S tells the host which it was.
        return Line(scale.InMotion(now) ? "ZI D" : "ZI S");
    }
    if (command == "TI") {
        if (scale.TareLimit() != Scale::Limit::Within) return Line(std::string("TI ") + LimitSign(scale.TareLimit()));
        scale.TakeTare();
        return WeightLine("TI", scale.InMotion(now) ? 'D' : 'S', scale.TareReading(), unit);
    }
    if (command == "TAC") {
        scale.ClearTare();
        return Line("TAC A");
    }
    if (command == "TA") {
        if (parameters.empty()) return WeightLine("TA", 'A', scale.TareReading(), unit);
        // "TA <value> <unit>": a preset tare, echoed as the scale rounds it.
        const std::size_t gap = parameters.find(' ');
        // Needs a value and a unit with a space between. A missing space, an unknown unit or an
        // unreadable value all get "TA L" and leave the tare alone.
        if (gap == std::string::npos) return Line("TA L");
        const auto given = ParseUnit(parameters.substr(gap + 1));
        const auto tare = given ? ParseMass(parameters.substr(0, gap), *given) : std::nullopt;
        if (!tare) return Line("TA L");
        if (scale.PresetLimit(*tare) != Scale::Limit::Within)
            return Line(std::string("TA ") + LimitSign(scale.PresetLimit(*tare)));
        scale.PresetTare(*tare);
        // Echoed in the scale's current unit, which may differ from the one the host wrote.
        return WeightLine("TA", 'A', scale.TareReading(), unit);
    }

    // S, Z and T: over the limits at once, else when stable.
    const Waiting waiting = command == "S" ? Waiting::S : command == "Z" ? Waiting::Z : Waiting::T;
    const bool limited = waiting == Waiting::S   ? scale.OutOfRange()
                         : waiting == Waiting::Z ? scale.ZeroLimit() != Scale::Limit::Within
                                                 : scale.TareLimit() != Scale::Limit::Within;
    // A limit is answered at once even in motion, since Settled then returns the sign without
    // changing the scale.
    if (limited || !scale.InMotion(now)) return Settled(waiting, scale);
    FWaiting = waiting;
    FDeadline = now + scale.Settings().stabilityTimeout;
    // Nothing is sent yet; the answer comes from Due.
    return {};
}

std::string SicsProtocol::Due(Scale& scale, TimePoint now) {
    if (FWaiting != Waiting::None) {
        const Waiting waiting = FWaiting;
        // Stability is tested before the deadline, so a load that has settled by a late timer call
        // still gets its command carried out.
        if (!scale.InMotion(now)) {
            // Cleared first so that the command runs once; the copy above keeps which one it was.
            FWaiting = Waiting::None;
            return Settled(waiting, scale);
        }
        if (now >= FDeadline) {
            FWaiting = Waiting::None;
            return Line(waiting == Waiting::S ? "S I" : waiting == Waiting::Z ? "Z I" : "T I");
        }
        return {};
    }
    if (FStreaming && now >= FNextValue) {
        // A late timer sends one value, not a burst of the ones it missed.
        FNextValue += FSettings.streamInterval;
        // With a 100 ms interval and a value due at 1000, a call at 1020 sets 1100 and keeps the
        // rhythm. A call at 1350 finds 1100 already past and restarts from there, at 1450.
        if (FNextValue <= now) FNextValue = now + FSettings.streamInterval;
        return Immediate(scale, now);
    }
    return {};
}

std::optional<Protocol::TimePoint> SicsProtocol::NextDue(const Scale& scale, TimePoint now) const {
    if (FWaiting != Waiting::None) {
        const auto stable = scale.StableFrom(now);
        // Wakes at whichever comes first, stability or timeout. When no stable moment can be
        // given, the deadline alone still ends the wait.
        return stable ? std::min(*stable, FDeadline) : FDeadline;
    }
    if (FStreaming) return FNextValue;
    return std::nullopt;
}
