/*
 * Answers MT-SICS request lines and later sends what they still owe. Reply finds the command in
 * one table and runs its handler, which answers at once or leaves state behind: a wait for
 * stability, a timed stream or a repetition driven by weight changes. Due works through these in
 * that order, and NextDue tells the timer when to ask again. The next command line drops a wait,
 * while a stream or repetition lasts until a command marked as ending it. Key presses take their
 * own path, chosen by the scale's key mode.
 */
#include "SicsProtocol.h"

#include "MassText.h"
#include "SicsQuoted.h"
#include "WeightFields.h"

#include <algorithm>

namespace {

constexpr const char* CrLf = "\r\n";
constexpr std::size_t LongestName = 20;

// WeightText, LimitLine and WeightLine return lines already ended by this, so their results must
// not be passed through it again.
std::string Line(const std::string& text) { return text + CrLf; }

// The unit as METTLER TOLEDO balances write it: grain is "GN".
std::string SicsUnit(Unit unit) { return unit == Unit::gn ? "GN" : std::string(UnitName(unit)); }

// Undoes SicsUnit, so a host can send back a unit just as it received it.
std::optional<Unit> ParseSicsUnit(const std::string& text) { return text == "GN" ? Unit::gn : ParseUnit(text); }

// "<id> <status> <10-character weight> <unit>".
std::string WeightText(const std::string& id, char status, const Reading& reading, Unit unit) {
    return Line(id + ' ' + status + ' ' + RightAligned(reading.Text(), 10) + ' ' + SicsUnit(unit));
}

// Whatever isn't Above becomes '-', Within included, so callers must rule out Within first.
char LimitSign(Scale::Limit limit) { return limit == Scale::Limit::Above ? '+' : '-'; }

std::string LimitLine(const char* id, Scale::Limit limit) { return Line(std::string(id) + ' ' + LimitSign(limit)); }

Mass Magnitude(Mass m) { return m < 0 ? -m : m; }

// The XPR terminal's key numbers, as K 3 reports them; transfer is its print key.
int SicsKeyId(Key key) {
    switch (key) {
    case Key::Home: return 1;
    case Key::Zero: return 5;
    case Key::Print: return 7;
    case Key::Tare: break;
    }
    return 10;
}

// The XPR's function numbers, as K 4 reports them: only tare and zero have one.
int SicsFunctionId(Key key) { return key == Key::Zero ? 2 : 1; }

// "<value> <unit>", as TA and SR take it.
std::optional<Mass> ValueAndUnit(const std::string& parameters) {
    // Splits at the first blank: "12.5 g" gives "12.5" and "g". A missing blank, an unknown unit
    // or a bad number all come back as nothing, which the callers answer with an "L" line.
    const std::size_t gap = parameters.find(' ');
    if (gap == std::string::npos) return std::nullopt;
    const auto unit = ParseSicsUnit(parameters.substr(gap + 1));
    return unit ? ParseMass(parameters.substr(0, gap), *unit) : std::nullopt;
}

}  // namespace

SicsProtocol::SicsProtocol(SicsSettings settings) : FSettings(std::move(settings)) {}

