/*
 * Parses one line of text into a Command, or gives nothing and leaves the reason in `error`.
 * ParseCommand splits the line into words, hands fault commands to their own parser, then tries
 * each command by its first word and checks the number of arguments before reading them. Values go
 * through the field parsers of ChangeFields. Nothing is carried out here: the state is only read,
 * for limits, the current protocol and the net, and the Command describes what is to be done.
 */
#include "Commands.h"

#include "ByteText.h"
#include "ChangeFields.h"
#include "ConsoleInput.h"

#include "SeparatorNames.h"
#include "Words.h"

#include <vector>

// Shown for an empty line and an unknown command. It is written by hand, apart from the units, so
// a command added to ParseCommand must be added here too.
const std::string CommandList =
    "weight KG, load KG, load VALUE UNIT, tare [clear|KG|VALUE UNIT], zero, key tare|zero|print|home [held], "
    "motion auto|on|off, unit " + UnitChoices("|", "|") + ", count KG|VALUE UNIT|sample N|off, protocol NAME, "
    "line SPEED[,FRAMING]|default, separator point|comma, status, start, stop, quit";

namespace {

// Copies each word into a string of its own, so the words don't depend on the views into `line`.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    for (const std::string_view word : SplitWords(line)) words.emplace_back(word);
    return words;
}

std::optional<Command> Fail(std::string& error, std::string why) {
    error = std::move(why);
    return std::nullopt;
}

// A change of the scale's own fields, as `set` makes it.
template <typename Set>
Command Change(Set set) {
    // The kind isn't set here, so this relies on a new Command being a change already.
    Command command;
    set(command.change.scale);
    return command;
}

// "motion on", "unit g", "protocol sics", "line 9600,7E1": one value, read as
// the JSON field of the same name.
std::optional<Command> Field(const std::string& field, const std::string& value, const RuntimeState& state,
                             std::string& error) {
    Command command = Command::Of(Command::Kind::Change);
    RuntimeChange& change = command.change;
    bool read = false;
    // Each branch stores what the parser gave and notes whether it gave anything; the parser has
    // already filled `error` if not. The last branch takes any other name as "line", so callers
    // must pass only these four.
    if (field == "motion") read = (change.scale.motion = MotionField(value, error)).has_value();
    else if (field == "unit") read = (change.scale.unit = UnitField(value, error)).has_value();
    else if (field == "protocol") read = (change.protocol = ProtocolField(value, error)).has_value();
    else read = (change.line = LineField(value, state.ProtocolName(), error)).has_value();
    if (!read) return std::nullopt;
    return command;
}

// Letters only, as a unit is written.
bool IsWord(const std::string& text) {
    // Plain ASCII ranges, so the locale has no say. It tells a unit from a second number: "lb"
    // passes, "6" doesn't.
    for (const char c : text)
        if ((c < 'a' || c > 'z') && (c < 'A' || c > 'Z')) return false;
    return true;
}

// "5.025 lb" from "load 5.025 lb", "1.250" from "load 1.250".
std::string WeightWords(const std::vector<std::string>& words) {
    // Needs at least two words, the command and a value; callers check that first. Joining with
    // one space evens out whatever spacing the user typed.
    std::string text = words[1];
    for (std::size_t i = 2; i < words.size(); ++i) text += " " + words[i];
    return text;
}

}  // namespace

