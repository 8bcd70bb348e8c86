/*
 * Turns the TOML text of a protocol into a Description, or into a list of faults. ReadProtocolFile
 * loads the bytes and passes them to ReadProtocolText, which checks the size, screens, parses and
 * then runs one Reader over the root table. The Reader carries on after a fault, so one pass can
 * report many, and the description is handed out only when the list stays empty. Sections are read
 * in a fixed order, because conditions and templates are checked against names that earlier
 * sections collected. EntryOf wraps a finished description as a row that can make protocol
 * instances.
 */
#include "ProtocolFile.h"

#include "ByteEscapes.h"
#include "DescribedProtocol.h"
#include "LineText.h"
#include "TomlScreen.h"

#include <toml++/toml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace described {

namespace {

// A longer `request` list is refused whole: none of its entries is read.
constexpr std::size_t MostRequests = 200;
// Shared by a setting's choices, a reply's alternatives and the pairs under one text name: 64
// entries pass, 65 are an error.
constexpr std::size_t MostEntries = 64;
// Measured on the string as TOML delivers it, before an "@NAME" shorthand is expanded.
constexpr std::size_t LongestTemplate = 1024;
constexpr std::size_t LongestName = 32;

// Accepts 1 to 32 lower-case letters, digits and dashes, not starting with a dash: "net-2" passes,
// "-net" and "Net" don't. The emptiness test must stay first, since front() on an empty view is
// undefined.
bool PlainName(std::string_view name) {
    return !name.empty() && name.size() <= LongestName &&
           std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }) &&
           name.front() != '-';
}

// Reads one file into a description, noting every fault it finds.
class Reader {
public:
    explicit Reader(ProtocolFileRead& out) : FOut(out) {}

    // Records a fault and returns normally, so callers must leave or fall back themselves. Without
    // a node, as for a missing key, the line is 0, which FileError defines as the file as a whole.
    void Error(const toml::node* node, std::string field, std::string message) {
        FOut.errors.push_back({node ? static_cast<int>(node->source().begin.line) : 0, std::move(field), std::move(message)});
    }