// What I0 lists, in its order, and so everything not answered with "ES".
// I10 and I11 belong to no level the manuals' lists give: I0 says 2.
const std::vector<SicsProtocol::Command>& SicsProtocol::Commands() {
    // Each row gives the name, the level, whether parameters are allowed, whether the command ends
    // a stream or repetition, and the handler. Names are compared whole, so "S" and "SI" can stand
    // in any order. SIU and SU share the handlers of SI and S, and so their replies start with "S"
    // as well.
    static const std::vector<Command> commands = {
        {"@", '0', false, true, &SicsProtocol::Cancel},
        {"C", '0', false, true, &SicsProtocol::CancelInterface},
        {"I0", '0', false, false, &SicsProtocol::ListCommands},
        {"I1", '0', false, false, &SicsProtocol::Levels},
        {"I2", '0', false, false, &SicsProtocol::TypeAndCapacity},
        {"I3", '0', false, false, &SicsProtocol::Version},
        {"I4", '0', false, false, &SicsProtocol::SerialNumber},
        {"I5", '0', false, false, &SicsProtocol::SoftwareId},
        {"S", '0', false, true, &SicsProtocol::StableWeight},
        {"SI", '0', false, true, &SicsProtocol::WeightNow},
        {"SIR", '0', false, true, &SicsProtocol::StreamWeight},
        {"Z", '0', false, false, &SicsProtocol::ZeroStable},
        {"ZI", '0', false, false, &SicsProtocol::ZeroNow},
        {"D", '1', true, false, &SicsProtocol::ShowText},
        {"DW", '1', false, false, &SicsProtocol::ShowWeight},
        {"K", '1', true, false, &SicsProtocol::KeyControl},
        {"SR", '1', true, true, &SicsProtocol::RepeatOnChange},
        {"T", '1', false, false, &SicsProtocol::TareStable},
        {"TA", '1', true, false, &SicsProtocol::TareValue},
        {"TAC", '1', false, false, &SicsProtocol::ClearTare},
        {"TI", '1', false, false, &SicsProtocol::TareNow},
        {"I10", '2', true, false, &SicsProtocol::Name},
        {"I11", '2', false, false, &SicsProtocol::Model},
        // One unit here: the display unit is the host unit.
        {"SIU", '2', false, true, &SicsProtocol::WeightNow},
        {"SIX1", '2', false, false, &SicsProtocol::WeightDetails},
        {"SNR", '2', true, true, &SicsProtocol::RepeatStable},
        {"SU", '2', false, false, &SicsProtocol::StableWeight},
    };
    return commands;
}

std::string SicsProtocol::Reply(const std::string& request, Scale& scale, TimePoint now) {
    // A blank line is no command.
    if (request.empty()) return {};
    // A new line drops a wait for stability, answered or not.
    FWaiting = Waiting::None;

    // "TA 12.5 g" splits into "TA" and "12.5 g". Without a blank, find returns npos and substr
    // takes the whole line as the name.
    const std::size_t space = request.find(' ');
    const std::string name = request.substr(0, space);
    const std::string parameters = space == std::string::npos ? std::string() : request.substr(space + 1);
    const auto& commands = Commands();
    const auto command =
        std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return name == c.name; });
    // A refused line returns before the repetition is touched, so a stream goes on after an "ES".
    if (command == commands.end() || (!parameters.empty() && !command->takesParameters)) return Line("ES");
    // This must come before the handler, because SIR, SR and SNR start their own repetition there
    // and would otherwise be stopped at once. As all three are marked, a stream and a repetition
    // never run together.
    if (command->endsRepetition) {
        FStreaming = false;
        EndRepetition();
    }
    return (this->*command->run)(parameters, scale, now);
}

std::string SicsProtocol::Cancel(const std::string&, Scale& scale, TimePoint) {
    // Back as after power-on, the tare and the name kept.
    scale.SetKeyMode(KeyMode::Run);
    // Reply has already dropped the wait, the stream and the repetition, so only the scale's keys
    // and display are left to put back.
    scale.ShowWeight();
    return Line("I4 A " + SicsQuoted(FSettings.serialNumber));
}

std::string SicsProtocol::CancelInterface(const std::string&, Scale&, TimePoint) {
    // Nothing takes time to end here: the cancel is done as soon as it starts.
    return Line("C B") + Line("C A");
}

std::string SicsProtocol::ListCommands(const std::string&, Scale&, TimePoint) {
    const auto& commands = Commands();
    std::string lines;
    // Status B says more lines follow and A marks the last. The list so runs from "@" with B to
    // "SU" with A, and moves along by itself when a row is added.
    for (std::size_t i = 0; i < commands.size(); ++i)
        lines += Line(std::string("I0 ") + (i + 1 < commands.size() ? 'B' : 'A') + ' ' + commands[i].level + ' ' +
                      SicsQuoted(commands[i].name));
    return lines;
}

std::string SicsProtocol::Levels(const std::string&, Scale&, TimePoint) {
    // Every command of levels 0 and 1 answers; the versions of the others stay empty.
    return Line("I1 A \"01\" \"2.00\" \"2.20\" \"\" \"\"");
}

