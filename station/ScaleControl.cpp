/*
 * Text commands and JSON requests meet here and become calls on the runtime, the fault control or
 * the scenario desk. Execute parses a line and hands it to Perform; Start and Stop go through
 * Perform too, while Change and PressKey check their JSON and the fixed-scale refusal themselves.
 * Both ways of pressing a key end in Press. State gathers the runtime's values into one JSON
 * object, and StatusLine flattens that same object into text, so the two agree on names and
 * values.
 */
#include "ScaleControl.h"

#include "DollarProtocol.h"
#include "Grams.h"
#include "SeparatorNames.h"
#include "JsonChange.h"
#include "LineText.h"
#include "MotionNames.h"
#include "ProtocolNames.h"
#include "ScenarioDesk.h"
#include "WeightText.h"
#include "Wide.h"

#include <cstdint>
#include <cstdio>

namespace {

using nlohmann::json;


std::string Kilograms(Mass mass) { return SignedKilogramsText(MassGrams(mass)); }

// A piece weight in `unit` to `decimals`, with no zeros after the last
// digit: finer than the division, as a counting scale keeps it.
std::string PieceWeightText(Mass mass, Unit unit, int decimals) {
    // The product can pass 64 bits before the division brings it down: a 10 g piece is 10^10
    // nanograms, and nine decimals make that 10^19. Hence Wide, narrowed only after dividing.
    const Wide scaled = Wide(mass) * PowerOfTen(decimals);
    // For 2.5 g in kg at nine decimals the count is 2500000, read as 0.002500000 and trimmed to
    // 0.0025. Trimming needs `decimals` above zero, or the zeros of a whole number such as 100
    // would go too.
    std::string text = Reading{static_cast<std::int64_t>(DivideRounded(scaled, NanogramsPer(unit))), decimals}.Text();
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

// Leaves the result's third member at its default; PressKey fills it in by itself.
Control::Result Told(const Outcome& outcome) { return {outcome.ok, outcome.error}; }

const Outcome NoFaults{false, "this scale takes no fault commands"};
const Outcome Unplugged{false, "the line is unplugged: plug it first"};

// The scale's own fields, for the JSON state and the status line.
json ScaleFields(const RuntimeState& state, Scale::TimePoint now) {
    const Scale& s = state.Weighing().Instrument();
    json tare = nullptr;
    if (s.TareActive()) tare = Kilograms(s.Tare());
    // A value that doesn't apply is null, not left out: StatusLine looks these names up in a const
    // object, where nlohmann::json requires the key to exist. A field renamed or removed here must
    // change there as well.
    return {{"protocol", state.ProtocolName()},
            {"line", LineText(state.Line())},
            {"load", Kilograms(s.Load())},
            {"zero", Kilograms(s.ZeroReference())},
            {"tare", tare},
            {"gross", Kilograms(s.Gross())},
            {"net", Kilograms(s.Net())},
            {"shown", s.Shown().Text()},
            // The same weights as a person reads them: in the unit shown, at its division.
            {"load_shown", s.ReadingOf(s.Load()).Text()},
            {"gross_shown", s.GrossReading().Text()},
            {"net_shown", s.ReadingOf(s.Net()).Text()},
            {"tare_shown", s.TareActive() ? json(s.TareReading().Text()) : json(nullptr)},
            {"unit", UnitName(s.CurrentUnit())},
            {"motion", MotionName(s.Motion())},
            {"stable", !s.InMotion(now)},
            {"overload", s.Overload()},
            {"underload", s.Underload()},
            {"capacity", Kilograms(s.Settings().capacity)},
            {"capacity_shown", s.CapacityReading().Text()},
            // The heaviest load it takes under its protocol: the window's range, or twice the capacity.
            {"heaviest_shown", s.ReadingOf(state.Weighing().Limit().heaviest).Text()},
            {"division_shown", s.DivisionReading().Text()},
            {"display", s.DisplayText() ? json(*s.DisplayText()) : json(nullptr)},
            // Counting: the pieces and the weight of one, in kg and in the unit shown.
            {"pieces", s.Counting() ? json(s.Pieces().counts) : json(nullptr)},
            {"piece_weight", s.PieceWeight() ? json(PieceWeightText(*s.PieceWeight(), Unit::kg, 9)) : json(nullptr)},
            {"piece_weight_shown", s.PieceWeight() ? json(PieceWeightText(*s.PieceWeight(), s.CurrentUnit(), 6)) : json(nullptr)},
            {"key_mode", static_cast<int>(s.Keys())}};
}

// Minor units as the currency shows them: 1604 with 2 decimals is "16.04".
std::string Money(long long minor, int decimals) {
    std::string digits = std::to_string(minor);
    if (decimals <= 0) return digits;
    const auto places = static_cast<std::size_t>(decimals);
    // Pads so that at least one digit stands before the point: 5 with 2 decimals becomes "005",
    // then "0.05".
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    return digits.insert(digits.size() - places, ".");
}

// What the till sent and the scale last said of it.
json ArticleFields(const ArticleView& a) {
    // A price not known is null, which differs from a price of zero.
    const auto money = [&a](const std::optional<long long>& value) {
        return value ? json(Money(*value, a.currencyDecimals)) : json(nullptr);
    };
    json article = {{"unit_price", a.unitPrice ? json(*a.unitPrice) : json(nullptr)},
                    {"unit_price_text", money(a.unitPrice)},
                    {"tare", Kilograms(GramsMass(a.tareGrams))},
                    {"text", a.text},
                    {"to_pay", a.toPay ? json(*a.toPay) : json(nullptr)},
                    {"to_pay_text", money(a.toPay)},
                    {"status", a.status},
                    {"status_meaning", a.statusMeaning},
                    {"refusal", a.refusal.empty() ? json(nullptr) : json(a.refusal)}};
    // Whether a polynomial is set, never which.
    if (!a.softwareCheck.empty()) {
        // Each checksum is written as four hex digits, so 0x1A becomes "001A"; the buffer holds
        // those and the terminator.
        json checksums = json::array();
        for (const std::uint16_t cs : a.checksums) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "%04X", cs);
            checksums.push_back(hex);
        }
        article["software_check"] = {
            {"state", a.softwareCheck}, {"polynomial_set", a.polynomialSet}, {"checksums", checksums}};
    }
    return article;
}

