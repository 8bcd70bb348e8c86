/*
 * Turns the text of a condition into alternatives of words and later asks a scale, a request's
 * outcome and the settings whether they hold. Parse cuts at `|`, then at `&`, trims each word and
 * stores it as a state number, with a name or value where the word carries one. Holds walks the
 * same two levels, any over all. An empty list of alternatives stands for a condition that always
 * holds, which both sides rely on.
 */
#include "Condition.h"

#include <algorithm>
#include <array>

namespace described {

namespace {

// Counting from 1 leaves 0, a fresh Word's state, to mean no state at all; Holds answers false for
// it.
enum State {
    Stable = 1, Motion, Zero, Net, Gross, Preset, Overload, Underload, OutOfRange, Negative, GrossNegative,
    Empty, PowerUp, Refused, Counting, SettingIs, UnitIs,
};

// SettingIs and UnitIs are absent because those words carry a value and are parsed by form. The
// size must equal the number of entries: a larger one would add an empty name with state 0, and an
// empty word would then match it.
constexpr std::array<std::pair<std::string_view, int>, 15> Named = {{
    {"stable", Stable}, {"motion", Motion}, {"zero", Zero}, {"net", Net}, {"gross", Gross}, {"preset", Preset},
    {"overload", Overload}, {"underload", Underload}, {"out-of-range", OutOfRange}, {"negative", Negative},
    {"gross-negative", GrossNegative}, {"empty", Empty}, {"power-up", PowerUp}, {"refused", Refused},
    {"counting", Counting},
}};

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The parts of `text` between `separator`s.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    // Empty parts are kept, so "a||b" gives "a", "" and "b", and text without a separator gives
    // one part. Parse relies on this to reject "net &" for its empty last word.
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) return parts;
        at = next + 1;
    }
}

}  // namespace

std::string Condition::Words() {
    std::string words;
    for (const auto& [name, state] : Named) words += std::string(words.empty() ? "" : ", ") + std::string(name);
    return words + ", unit:NAME, SETTING=VALUE, else";
}

std::optional<Condition> Condition::Parse(std::string_view text, const std::vector<std::string>& settings,
                                          std::string* error) {
    Condition condition;
    text = Trimmed(text);
    // Leaves FAny empty, the form that Always and Holds take as true.
    if (text.empty() || text == "else") return condition;
    for (const std::string_view alternative : Split(text, '|')) {
        std::vector<Word> all;
        for (std::string_view part : Split(alternative, '&')) {
            part = Trimmed(part);
            Word word;
            // One `!` is taken off, with spaces after it allowed: "! net" denies net, while
            // "!!net" leaves "!net", which is an error.
            if (!part.empty() && part.front() == '!') {
                word.denied = true;
                part = Trimmed(part.substr(1));
            }
            const auto named = std::find_if(Named.begin(), Named.end(), [&](const auto& n) { return n.first == part; });
            if (named != Named.end()) {
                word.state = named->second;
            } else if (part.rfind("unit:", 0) == 0 && ParseUnit(part.substr(5))) {
                word.state = UnitIs;
                word.value = std::string(part.substr(5));
            } else if (const std::size_t equals = part.find('='); equals != std::string_view::npos) {
                // Cut at the first `=`: "profile=as" gives the name "profile" and the value "as".
                // The name must be declared, so a misspelt setting fails here and not silently at
                // run time.
                word.state = SettingIs;
                word.name = std::string(Trimmed(part.substr(0, equals)));
                word.value = std::string(Trimmed(part.substr(equals + 1)));
                if (std::find(settings.begin(), settings.end(), word.name) == settings.end()) {
                    if (error) *error = "no setting " + word.name + " to compare";
                    return std::nullopt;
                }
            } else {
                if (error) *error = "\"" + std::string(part) + "\" is none of " + Words();
                return std::nullopt;
            }
            all.push_back(std::move(word));
        }
        condition.FAny.push_back(std::move(all));
    }
    return condition;
}

bool Condition::Holds(const ConditionContext& context) const {
    // Needed before any_of, which is false for an empty list.
    if (FAny.empty()) return true;
    return std::any_of(FAny.begin(), FAny.end(), [&](const std::vector<Word>& all) {
        // Comparing with `denied` flips a denied word. For "motion & !net" on a moving scale
        // without tare, motion gives true != false and net gives false != true, so both words
        // hold.
        return std::all_of(all.begin(), all.end(), [&](const Word& w) { return Holds(w, context) != w.denied; });
    });
}

bool Condition::Holds(const Word& word, const ConditionContext& c) const {
    const Scale& s = c.scale;
    switch (word.state) {
    case Stable: return !s.InMotion(c.now);
    case Motion: return s.InMotion(c.now);
    case Zero: return s.CentreOfZero();
    case Net: return s.TareActive();
    case Gross: return !s.TareActive();
    case Preset: return s.TarePreset();
    case Overload: return s.Overload();
    case Underload: return s.Underload();
    case OutOfRange: return s.OutOfRange();
    case Negative: return s.Shown().Negative();
    case GrossNegative: return s.GrossReading().Negative();
    case Empty: return s.Shown().counts == 0;
    case PowerUp: return !s.PowerUpZeroDone();
    case Refused: return c.refused;
    case Counting: return s.Counting();
    case SettingIs: return c.setting(word.name) == word.value;
    case UnitIs: return UnitName(s.CurrentUnit()) == word.value;
    }
    return false;
}

}  // namespace described