std::string SicsProtocol::TypeAndCapacity(const std::string&, Scale& scale, TimePoint) {
    return Line("I2 A " + SicsQuoted(FSettings.type + ' ' + scale.CapacityReading().Text() + ' ' +
                                     SicsUnit(scale.CurrentUnit())));
}

std::string SicsProtocol::Version(const std::string&, Scale&, TimePoint) {
    return Line("I3 A " + SicsQuoted(FSettings.softwareVersion + ' ' + FSettings.typeDefinition));
}

std::string SicsProtocol::SerialNumber(const std::string&, Scale&, TimePoint) {
    return Line("I4 A " + SicsQuoted(FSettings.serialNumber));
}

std::string SicsProtocol::PowerUp(const Scale&, TimePoint) { return Line("I4 A " + SicsQuoted(FSettings.serialNumber)); }

std::string SicsProtocol::SoftwareId(const std::string&, Scale&, TimePoint) {
    return Line("I5 A " + SicsQuoted(FSettings.softwareId));
}

std::string SicsProtocol::Name(const std::string& parameters, Scale&, TimePoint) {
    if (parameters.empty()) return Line("I10 A " + SicsQuoted(FSettings.name));
    const auto name = SicsUnquoted(parameters);
    // The length counts after the quotes are taken off. A name of 21 characters is refused and the
    // old one stays.
    if (!name || name->size() > LongestName) return Line("I10 L");
    // The new name lives in this object's own settings, so a protocol made afresh starts from the
    // configured one again.
    FSettings.name = *name;
    return Line("I10 A");
}

std::string SicsProtocol::Model(const std::string&, Scale&, TimePoint) {
    return Line("I11 A " + SicsQuoted(FSettings.model));
}

// The range is tested before the status is used: an overloaded scale answers "S +" whether or not
// it is in motion. The line starts with "S" for each command that ends here, SIR and SNR among
// them.
std::string SicsProtocol::WeightLine(char status, const Scale& scale) const {
    if (scale.Overload()) return Line("S +");
    if (scale.Underload()) return Line("S -");
    return WeightText("S", status, scale.Shown(), scale.CurrentUnit());
}

std::string SicsProtocol::StableWeight(const std::string&, Scale& scale, TimePoint now) {
    return WaitFor(Waiting::S, scale, now);
}

std::string SicsProtocol::WeightNow(const std::string&, Scale& scale, TimePoint now) {
    return WeightLine(scale.InMotion(now) ? 'D' : 'S', scale);
}

std::string SicsProtocol::StreamWeight(const std::string&, Scale& scale, TimePoint now) {
    FStreaming = true;
    // The first value goes out with this reply and the next is due one interval later: at 100 ms,
    // values fall at 0, 100, 200.
    FNextValue = now + FSettings.streamInterval;
    return WeightLine(scale.InMotion(now) ? 'D' : 'S', scale);
}

std::string SicsProtocol::ZeroStable(const std::string&, Scale& scale, TimePoint now) {
    return WaitFor(Waiting::Z, scale, now);
}

std::string SicsProtocol::ZeroNow(const std::string&, Scale& scale, TimePoint now) {
    // The limit is tested before zeroing, so a refused ZI leaves the scale's zero alone.
    if (scale.ZeroLimit() != Scale::Limit::Within) return LimitLine("ZI", scale.ZeroLimit());
    scale.Zero();
    return Line(scale.InMotion(now) ? "ZI D" : "ZI S");
}

std::string SicsProtocol::TareStable(const std::string&, Scale& scale, TimePoint now) {
    return WaitFor(Waiting::T, scale, now);
}

std::string SicsProtocol::TareNow(const std::string&, Scale& scale, TimePoint now) {
    if (scale.TareLimit() != Scale::Limit::Within) return LimitLine("TI", scale.TareLimit());
    scale.TakeTare();
    // Read after the tare is taken, so the host gets the new tare and not the previous one.
    return WeightText("TI", scale.InMotion(now) ? 'D' : 'S', scale.TareReading(), scale.CurrentUnit());
}