// An empty text means the press went through, and Press relies on that: a new KeyResult without
// its own text here would count as success.
std::string KeyRefusal(Key key, KeyResult result, const std::string& protocol) {
    const std::string name = "the " + std::string(KeyName(key)) + " key";
    switch (result) {
    case KeyResult::Done:
    case KeyResult::Reported: break;
    case KeyResult::Refused:
        return name + " did nothing: it " + (key == Key::Tare ? "tares" : "zeroes") + " a stable reading within its " +
               (key == Key::Tare ? "range (0 to capacity)" : "zero range");
    case KeyResult::NoFunction: return name + " does nothing under " + protocol;
    case KeyResult::Off: return name + " did nothing: the host turned the keys off (K 2)";
    }
    return {};
}

}  // namespace

Outcome ScaleControl::Perform(const Command& command) {
    // Asked before the switch, so a fixed scale refuses changes and keys whatever else is going
    // on, while the other kinds pass through.
    if (!FFixed.empty() && (command.kind == Command::Kind::Change || command.kind == Command::Kind::Key))
        return {false, FFixed};
    switch (command.kind) {
    case Command::Kind::Change: return FRuntime.Apply(command.change);
    case Command::Kind::Key: return Press(command.key, command.held);
    case Command::Kind::Status: return {};
    case Command::Kind::Start:
        // While the line is out, a start would run the scale on a line that isn't there; the plug
        // must come first.
        if (FFaults && FFaults->HoldsStart()) return Unplugged;
        return FRuntime.Start();
    case Command::Kind::Stop:
        // Tells the cable that the stop is meant to last. Without it, a virtual pair pulled while
        // the scale ran would start it again at the plug-back, undoing this stop.
        if (FFaults) FFaults->Stopped();
        return FRuntime.Stop();
    case Command::Kind::Fault: return FFaults ? FFaults->Perform(command.fault) : NoFaults;
    case Command::Kind::Quit:
        if (FOnQuit) FOnQuit();
        return {};
    }
    return {};
}

