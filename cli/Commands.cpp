/*
 * Turns one line of text into a Command without carrying it out. ParseCommand splits the line into
 * words, hands fault commands to their own parser, and matches the rest by the first word and the
 * number of arguments. Values go through the same field readers as the control interface's JSON,
 * with ranges taken from the scale's present state. Each failure fills `error` and gives no
 * command.
 */
#include "Commands.h"

#include "ByteText.h"
#include "ChangeFields.h"
#include "ConsoleInput.h"
#include "Grams.h"
#include "WeightText.h"

#include <sstream>
#include <vector>

const char* const CommandList =
    "weight KG, load KG, tare [clear|KG], zero, motion auto|on|off, unit kg|g|lb|oz, protocol NAME, "
    "line SPEED[,FRAMING]|default, separator point|comma, status, start, stop, quit";

namespace {

// Any run of whitespace separates words, so "  load   1.250 " gives two, and a blank line gives
// none.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::optional<Command> Fail(std::string& error, std::string why) {
    error = std::move(why);
    return std::nullopt;
}

// A change of the scale's own fields, as `set` makes it.
template <typename Set>
Command Change(Set set) {
    // Relies on Command's default kind being Change; `set` then fills in just the fields that are
    // to differ.
    Command command;
    set(command.change.scale);
    return command;
}

// "motion on", "unit g", "protocol sics", "line 9600,7E1": one value, read as
// the JSON field of the same name.
std::optional<Command> Field(const std::string& field, const std::string& value, const RuntimeState& state,
                             std::string& error) {
    // The last branch takes whatever is not motion, unit or protocol as a line, so the caller must
    // pass only those four names.
    Command command{Command::Kind::Change, {}, {}};
    RuntimeChange& change = command.change;
    bool read = false;
    // The typed optional is stored in the change first and then asked whether it holds a value, so
    // one expression both fills the field and reports success.
    if (field == "motion") read = (change.scale.motion = MotionField(value, error)).has_value();
    else if (field == "unit") read = (change.scale.unit = UnitField(value, error)).has_value();
    else if (field == "protocol") read = (change.protocol = ProtocolField(value, error)).has_value();
    else read = (change.line = LineField(value, state.ProtocolName(), error)).has_value();
    if (!read) return std::nullopt;
    return command;
}

}  // namespace

std::optional<Command> ParseCommand(const std::string& line, const RuntimeState& state, std::string& error) {
    // Twice used below: as the bound for the load and in the message that states the range.
    const int maxGrams = MaxGramsUnder(state, state.ProtocolName());
    if (line.size() > ConsoleInput::MaxLine) return Fail(error, "line too long");
    const std::vector<std::string> words = Words(line);
    if (words.empty()) return Fail(error, std::string("empty line; the commands are ") + CommandList);
    const std::string& command = words[0];
    // Fault commands get the whole line, not the words, because their parser does its own
    // splitting.
    if (IsFaultCommand(command)) {
        auto fault = ParseFaultCommand(line, error);
        if (!fault) return std::nullopt;
        Command c{Command::Kind::Fault, {}, *fault};
        return c;
    }
    const std::size_t arguments = words.size() - 1;
    if (command == "weight" || command == "load") {
        // One message for all three mistakes, built from the word typed, so "weight" and "load"
        // are each named as the user wrote them.
        auto wrong = [&](const std::string& got) {
            return Fail(error, command + " must be " + LoadRange(maxGrams) + "; got " + got);
        };
        if (arguments != 1) return wrong(arguments == 0 ? "no value" : "more than one value");
        const auto grams = ParseKilograms(words[1], maxGrams);
        if (!grams) return wrong(QuotedText(words[1]));
        // The lambda captures by reference, which is sound because Change calls it before
        // returning.
        return Change([&](ScaleChange& change) { change.load = GramsMass(*grams); });
    }
    if (command == "separator") {
        if (arguments != 1 || (words[1] != "point" && words[1] != "comma"))
            return Fail(error, "separator must be point or comma");
        return Change([&](ScaleChange& change) { change.separator = words[1] == "point" ? '.' : ','; });
    }
    if (command == "tare") {
        if (arguments > 1) return Fail(error, "tare takes nothing, clear or a weight in kg");
        if (arguments == 0) return Change([](ScaleChange& change) { change.tare = ScaleChange::Tare::Take; });
        if (words[1] == "clear") return Change([](ScaleChange& change) { change.tare = ScaleChange::Tare::Clear; });
        // A preset tare is bounded by the capacity, not by the heaviest load used for "load"
        // above.
        const auto tare = PresetTareField(words[1], CapacityGrams(state), error);
        if (!tare) return std::nullopt;
        return Change([&](ScaleChange& change) {
            change.tare = ScaleChange::Tare::Preset;
            change.presetTare = *tare;
        });
    }
    // A name added here needs its own branch in Field, or it would be read as a line.
    for (const char* field : {"motion", "unit", "protocol", "line"}) {
        if (command != field) continue;
        if (arguments != 1) return Fail(error, command + " takes one value");
        return Field(command, words[1], state, error);
    }
    const struct {
        const char* name;
        Command::Kind kind;
    } bare[] = {{"zero", Command::Kind::Change}, {"status", Command::Kind::Status}, {"start", Command::Kind::Start},
                {"stop", Command::Kind::Stop},   {"quit", Command::Kind::Quit}};
    for (const auto& b : bare) {
        if (command != b.name) continue;
        if (arguments != 0) return Fail(error, command + " takes no value");
        // "zero" shares the table for its check on arguments, but needs a change with its flag
        // set; the others are told by their kind alone.
        if (command == "zero") return Change([](ScaleChange& change) { change.zero = true; });
        return Command{b.kind, {}, {}};
    }
    return Fail(error, "unknown command " + QuotedText(command) + "; the commands are " + CommandList +
                           ", and the faults: " + FaultCommandList);
}