std::string SicsProtocol::TareValue(const std::string& parameters, Scale& scale, TimePoint) {
    const Unit unit = scale.CurrentUnit();
    if (parameters.empty()) return WeightText("TA", 'A', scale.TareReading(), unit);
    // "TA <value> <unit>": a preset tare, echoed as the scale rounds it.
    const auto tare = ValueAndUnit(parameters);
    if (!tare) return Line("TA L");
    if (scale.PresetLimit(*tare) != Scale::Limit::Within) return LimitLine("TA", scale.PresetLimit(*tare));
    scale.PresetTare(*tare);
    // The echo is in the scale's current unit, even if the host named another in its request.
    return WeightText("TA", 'A', scale.TareReading(), unit);
}

std::string SicsProtocol::ClearTare(const std::string&, Scale& scale, TimePoint) {
    scale.ClearTare();
    return Line("TAC A");
}

std::string SicsProtocol::ShowText(const std::string& parameters, Scale& scale, TimePoint) {
    const auto text = SicsUnquoted(parameters);
    if (!text) return Line("D L");
    // What doesn't fit disappears on the right.
    scale.ShowText(text->substr(0, FSettings.displayWidth));
    return Line("D A");
}

std::string SicsProtocol::ShowWeight(const std::string&, Scale& scale, TimePoint) {
    scale.ShowWeight();
    return Line("DW A");
}

std::string SicsProtocol::KeyControl(const std::string& parameters, Scale& scale, TimePoint) {
    // Exactly one digit from 1 to 4 gets through, which the cast below relies on: KeyMode's values
    // must equal the digits the host sends, '3' becoming 3.
    if (parameters.size() != 1 || parameters[0] < '1' || parameters[0] > '4') return Line("K L");
    scale.SetKeyMode(static_cast<KeyMode>(parameters[0] - '0'));
    return Line("K A");
}

std::string SicsProtocol::WeightDetails(const std::string&, Scale& scale, TimePoint now) {
    // Being out of range outranks motion, as in WeightLine, though here the sign takes the status
    // field and the rest of the line is still sent.
    const char status = scale.Overload() ? '+' : scale.Underload() ? '-' : scale.InMotion(now) ? 'D' : 'S';
    const char tareKind = !scale.TareActive() ? 'N' : scale.TarePreset() ? 'P' : 'M';
    // The gross is the rounded net plus the rounded tare, so the three add up.
    const Reading net = scale.ReadingOf(scale.Net());
    const Reading tare = scale.TareReading();
    // Adding counts needs net and tare to have the same decimals. With two, a net of 10.00 and a
    // tare of 2.50 are 1000 and 250 counts, giving 1250, or 12.50.
    const Reading gross{net.counts + tare.counts, net.decimals};
    // No MinWeigh; not approved, so no digit e, no step of e and no mark; one range.
    const std::string head = std::string(1, status) + " 0 " + (scale.CentreOfZero() ? 'Z' : 'N');
    const std::string tail = std::string(" C 0 0 0 1 ") + tareKind + ' ' + RightAligned(gross.Text(), 10) + ' ' +
                             RightAligned(net.Text(), FSettings.six1NetWidth) + ' ' +
                             RightAligned(tare.Text(), 10) + ' ' + SicsUnit(scale.CurrentUnit());
    // The R or N mark sits between head and tail and is left out of the comparison; with it, a
    // changed mark alone would make equal readings look different. Only SIX1 updates the stored
    // text, so other commands in between don't matter.
    const bool repeated = head + tail == FLastDetails;
    FLastDetails = head + tail;
    return Line(std::string(FSettings.six1Acknowledged ? "SIX1 A " : "SIX1 ") + head + (repeated ? " R" : " N") +
                tail);
}

Protocol::KeyPress SicsProtocol::KeyPressed(Key key, bool held, Scale& scale, TimePoint now) {
    // Off and Report leave the key's function unrun. In Report, a held zero key sends "K R 5" and
    // then "K C 5", a short press only "K C 5".
    switch (scale.Keys()) {
    case KeyMode::Off: return {KeyResult::Off, {}};
    case KeyMode::Report: {
        const std::string id = std::to_string(SicsKeyId(key));
        return {KeyResult::Reported, (held ? Line("K R " + id) : std::string()) + Line("K C " + id)};
    }
    case KeyMode::Run: return {scale.RunKey(key, now), {}};
    case KeyMode::RunAndReport: break;
    }
    // The function runs before the lines are put together, because its result decides the second
    // one: a tare that succeeds sends "K B 1" and "K A 1", one that doesn't "K B 1" and "K I 1".
    const KeyResult result = scale.RunKey(key, now);
    // Keys without a function leave here, as SicsFunctionId would report anything but zero as 1,
    // the tare.
    if (result == KeyResult::NoFunction) return {result, {}};
    const std::string function = std::to_string(SicsFunctionId(key));
    return {result, Line("K B " + function) + Line((result == KeyResult::Done ? "K A " : "K I ") + function)};
}