std::string ScaleControl::Execute(const std::string& line) {
    std::string error;
    const auto command = ParseCommand(line, FRuntime.State(), error);
    if (!command) return "error: " + error;
    const Outcome outcome = Perform(*command);
    if (command->kind == Command::Kind::Quit) return "ok quit";
    // An ok outcome of a fault command proves FFaults is set, since without it Perform answers
    // NoFaults, so the pointer needs no test here.
    if (command->kind == Command::Kind::Fault && outcome.ok) return "ok " + FFaults->StatusLine();
    return outcome.ok ? StatusLine() : "error: " + outcome.error;
}

Control::Result ScaleControl::Change(const json& fields) {
    std::string error;
    // Parsed before the fixed-scale test, so malformed fields get their own error even where no
    // change would be accepted. This path skips Perform and therefore has to test FFixed itself.
    const auto change = ParseJsonChange(fields, FRuntime.State(), error);
    if (!change) return {false, error};
    if (!FFixed.empty()) return {false, FFixed};
    return Told(FRuntime.Apply(*change));
}

Outcome ScaleControl::Press(Key key, bool held) {
    // A scale without power has no working keys, and the runtime isn't asked at all. An unplugged
    // line doesn't matter here: the keys are on the scale, not on the line.
    if (FFaults && !FFaults->Powered()) return {false, "the scale is switched off: no key does anything"};
    const KeyResult result = FRuntime.PressKey(key, held);
    const std::string refusal = KeyRefusal(key, result, FRuntime.State().ProtocolName());
    if (!refusal.empty()) return {false, refusal};
    return {};
}

Control::Result ScaleControl::PressKey(const json& body) {
    const auto wrong = [] { return Result{false, R"(give "key": "tare", "zero", "print" or "home", and "held": true or false)"}; };
    if (!body.is_object() || !body.contains("key") || !body["key"].is_string()) return wrong();
    // Names other than these two are refused rather than ignored, so a misspelt "held" can't pass
    // as a short press.
    for (const auto& [name, value] : body.items())
        if ((name != "key" && name != "held") || (name == "held" && !value.is_boolean())) return wrong();
    const auto key = ParseKey(body["key"].get<std::string>());
    if (!key) return wrong();
    if (!FFixed.empty()) return {false, FFixed};
    const Outcome outcome = Press(*key, body.value("held", false));
    // The press was fine; the scale couldn't do it now.
    return {outcome.ok, outcome.error, !outcome.ok};
}

// Goes through Perform so that the unplugged line holds back this start as it does one typed as a
// command.
Control::Result ScaleControl::Start() { return Told(Perform(Command::Of(Command::Kind::Start))); }

Control::Result ScaleControl::Stop() { return Told(Perform(Command::Of(Command::Kind::Stop))); }

Control::Result ScaleControl::ChangeFaults(const json& fields) {
    return Told(FFaults ? FFaults->Change(fields) : NoFaults);
}

Control::Result ScaleControl::Unplug(const json& body) { return Told(FFaults ? FFaults->Unplug(body) : NoFaults); }

Control::Result ScaleControl::Plug() {
    FaultCommand plug;
    plug.kind = FaultCommand::Kind::Plug;
    return Told(FFaults ? FFaults->Perform(plug) : NoFaults);
}

Control::Result ScaleControl::LoadScenario(const json& body) {
    // Without a desk the base class gives the answer, here and in PlayScenario.
    if (!FScenarios) return Control::LoadScenario(body);
    const auto text = body.find("text");
    const auto name = body.find("name");
    // The size test turns away extra fields: with a name the body must have exactly two members,
    // without one exactly one. A body that isn't an object finds no "text" and is refused by the
    // first test.
    if (text == body.end() || !text->is_string() || (name != body.end() && !name->is_string()) ||
        body.size() != (name != body.end() ? 2u : 1u))
        return {false, R"(give the file as "text", and its "name" if you like)"};
    return Told(FScenarios->Load(name != body.end() ? name->get<std::string>() : "scenario", text->get<std::string>()));
}