std::optional<Command> ParseCommand(const std::string& line, const RuntimeState& state, std::string& error) {
    // The load limit depends on the protocol in use now, so the same weight may be refused after a
    // change of protocol.
    const Mass heaviest = HeaviestUnder(state, state.ProtocolName());
    // Checked before the line is split, so an overlong one costs no more work. A line of exactly
    // MaxLine characters still passes.
    if (line.size() > ConsoleInput::MaxLine) return Fail(error, "line too long");
    const std::vector<std::string> words = Words(line);
    if (words.empty()) return Fail(error, std::string("empty line; the commands are ") + CommandList);
    const std::string& command = words[0];
    // Fault commands come first, so a name they claim never reaches the commands below. Their
    // parser gets the whole line, not the words.
    if (IsFaultCommand(command)) {
        auto fault = ParseFaultCommand(line, error);
        if (!fault) return std::nullopt;
        Command c = Command::Of(Command::Kind::Fault);
        c.fault = *fault;
        return c;
    }
    const std::size_t arguments = words.size() - 1;
    if (command == "weight" || command == "load") {
        // Left empty when there is no value, so that the range in the message is given in
        // kilograms.
        const std::string text = arguments == 0 ? std::string() : WeightWords(words);
        auto wrong = [&](const std::string& got) {
            return Fail(error, command + " must be " + WeightFieldRange(text, heaviest) + "; got " + got);
        };
        // A value, and its unit unless it is in kg.
        if (arguments == 0) return wrong("no value");
        // "load 5.025 lb" has two arguments and passes because "lb" is a word; "load 5 6" is
        // refused here, before it could be joined into one text.
        if (arguments > 2 || (arguments == 2 && !IsWord(words[2]))) return wrong("more than one value");
        const auto load = WeightField(text, heaviest);
        if (!load) return Fail(error, WeightFieldRefusal(command, text, heaviest, QuotedText(text)));
        return Change([&](ScaleChange& change) { change.load = *load; });
    }
    if (command == "separator") {
        const auto separator = arguments == 1 ? ParseSeparator(words[1]) : std::nullopt;
        if (!separator) return Fail(error, std::string("separator must be ") + SeparatorChoices);
        return Change([&](ScaleChange& change) { change.separator = *separator; });
    }
    if (command == "tare") {
        // A second argument is taken only as the unit of a weight, so "tare 1 lb" passes, while
        // "tare clear lb" and "tare 1 2" don't.
        if (arguments > 2 || (arguments == 2 && (words[1] == "clear" || !IsWord(words[2]))))
            return Fail(error, "tare takes nothing, clear or a weight");
        if (arguments == 0) return Change([](ScaleChange& change) { change.tare = ScaleChange::Tare::Take; });
        if (words[1] == "clear") return Change([](ScaleChange& change) { change.tare = ScaleChange::Tare::Clear; });
        // Held to the instrument's capacity, not to the protocol's heaviest load.
        const auto tare = PresetTareField(WeightWords(words), Capacity(state), error);
        if (!tare) return std::nullopt;
        return Change([&](ScaleChange& change) {
            change.tare = ScaleChange::Tare::Preset;
            change.presetTare = *tare;
        });
    }
    if (command == "count") {
        // Pieces of this weight, or weighing again.
        if (arguments == 1 && words[1] == "off")
            return Change([](ScaleChange& change) { change.pieceWeight.emplace(); });
        // Handled before the weight check below, which would take "sample" for the weight itself.
        if (words.size() > 1 && words[1] == "sample") {
            if (arguments != 2) return Fail(error, "count sample takes the number of pieces on the scale");
            // The net is read now, while the line is parsed: the Command carries the finished
            // piece weight, and a later change of load doesn't alter it.
            const auto piece = SampledPieceWeight(words[2], state, error);
            if (!piece) return std::nullopt;
            return Change([&](ScaleChange& change) { change.pieceWeight = piece; });
        }
        // One argument is a weight in kilograms, two are a value and its unit, as with "count 0.81
        // g".
        if (arguments == 0 || arguments > 2 || (arguments == 2 && !IsWord(words[2])))
            return Fail(error, "count takes a piece weight (count 0.81 g), sample N (the net is N pieces) or off");
        const auto piece = PieceWeightField(WeightWords(words), Capacity(state), error);
        if (!piece) return std::nullopt;
        return Change([&](ScaleChange& change) { change.pieceWeight = piece; });
    }
    if (command == "key") {
        // The count is tested first because words[1] doesn't exist for a bare "key".
        const auto key = arguments >= 1 ? ParseKey(words[1]) : std::nullopt;
        const bool held = arguments == 2 && words[2] == "held";
        // Any second word other than "held" is refused, not ignored, so a typing error can't turn
        // a long press into a short one.
        if (!key || arguments > 2 || (arguments == 2 && !held))
            return Fail(error, "key takes tare, zero, print or home, and held for a press of about 2 s");
        Command press = Command::Of(Command::Kind::Key);
        press.key = *key;
        press.held = held;
        return press;
    }
    // The names that Field knows. Its last branch takes any other name as "line", so a name added
    // here needs a branch there as well.
    for (const char* field : {"motion", "unit", "protocol", "line"}) {
        if (command != field) continue;
        if (arguments != 1) return Fail(error, command + " takes one value");
        return Field(command, words[1], state, error);
    }
    // The commands without a value. "zero" is a change of the scale, the rest carry only their
    // kind.
    const struct {
        const char* name;
        Command::Kind kind;
    } bare[] = {{"zero", Command::Kind::Change}, {"status", Command::Kind::Status}, {"start", Command::Kind::Start},
                {"stop", Command::Kind::Stop},   {"quit", Command::Kind::Quit}};
    for (const auto& b : bare) {
        if (command != b.name) continue;
        if (arguments != 0) return Fail(error, command + " takes no value");
        // Goes through Change because Command::Of(b.kind) would give a change without its zero
        // flag set.
        if (command == "zero") return Change([](ScaleChange& change) { change.zero = true; });
        return Command::Of(b.kind);
    }
    // Reached only when the first word matched nothing above; known commands with bad arguments
    // have already returned their own message.
    return Fail(error, "unknown command " + QuotedText(command) + "; the commands are " + CommandList +
                           ", and the faults: " + FaultCommandList);
}