std::string SicsProtocol::WaitFor(Waiting command, Scale& scale, TimePoint now) {
    // Over the limits at once, else when stable.
    const bool limited = command == Waiting::S   ? scale.OutOfRange()
                         : command == Waiting::Z ? scale.ZeroLimit() != Scale::Limit::Within
                                                 : scale.TareLimit() != Scale::Limit::Within;
    // Going over a limit also leads to Settled, which tests the limit again and words the refusal
    // without changing the scale.
    if (limited || !scale.InMotion(now)) return Settled(command, scale);
    FWaiting = command;
    // The empty return means no answer yet. Due sends it once the scale is stable or this deadline
    // has passed, unless another command line comes first.
    FDeadline = now + scale.Settings().stabilityTimeout;
    return {};
}

// Serves both the immediate answer and the one after a wait. The limits are tested here too
// because the load may have changed while waiting. Although const for the protocol, it does zero
// or tare the scale.
std::string SicsProtocol::Settled(Waiting command, Scale& scale) const {
    switch (command) {
    case Waiting::S: return WeightLine('S', scale);
    case Waiting::Z:
        if (scale.ZeroLimit() != Scale::Limit::Within) return LimitLine("Z", scale.ZeroLimit());
        scale.Zero();
        return Line("Z A");
    case Waiting::T:
        if (scale.TareLimit() != Scale::Limit::Within) return LimitLine("T", scale.TareLimit());
        scale.TakeTare();
        return WeightText("T", 'S', scale.TareReading(), scale.CurrentUnit());
    case Waiting::None: break;
    }
    return {};
}

std::string SicsProtocol::RepeatOnChange(const std::string& parameters, Scale& scale, TimePoint now) {
    return StartRepetition(parameters, false, scale, now);
}

std::string SicsProtocol::RepeatStable(const std::string& parameters, Scale& scale, TimePoint now) {
    return StartRepetition(parameters, true, scale, now);
}

std::string SicsProtocol::StartRepetition(const std::string& parameters, bool stableOnly, Scale& scale,
                                          TimePoint now) {
    // "<preset> <unit>": any change of at least the preset, from 1 d up to capacity.
    FStableOnly = stableOnly;
    // Reply has ended any earlier repetition by now, so a bad preset answers "S L" and leaves none
    // running.
    FPreset.reset();
    if (!parameters.empty()) {
        const auto preset = ValueAndUnit(parameters);
        // Both ends are allowed. Masses are compared, not texts, so the preset may come in a unit
        // other than the scale's.
        if (!preset || *preset < scale.DivisionMass() || *preset > scale.Settings().capacity) return Line("S L");
        FPreset = preset;
    }
    // First makes Repetition send a stable value without waiting for a change. If the scale is
    // stable already, that value is this very reply.
    FRepeat = Repeat::First;
    FRepeatDeadline = now + scale.Settings().stabilityTimeout;
    return Repetition(scale, now);
}

void SicsProtocol::EndRepetition() {
    FRepeat = Repeat::Off;
    FPreset.reset();
}

bool SicsProtocol::ChangedEnough(const Scale& scale) const {
    const Mass d = scale.DivisionMass();
    const Mass gram = NanogramsPer(Unit::g);
    Mass least = 0;
    // A preset overrides both rules. For SR with 0.1 g steps, a last stable value of 1000 g asks
    // for a change of 125 g, an eighth, while at 10 g the eighth is 1.25 g and the floor of 30
    // steps, 3 g, wins. For SNR, steps of 1 mg or 0.1 g ask for 1 g and steps of 1 g for 5 g.
    if (FPreset) least = *FPreset;
    // SNR by readability: 1000 d up to 1 mg, 1 g up to 0.1 g, 5 d beyond.
    else if (FStableOnly) least = d <= gram / 1000 ? 1000 * d : d < gram ? gram : 5 * d;
    // SR: 12.5 % of the last stable value, 30 d at least.
    else least = std::max(Magnitude(FLastStable) / 8, 30 * d);
    // Measured from the last stable value sent, up or down, and a change of exactly the least is
    // enough.
    return Magnitude(scale.ShownMass() - FLastStable) >= least;
}