    std::shared_ptr<Description> Read(const toml::table& root);

private:
    // An absent key and a value of the wrong type both give nullopt; the difference is that a
    // wrong type is always recorded, while absence is recorded only if `required`. Callers can
    // therefore use value_or for a default without reporting anything again.
    std::optional<std::string> String(const toml::node* node, const std::string& field, bool required = false) {
        if (!node) {
            if (required) Error(nullptr, field, "missing");
            return std::nullopt;
        }
        if (!node->is_string()) {
            Error(node, field, "must be a text");
            return std::nullopt;
        }
        return node->value<std::string>();
    }
    // Both limits are inclusive. Out-of-range values are reported and dropped, not clamped, so the
    // caller's default takes their place in a description that will be discarded anyway.
    std::optional<long long> Integer(const toml::node* node, const std::string& field, long long least, long long most) {
        if (!node) return std::nullopt;
        const auto value = node->value<long long>();
        // is_integer is tested as well as the value, because value<long long>() may convert from
        // other types: 100.0 would otherwise pass as 100.
        if (!node->is_integer() || !value || *value < least || *value > most) {
            Error(node, field, "must be a whole number from " + std::to_string(least) + " to " + std::to_string(most));
            return std::nullopt;
        }
        return value;
    }
    std::optional<bool> Boolean(const toml::node* node, const std::string& field) {
        if (!node) return std::nullopt;
        if (!node->is_boolean()) {
            Error(node, field, "must be true or false");
            return std::nullopt;
        }
        return node->value<bool>();
    }
    // Reads a text and decodes its escapes, for fields that hold raw bytes. A wrong type is
    // reported by String and a bad escape here, so one bad value gives one fault.
    std::optional<std::string> Bytes(const toml::node* node, const std::string& field) {
        const auto text = String(node, field);
        if (!text) return std::nullopt;
        std::string why;
        auto bytes = DecodeEscapes(*text, &why);
        if (!bytes) Error(node, field, why);
        return bytes;
    }
    // Reports keys outside the given list, so that a misspelt optional key isn't silently ignored.
    // With `where` "framing" and the key "end" the field reads "framing.end"; at the root `where`
    // is empty and the dot is left out. Reading of the known keys goes on afterwards.
    void Known(const toml::table& table, const std::string& where, std::initializer_list<std::string_view> keys) {
        for (auto&& [key, node] : table)
            if (std::find(keys.begin(), keys.end(), key.str()) == keys.end()) {
                std::string list;
                for (const std::string_view k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
                Error(&node, where + std::string(where.empty() ? "" : ".") + std::string(key.str()),
                      "is no key here; the keys are " + list);
            }
    }
    // Checks the condition against FD->shortNames as it stands at this moment, so settings and
    // flags must have been read before the first call.
    std::optional<Condition> ConditionOf(const toml::node* node, const std::string& text, const std::string& field) {
        std::string why;
        auto condition = Condition::Parse(text, FD->shortNames, &why);
        if (!condition) Error(node, field, why);
        return condition;
    }
    // Parses against FNames, so a template can refer only to names already collected there. The
    // length is checked first, on the text as given; the "@NAME" form is then rewritten, so "@ok"
    // is parsed as "{reply:ok}". An "@" followed by something that isn't a plain name stays as it
    // is and goes to the parser unchanged.
    std::optional<Template> TemplateOf(const toml::node* node, std::string text, const std::string& field) {
        if (text.size() > LongestTemplate) {
            Error(node, field, "is longer than " + std::to_string(LongestTemplate) + " characters");
            return std::nullopt;
        }
        // "@NAME" is the named reply itself.
        if (text.size() > 1 && text.front() == '@' && PlainName(std::string_view(text).substr(1))) text = "{reply:" + text.substr(1) + "}";
        std::string why;
        auto parsed = Template::Parse(text, FNames, &why);
        if (!parsed) Error(node, field, why);
        return parsed;
    }
    // A template, or [[CONDITION, TEMPLATE], ...].
    Reply ReplyOf(const toml::node* node, const std::string& field) {
        Reply reply;
        if (!node) return reply;
        // A lone string becomes one alternative under a default-constructed Condition, so both
        // spellings end up as the same list of pairs.
        if (node->is_string()) {
            if (auto t = TemplateOf(node, *node->value<std::string>(), field)) reply.alternatives.emplace_back(Condition(), std::move(*t));
            return reply;
        }
        const toml::array* list = node->as_array();
        // as_array gives null for any other type, which the first test catches before size() is
        // called. An empty list passes and yields a reply without alternatives.
        if (!list || list->size() > MostEntries) {
            Error(node, field, "must be a template or a list of [CONDITION, TEMPLATE] pairs");
            return reply;
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            const toml::node& pair = *list->get(i);
            const std::string where = field + "[" + std::to_string(i) + "]";
            const toml::array* two = pair.as_array();
            // The order of the tests matters: the array and its size are established before
            // elements 0 and 1 are touched, and their types before value<std::string>() is
            // dereferenced below.
            if (!two || two->size() != 2 || !two->get(0)->is_string() || !two->get(1)->is_string()) {
                Error(&pair, where, "must be a pair [CONDITION, TEMPLATE] of texts");
                continue;
            }
            // Both halves are parsed before either is judged, so a pair with two mistakes reports
            // both. Only a pair with two good halves is added, in the file's order.
            auto condition = ConditionOf(&pair, *two->get(0)->value<std::string>(), where);
            auto t = TemplateOf(two->get(1), *two->get(1)->value<std::string>(), where);
            if (condition && t) reply.alternatives.emplace_back(std::move(*condition), std::move(*t));
        }
        return reply;
    }

    void ReadSettings(const toml::table* settings);
    void ReadFraming(const toml::node* node);
    void ReadTexts(const toml::node* node);
    void ReadRequest(const toml::node& node, std::size_t index);
    void ReadStream(const toml::node* node);

    // The caller's result, held by reference, so it must outlive the Reader. Only its errors are
    // written here; ReadProtocolText sets the description.
    ProtocolFileRead& FOut;
    // Created at the start of Read; the section readers and ConditionOf dereference it and can't
    // run before that.
    std::shared_ptr<Description> FD;
    // Names that templates may mention. Read fills it in stages: settings and flags, then texts,
    // then replies.
    TemplateNames FNames;
};

// Fills FD->settings and FD->shortNames in step, so an index found in shortNames also selects the
// setting. Other readers depend on this, so nothing may be pushed to one list alone here. A null
// table means no settings, or one whose wrong type the caller has reported.
void Reader::ReadSettings(const toml::table* settings) {
    if (!settings) return;
    for (auto&& [key, node] : *settings) {
        const std::string shortName(key.str());
        const std::string field = "settings." + shortName;
        const toml::table* t = node.as_table();
        if (!PlainName(shortName) || !t) {
            Error(&node, field, "a setting is a table named in lower-case letters, digits and -");
            continue;
        }
        Known(*t, field, {"default", "choices", "least", "most", "longest", "unconfirmed", "help"});
        ProtocolSetting s;
        // The full name carries the protocol's name, which is why Read takes `name` first:
        // protocol "demo" with setting "gap" gives "demo-gap". Conditions, templates and other
        // fields of the file use the short "gap".
        s.name = FD->name + "-" + shortName;
        s.help = String(t->get("help"), field + ".help").value_or("");
        s.unconfirmed = Boolean(t->get("unconfirmed"), field + ".unconfirmed").value_or(false);
        // The keys present decide the kind: `choices` wins over `least` and `most`, either of
        // which makes a number, and a setting with none of them is a text. A number with only
        // `least = 5` runs from 5 to 9999999.
        if (const toml::node* choices = t->get("choices")) {
            s.kind = ProtocolSetting::Kind::Choice;
            const toml::array* list = choices->as_array();
            if (!list || list->empty() || list->size() > MostEntries) Error(choices, field + ".choices", "must be a list of texts");
            else
                for (const toml::node& c : *list) {
                    if (!c.is_string()) Error(&c, field + ".choices", "must be a list of texts");
                    else s.choices.push_back(*c.value<std::string>());
                }
        } else if (t->get("least") || t->get("most")) {
            s.kind = ProtocolSetting::Kind::Number;
            s.least = Integer(t->get("least"), field + ".least", 0, 9'999'999).value_or(0);
            s.most = Integer(t->get("most"), field + ".most", 0, 9'999'999).value_or(9'999'999);
        } else {
            s.kind = ProtocolSetting::Kind::Text;
            s.longest = static_cast<std::size_t>(Integer(t->get("longest"), field + ".longest", 1, 64).value_or(40));
        }
        // A default is required for each kind of setting. It is written as text even for a number,
        // since String refuses other types.
        const auto fallback = String(t->get("default"), field + ".default", true);
        if (fallback) {
            s.fallback = *fallback;
            // Accepts is asked only now because it depends on the kind, choices and limits set
            // above.
            if (!s.Accepts(s.fallback)) Error(t->get("default"), field + ".default", "\"" + s.fallback + "\" is not " + s.Takes());
        }
        // Kept even when a field was faulty, so that later uses of the name don't add misleading
        // "no setting" errors.
        FD->settings.push_back(std::move(s));
        FD->shortNames.push_back(shortName);
    }
}

// Without a `framing` table, CR and LF each end a request. "A\\r\\n" then still gives the single
// frame "A", because the empty frame between the two bytes is skipped.
void Reader::ReadFraming(const toml::node* node) {
    if (!node) {
        FD->framing.ends = "\r\n";
        return;
    }
    const toml::table* t = node->as_table();
    if (!t) return Error(node, "framing", "must be a table");
    Known(*t, "framing", {"ends", "keep-ends", "starts", "length", "complete-on-match", "timeout-ms", "on-timeout", "longest", "prefix"});
    FramingRules& f = FD->framing;
    // The CR and LF default doesn't carry over to a table that leaves out `ends`: here no byte
    // ends a frame unless it is listed.
    f.ends = Bytes(t->get("ends"), "framing.ends").value_or("");
    f.starts = Bytes(t->get("starts"), "framing.starts").value_or("");
    f.keepEnds = Boolean(t->get("keep-ends"), "framing.keep-ends").value_or(false);
    // 0 stands for no fixed length, both when written and when the key is absent.
    f.length = static_cast<std::size_t>(Integer(t->get("length"), "framing.length", 0, FramingRules::LongestFrame).value_or(0));
    f.completeOnMatch = Boolean(t->get("complete-on-match"), "framing.complete-on-match").value_or(false);
    f.timeout = std::chrono::milliseconds(Integer(t->get("timeout-ms"), "framing.timeout-ms", 0, 60'000).value_or(0));
    f.longest = static_cast<std::size_t>(Integer(t->get("longest"), "framing.longest", 1, FramingRules::LongestFrame).value_or(64));
    if (const auto on = String(t->get("on-timeout"), "framing.on-timeout")) {
        if (*on != "end" && *on != "drop") Error(t->get("on-timeout"), "framing.on-timeout", "takes end or drop");
        // Absent, `on-timeout` keeps the default of FramingRules, which drops a partial frame.
        f.endOnTimeout = *on == "end";
    }
    if (const auto prefix = String(t->get("prefix"), "framing.prefix")) {
        if (std::find(FD->shortNames.begin(), FD->shortNames.end(), *prefix) == FD->shortNames.end())
            Error(t->get("prefix"), "framing.prefix", "no setting " + *prefix);
        FD->prefixSetting = *prefix;
    }
    // At least one rule must be able to finish a frame. `starts` alone isn't enough, since it only
    // says where a frame begins, and neither is `timeout-ms = 0`.
    if (f.ends.empty() && !f.length && !f.completeOnMatch && f.timeout.count() == 0)
        Error(node, "framing", "nothing ends a request: give ends, length, complete-on-match or timeout-ms");
}

// Builds, for each name, an ordered list of conditions with the bytes they select. These texts
// only have their escapes decoded; they aren't parsed as templates, so braces in them have no
// meaning here.
void Reader::ReadTexts(const toml::node* node) {
    if (!node) return;
    const toml::table* t = node->as_table();
    if (!t) return Error(node, "texts", "must be a table");
    for (auto&& [key, value] : *t) {
        const std::string field = "texts." + std::string(key.str());
        const toml::array* list = value.as_array();
        if (!list || list->size() > MostEntries) {
            Error(&value, field, "must be a list of [CONDITION, TEXT] pairs");
            continue;
        }
        // The entry is created before its pairs are read, so the name is known to templates even
        // if the list is empty or its pairs are faulty.
        auto& entries = FD->texts[std::string(key.str())];
        for (const toml::node& pair : *list) {
            const toml::array* two = pair.as_array();
            if (!two || two->size() != 2 || !two->get(0)->is_string() || !two->get(1)->is_string()) {
                Error(&pair, field, "must be a list of [CONDITION, TEXT] pairs");
                continue;
            }
            auto condition = ConditionOf(&pair, *two->get(0)->value<std::string>(), field);
            std::string why;
            auto text = DecodeEscapes(*two->get(1)->value<std::string>(), &why);
            if (!text) Error(&pair, field, why);
            if (condition && text) entries.emplace_back(std::move(*condition), std::move(*text));
        }
    }
}

// Reads one [[request]] table. A value that isn't a table, or a `match` that is missing or can't
// be parsed, ends the reading at once, because a rule can't be built without a pattern; other
// faults are noted and the rest is still checked. The index counts from 0, so the first request is
// "request[0]" in messages.
void Reader::ReadRequest(const toml::node& node, std::size_t index) {
    const std::string field = "request[" + std::to_string(index) + "]";
    const toml::table* t = node.as_table();
    if (!t) return Error(&node, field, "must be a table");
    Known(*t, field, {"match", "if", "action", "motion", "wait-ms", "reply", "refused", "timeout", "then", "then-after-ms",
                      "set", "stream", "stream-reply", "once", "units", "tare", "unit", "text"});
    const auto match = String(t->get("match"), field + ".match", true);
    if (!match) return;
    std::string why;
    auto pattern = RequestForm::Parse(*match, FD->shortNames, &why);
    if (!pattern) return Error(t->get("match"), field + ".match", why);
    // Positional initialisation in the order of RequestRule's members, so a change to their order
    // must be repeated here. It sets the default capture names "tare", "unit" and "text", and lets
    // the request act during motion.
    RequestRule rule{field, std::move(*pattern), {}, {}, "tare", "unit", "text", {}, {}, RequestRule::InMotion::Act, {}, {}, {}, {}, {}, {},
                     std::chrono::milliseconds(0), {}, StreamControl::None, {}, false};
    if (const auto when = String(t->get("if"), field + ".if"))
        if (auto c = ConditionOf(t->get("if"), *when, field + ".if")) rule.when = std::move(*c);
    if (const toml::node* actions = t->get("action")) {
        // A single action and a list are brought to the same form, each name with its own node, so
        // that an error points at the right element. A list element that isn't a text becomes ""
        // and is then refused as an unknown action.
        std::vector<std::pair<std::string, const toml::node*>> names;
        if (actions->is_string()) names.emplace_back(*actions->value<std::string>(), actions);
        else if (const toml::array* list = actions->as_array())
            for (const toml::node& a : *list) names.emplace_back(a.value<std::string>().value_or(""), &a);
        else Error(actions, field + ".action", "must be an action or a list of them");
        static const std::pair<std::string_view, Action> known[] = {
            {"tare", Action::Tare}, {"zero", Action::Zero}, {"tare-or-zero", Action::TareOrZero},
            {"clear-tare", Action::ClearTare}, {"preset-tare", Action::PresetTare}, {"unit", Action::SelectUnit},
            {"next-unit", Action::NextUnit}, {"show-text", Action::ShowText}, {"show-weight", Action::ShowWeight},
            {"power-up", Action::PowerUp}};
        for (const auto& given : names) {
            const std::string& name = given.first;
            const toml::node* at = given.second;
            // "none" adds nothing, so `action = "none"` equals leaving the key out. The other
            // actions keep the order in which they were given.
            if (name == "none") continue;
            const auto found = std::find_if(std::begin(known), std::end(known), [&](const auto& k) { return k.first == name; });
            if (found == std::end(known))
                Error(at, field + ".action", "\"" + name + "\" is none of none, tare, zero, tare-or-zero, clear-tare, preset-tare, unit, next-unit, show-text, show-weight, power-up");
            else rule.actions.push_back(found->second);
        }
    }
    if (const auto motion = String(t->get("motion"), field + ".motion")) {
        if (*motion == "act") rule.motion = RequestRule::InMotion::Act;
        else if (*motion == "refuse") rule.motion = RequestRule::InMotion::Refuse;
        else if (*motion == "wait") rule.motion = RequestRule::InMotion::Wait;
        else if (*motion == "defer") rule.motion = RequestRule::InMotion::Defer;
        else Error(t->get("motion"), field + ".motion", "takes act, refuse, wait or defer");
    }
    // A text names the setting that holds the limit; a whole number is the limit itself, up to an
    // hour. An absent key passes through Integer as nullopt and leaves the rule's default.
    if (const toml::node* wait = t->get("wait-ms"); wait && wait->is_string()) {
        rule.waitSetting = *wait->value<std::string>();
        const auto at = std::find(FD->shortNames.begin(), FD->shortNames.end(), rule.waitSetting);
        // shortNames lists settings first and flags after them. With 2 settings and 1 flag, index
        // 2 is the flag: it is beyond settings.size() and is refused before the kind is looked up.
        if (at == FD->shortNames.end() || static_cast<std::size_t>(at - FD->shortNames.begin()) >= FD->settings.size() ||
            FD->settings[static_cast<std::size_t>(at - FD->shortNames.begin())].kind != ProtocolSetting::Kind::Number)
            Error(wait, field + ".wait-ms", "no number setting " + rule.waitSetting);
    } else if (const auto ms = Integer(wait, field + ".wait-ms", 0, 3'600'000)) {
        rule.waitLimit = std::chrono::milliseconds(*ms);
    }
    rule.reply = ReplyOf(t->get("reply"), field + ".reply");
    rule.refused = ReplyOf(t->get("refused"), field + ".refused");
    rule.timedOut = ReplyOf(t->get("timeout"), field + ".timeout");
    rule.then = ReplyOf(t->get("then"), field + ".then");
    rule.thenAfter = std::chrono::milliseconds(Integer(t->get("then-after-ms"), field + ".then-after-ms", 0, 60'000).value_or(0));
    if (const toml::node* sets = t->get("set")) {
        if (const toml::table* list = sets->as_table()) {
            for (auto&& [key, value] : *list) {
                const std::string name(key.str());
                const auto where = std::find(FD->shortNames.begin(), FD->shortNames.end(), name);
                const auto text = String(&value, field + ".set." + name);
                // The value of a setting must be one that it accepts, while a flag, whose index
                // lies beyond the settings, takes any text. A value that isn't a text was already
                // reported by String and adds nothing.
                if (where == FD->shortNames.end()) Error(&value, field + ".set." + name, "no setting " + name);
                else if (const auto at = static_cast<std::size_t>(where - FD->shortNames.begin());
                         text && at < FD->settings.size() && !FD->settings[at].Accepts(*text))
                    Error(&value, field + ".set." + name, "\"" + *text + "\" is not a value of " + name);
                else if (text) rule.sets.emplace_back(name, *text);
            }
        } else {
            Error(sets, field + ".set", "must be a table of SETTING = VALUE");
        }
    }
    if (const auto stream = String(t->get("stream"), field + ".stream")) {
        if (*stream == "start") rule.stream = StreamControl::Start;
        else if (*stream == "stop") rule.stream = StreamControl::Stop;
        else if (*stream == "toggle") rule.stream = StreamControl::Toggle;
        else if (*stream == "resume") rule.stream = StreamControl::Resume;
        else Error(t->get("stream"), field + ".stream", "takes start, stop, toggle or resume");
    }
    // Assigned only if the key is present, so a request without it keeps the initial value from
    // above.
    if (t->get("stream-reply")) rule.streamReply = ReplyOf(t->get("stream-reply"), field + ".stream-reply");
    rule.once = Boolean(t->get("once"), field + ".once").value_or(false);
    // The type of `units` chooses its meaning: a table maps codes to units for this request, and
    // an array is the round for next-unit. The table keeps the unit's text after checking it with
    // ParseUnit; the array keeps the parsed units.
    if (const toml::node* units = t->get("units")) {
        if (const toml::table* list = units->as_table()) {
            for (auto&& [key, value] : *list) {
                const auto unit = String(&value, field + ".units");
                if (unit && !ParseUnit(*unit)) Error(&value, field + ".units", "\"" + *unit + "\" is none of " + UnitChoices());
                else if (unit) rule.unitCodes[std::string(key.str())] = *unit;
            }
        } else if (const toml::array* round = units->as_array()) {
            // next-unit's round, in order.
            for (const toml::node& entry : *round) {
                const auto name = String(&entry, field + ".units");
                const auto unit = name ? ParseUnit(*name) : std::nullopt;
                if (name && !unit) Error(&entry, field + ".units", "\"" + *name + "\" is none of " + UnitChoices());
                else if (unit) rule.unitRound.push_back(*unit);
            }
            if (round->empty()) Error(units, field + ".units", "names no unit to go round");
        } else {
            Error(units, field + ".units", "must be a table of CODE = UNIT, or the list of units next-unit goes round");
        }
    }
    // Replaces a default capture name only when the key is given. With `tare = "value"`,
    // preset-tare takes its number from {number:value} instead of {number:tare}.
    const auto capture = [&](const char* key, std::string& name) {
        if (const auto given = String(t->get(key), field + "." + key)) name = *given;
    };
    capture("tare", rule.captureTare);
    capture("unit", rule.captureUnit);
    capture("text", rule.captureText);
    // Ties an action to the capture it works on, so the mistake shows when the file is read and
    // not at the first request. It runs after the names above are final: action "preset-tare" with
    // the pattern "T{number:x}" is refused unless `tare = "x"` is given too.
    const auto needs = [&](Action action, const std::string& name, const char* what) {
        const auto& names = rule.pattern.CaptureNames();
        if (std::find(rule.actions.begin(), rule.actions.end(), action) != rule.actions.end() &&
            std::find(names.begin(), names.end(), name) == names.end())
            Error(t->get("match"), field + ".match", std::string(what) + " needs a capture named " + name);
    };
    needs(Action::PresetTare, rule.captureTare, "preset-tare");
    needs(Action::SelectUnit, rule.captureUnit, "unit");
    needs(Action::ShowText, rule.captureText, "show-text");
    FD->requests.push_back(std::move(rule));
}

// A stream is optional. `declared` is set as soon as the table is seen, and Read uses it to allow
// a protocol without requests.
void Reader::ReadStream(const toml::node* node) {
    if (!node) return;
    const toml::table* t = node->as_table();
    if (!t) return Error(node, "stream", "must be a table");
    Known(*t, "stream", {"reply", "interval-ms", "interval", "on-change", "running"});
    StreamRules& s = FD->stream;
    s.declared = true;
    s.reply = ReplyOf(t->get("reply"), "stream.reply");
    // Only an absent key is missing; a reply that is present but faulty already has its own error
    // from ReplyOf.
    if (s.reply.Empty() && !t->get("reply")) Error(node, "stream.reply", "missing");
    s.interval = std::chrono::milliseconds(Integer(t->get("interval-ms"), "stream.interval-ms", 10, 3'600'000).value_or(100));
    // Names a setting by its short name; the fixed interval, 100 ms unless given, is stored beside
    // it in either case.
    if (const auto setting = String(t->get("interval"), "stream.interval")) {
        if (std::find(FD->shortNames.begin(), FD->shortNames.end(), *setting) == FD->shortNames.end())
            Error(t->get("interval"), "stream.interval", "no setting " + *setting);
        s.intervalSetting = *setting;
    }
    s.onChange = Boolean(t->get("on-change"), "stream.on-change").value_or(false);
    if (const auto running = String(t->get("running"), "stream.running"))
        if (auto c = ConditionOf(t->get("running"), *running, "stream.running")) s.running = std::move(*c);
}

// The order below is a dependency chain. `name` comes before settings, which use it as a prefix;
// settings and flags before anything with a condition; texts and reply names before the first
// template is parsed. The result is returned even after faults, and the caller must then discard
// it.
std::shared_ptr<Description> Reader::Read(const toml::table& root) {
    FD = std::make_shared<Description>();
    Known(root, "", {"name", "help", "line", "loads", "framing", "settings", "flags", "units", "texts", "replies", "request",
                     "unknown", "power-up", "print-key", "stream"});
    if (const auto name = String(root.get("name"), "name", true)) {
        if (!PlainName(*name)) Error(root.get("name"), "name", "must be lower-case letters, digits and -, at most 32");
        FD->name = *name;
    }
    FD->help = String(root.get("help"), "help").value_or("a protocol described by a file");
    if (const auto line = String(root.get("line"), "line")) {
        std::string why;
        // Parsing starts from default LineSettings.
        const auto parsed = ParseLine(*line, LineSettings{}, &why);
        if (!parsed) Error(root.get("line"), "line", why);
        else FD->line = *parsed;
    }
    if (const auto loads = String(root.get("loads"), "loads")) {
        if (*loads != "window" && *loads != "twice-capacity") Error(root.get("loads"), "loads", "takes window or twice-capacity");
        FD->windowRange = *loads == "window";
    }
    if (const toml::node* settings = root.get("settings")) {
        // For a wrong type as_table gives null, and ReadSettings returns at once on that, so no
        // second error follows.
        if (!settings->as_table()) Error(settings, "settings", "must be a table of settings");
        ReadSettings(settings->as_table());
    }
    if (const toml::node* flags = root.get("flags")) {
        if (const toml::table* t = flags->as_table()) {
            for (auto&& [key, value] : *t) {
                const std::string name(key.str());
                const auto initial = String(&value, "flags." + name);
                // Flags share one list of names with settings, so a flag may not reuse a setting's
                // name: a condition naming it could mean either.
                if (!PlainName(name)) Error(&value, "flags." + name, "a flag is named in lower-case letters, digits and -");
                else if (std::find(FD->shortNames.begin(), FD->shortNames.end(), name) != FD->shortNames.end())
                    Error(&value, "flags." + name, "is a setting's name already");
                else if (initial) {
                    FD->flags.emplace_back(name, *initial);
                    FD->shortNames.push_back(name);
                }
            }
        } else {
            Error(flags, "flags", "must be a table of NAME = \"INITIAL VALUE\"");
        }
    }
    // Copied once settings and flags are both complete; a short name added after this point would
    // be unknown to templates.
    FNames.settings = FD->shortNames;
    ReadFraming(root.get("framing"));
    if (const toml::node* units = root.get("units")) {
        if (const toml::table* t = units->as_table()) {
            for (auto&& [key, value] : *t) {
                const auto unit = ParseUnit(key.str());
                const auto text = Bytes(&value, "units." + std::string(key.str()));
                // Tested ahead of the unit lookup, so "pcs" never counts as an unknown unit; its
                // text is stored apart from the units' map.
                if (key.str() == "pcs") {
                    if (text) FD->piecesText = *text;
                } else if (!unit) {
                    Error(&value, "units." + std::string(key.str()), "is none of " + UnitChoices() + ", nor pcs (a count's)");
                } else if (text) {
                    FD->units[*unit] = *text;
                }
            }
        } else {
            Error(units, "units", "must be a table of UNIT = TEXT");
        }
    }
    ReadTexts(root.get("texts"));
    for (const auto& [name, entries] : FD->texts) FNames.texts.push_back(name);
    const toml::table* replies = root.get("replies") ? root.get("replies")->as_table() : nullptr;
    if (root.get("replies") && !replies) Error(root.get("replies"), "replies", "must be a table of NAME = REPLY");
    if (replies) {
        // A pass over the keys alone comes first, so a reply can refer to another one wherever it
        // stands in the table. In a single pass, a reference to a later name would fail.
        for (auto&& [key, value] : *replies) FNames.replies.emplace_back(key.str());
        for (auto&& [key, value] : *replies) FD->replies[std::string(key.str())] = ReplyOf(&value, "replies." + std::string(key.str()));
    }
    if (const toml::node* requests = root.get("request")) {
        const toml::array* list = requests->as_array();
        if (!list) Error(requests, "request", "must be a list of tables: [[request]]");
        else if (list->size() > MostRequests) Error(requests, "request", "more than " + std::to_string(MostRequests) + " requests");
        else
            for (std::size_t i = 0; i < list->size(); ++i) ReadRequest(*list->get(i), i);
    }
    FD->unknown = ReplyOf(root.get("unknown"), "unknown");
    FD->powerUp = ReplyOf(root.get("power-up"), "power-up");
    FD->printKey = ReplyOf(root.get("print-key"), "print-key");
    ReadStream(root.get("stream"));
    // Checked last, when both are known. It has no node to point at, so it is reported for the
    // file as a whole.
    if (FD->requests.empty() && !FD->stream.declared) Error(nullptr, "request", "a protocol needs a request or a stream");
    return FD;
}

}  // namespace

// Runs the checks from cheap to costly and stops at the first stage that fails; only the Reader
// stage can report several faults together. `source` is passed to the TOML parser as the text's
// origin.
ProtocolFileRead ReadProtocolText(std::string_view text, std::string_view source) {
    ProtocolFileRead out;
    if (text.size() > LongestFile) {
        out.errors.push_back({0, "", "the file is longer than " + std::to_string(LongestFile) + " bytes"});
        return out;
    }
    // Stands before toml::parse so that a text it refuses never reaches the parser. Its result
    // pairs a line with a message.
    if (const auto refused = ScreenToml(text)) {
        out.errors.push_back({refused->first, "", refused->second});
        return out;
    }
    toml::table root;
    try {
        root = toml::parse(text, source);
    } catch (const toml::parse_error& e) {
        out.errors.push_back({static_cast<int>(e.source().begin.line), "", std::string(e.description())});
        return out;
    }
    Reader reader(out);
    auto description = reader.Read(root);
    // Keeps the promise of ProtocolFileRead: the description is null whenever there are errors.
    if (out.errors.empty()) out.description = std::move(description);
    return out;
}

ProtocolFileRead ReadProtocolFile(const std::string& path) {
    // Only a plain file: a folder reads as nothing, a pipe or a device may
    // never end.
    std::error_code error;
    const auto type = std::filesystem::status(path, error).type();
    // Tested separately from the other kinds so that a folder gets its own message.
    if (type == std::filesystem::file_type::directory) return {nullptr, {{0, "", "is a folder, not a protocol file"}}};
    // If the status itself can't be had, this check is passed over and the attempt to open
    // decides.
    if (!error && type != std::filesystem::file_type::regular)
        return {nullptr, {{0, "", "is not a plain file, so it isn't read"}}};
    std::ifstream file(path, std::ios::binary);
    if (!file) return {nullptr, {{0, "", "can't be read"}}};
    // One byte more than allowed, so an oversized file can be told from one of exactly 65536
    // bytes: 65537 bytes arrive and ReadProtocolText refuses them. The rest of a huge file is
    // never read.
    std::string text(LongestFile + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return ReadProtocolText(text, path);
}

// The description must not be null. Name, help and settings are copied into the row.
ProtocolEntry EntryOf(std::shared_ptr<const Description> description, std::string file) {
    ProtocolEntry entry;
    entry.name = description->name;
    entry.help = description->help;
    entry.loads = description->windowRange ? LoadRule::WindowRange : LoadRule::TwiceCapacity;
    entry.settings = description->settings;
    entry.file = std::move(file);
    // The lambda holds its own shared_ptr, so the description lives as long as the row, and
    // protocols made from it share one description while each gets its own setting values.
    entry.make = [description](const SettingValues& values) { return std::make_unique<DescribedProtocol>(description, values); };
    return entry;
}

}  // namespace described