Control::Result ScaleControl::PlayScenario(bool play) {
    if (!FScenarios) return Control::PlayScenario(play);
    return Told(play ? FScenarios->Play() : FScenarios->Pause());
}

json ScaleControl::ScenarioState() const { return FScenarios ? FScenarios->State() : nullptr; }

json ScaleControl::State() const {
    // Sampled first, so that the fields below are read as of this call. The method is const, yet
    // this acts on the runtime, which is held by reference.
    FRuntime.Sample(Scale::Clock::now());
    const RuntimeState& state = FRuntime.State();
    const Mass load = state.Weighing().Instrument().Load();
    json fields = {{"grams", MassGrams(load)},
                   {"text", DollarProtocol::LoadText(load, state.Weighing().Separator())},
                   {"separator", SeparatorName(state.Weighing().Separator())},
                   {"running", FRuntime.Running()},
                   {"where", FRuntime.Location().shown},
                   {"path", FRuntime.Location().path.empty() ? json(nullptr) : json(FRuntime.Location().path)},
                   {"requests", FRuntime.Requests()},
                   {"replies", FRuntime.Replies()}};
    // Adds the scale's fields to those above; a name used in both would be overwritten by the
    // later one.
    fields.update(ScaleFields(state, Scale::Clock::now()));
    // Unlike the null fields, "article" and "faults" are missing altogether when there are none,
    // so a reader must test for them, as StatusLine does.
    if (const auto article = FRuntime.Article(Scale::Clock::now())) fields["article"] = ArticleFields(*article);
    if (FFaults) fields["faults"] = FFaults->State();
    return fields;
}

std::string ScaleControl::StatusLine() const {
    const json state = State();
    std::string line = "ok";
    // Strings are written bare and the rest as JSON, giving for example running=true. Each name
    // listed must be one that State sets on every call.
    for (const char* name : {"grams", "text", "separator", "running", "where", "requests", "replies"})
        line += std::string(" ") + name + "=" +
                (state[name].is_string() ? state[name].get<std::string>() : state[name].dump());
    // The window's scale answers the load alone: its status line stays as it always was.
    if (const ProtocolEntry* entry = FindProtocol(FRuntime.State().ProtocolName());
        entry && entry->loads == LoadRule::WindowRange)
        return line;
    for (const char* name : {"protocol", "line", "load", "zero", "tare", "gross", "net", "shown", "unit",
                             "load_shown", "gross_shown", "net_shown", "tare_shown", "motion", "stable", "overload",
                             "underload", "key_mode", "pieces", "piece_weight", "piece_weight_shown"}) {
        const json& value = state[name];
        // Null becomes the word none, so each name keeps a value after its equals sign: a scale
        // without tare shows tare=none.
        line += std::string(" ") + name + "=" +
                (value.is_string() ? value.get<std::string>() : value.is_null() ? "none" : value.dump());
    }
    // Non-ASCII characters are escaped and invalid UTF-8 is replaced, where a plain dump would
    // throw on it. A line break in the text comes out as \n, which keeps the status on one line.
    const auto quoted = [](const json& text) { return text.dump(-1, ' ', true, json::error_handler_t::replace); };
    if (state.contains("article")) {
        const json& article = state["article"];
        const auto text = [](const json& value) { return value.is_null() ? std::string("none") : value.get<std::string>(); };
        line += " article_price=" + text(article["unit_price_text"]) + " article_tare=" + text(article["tare"]) +
                " article_to_pay=" + text(article["to_pay_text"]) + " article_status=" + text(article["status"]) +
                " article_meaning=" + quoted(article["status_meaning"]) + " article_text=" + quoted(article["text"]);
    }
    // A host's text may hold anything: quoted and escaped, as JSON writes it, last.
    const json& display = state["display"];
    line += " display=" + (display.is_null() ? std::string("none") : quoted(display));
    return line;
}