std::string SicsProtocol::Repetition(Scale& scale, TimePoint now) {
    std::string owed;
    // The states run from First to Watching, then back and forth between Watching and Settling. A
    // large enough change moves on to Settling and falls through, so if the scale is stable
    // already, SR sends a dynamic and a stable line in one call and SNR the stable one alone.
    if (FRepeat == Repeat::Watching) {
        if (!ChangedEnough(scale)) return {};
        if (!FStableOnly) owed += WeightLine('D', scale);
        FRepeat = Repeat::Settling;
        FRepeatDeadline = now + scale.Settings().stabilityTimeout;
    }
    if (FRepeat != Repeat::First && FRepeat != Repeat::Settling) return owed;
    if (!scale.InMotion(now)) {
        owed += WeightLine('S', scale);
        // Becomes the base for the next comparison. Dynamic values leave it alone, so a slow drift
        // still adds up from the last stable value.
        FLastStable = scale.ShownMass();
        FRepeat = Repeat::Watching;
    } else if (now >= FRepeatDeadline) {
        // Not stable in time: said so, then a dynamic value again, and the wait starts over.
        owed += Line("S I") + (FStableOnly ? std::string() : WeightLine('D', scale));
        FRepeatDeadline = now + scale.Settings().stabilityTimeout;
    }
    return owed;
}

std::string SicsProtocol::Due(Scale& scale, TimePoint now) {
    std::string owed;
    if (FWaiting != Waiting::None) {
        const Waiting waiting = FWaiting;
        // Stability is tested before the deadline, so a late call that finds the scale stable
        // still carries out the command instead of reporting a timeout.
        if (!scale.InMotion(now)) {
            FWaiting = Waiting::None;
            owed += Settled(waiting, scale);
        } else if (now >= FDeadline) {
            FWaiting = Waiting::None;
            owed += Line(waiting == Waiting::S ? "S I" : waiting == Waiting::Z ? "Z I" : "T I");
        }
    }
    if (FStreaming && now >= FNextValue) {
        // A late timer sends one value, not a burst of the ones it missed.
        FNextValue += FSettings.streamInterval;
        // Adding to the old moment keeps the rhythm: with 100 ms, a value due at 100 and sent at
        // 103 is followed by one at 200. Sent at 250, the sum of 200 is already past, so the next
        // is due at 350.
        if (FNextValue <= now) FNextValue = now + FSettings.streamInterval;
        owed += WeightLine(scale.InMotion(now) ? 'D' : 'S', scale);
    }
    if (FRepeat != Repeat::Off) owed += Repetition(scale, now);
    return owed;
}

// Mirrors Due without changing anything. Whatever new thing Due may owe needs a moment here too,
// or the timer has no reason to call for it.
std::optional<Protocol::TimePoint> SicsProtocol::NextDue(const Scale& scale, TimePoint now) const {
    std::optional<TimePoint> next;
    const auto earliest = [&](TimePoint t) { next = next ? std::min(*next, t) : t; };
    const auto stableOr = [&](TimePoint deadline) {
        // When the scale can't name a moment of stability, the deadline alone counts, so a timeout
        // is still reported on time.
        const auto stable = scale.StableFrom(now);
        earliest(stable ? std::min(*stable, deadline) : deadline);
    };
    if (FWaiting != Waiting::None) stableOr(FDeadline);
    if (FStreaming) earliest(FNextValue);
    if (FRepeat == Repeat::First || FRepeat == Repeat::Settling) stableOr(FRepeatDeadline);
    // Watching: a change of the scale asks again.
    if (FRepeat == Repeat::Watching && ChangedEnough(scale)) earliest(now);
    return next;
}
