/*
 * Keeps the table of protocols and turns a name plus the user's settings into a ready protocol
 * object. Each row holds a factory that reads its values through SettingValues, which gives the
 * user's text or else the declared default. The table is built on first use, the rows written here
 * before those from built-in files, and AddProtocol appends to it later. Lookups hand out pointers
 * into the rows; these stay good because rows are only appended, and appending to a deque moves no
 * element.
 */
#include "ProtocolNames.h"

#include "BuiltInFiles.h"
#include "DialogProtocol.h"
#include "DialogSettingRows.h"
#include "DollarProtocol.h"
#include "Ecr8217Protocol.h"
#include "NciProtocol.h"
#include "SicsProtocol.h"
#include "SmaProtocol.h"
#include "ToledoProtocol.h"

#include <chrono>

namespace {

using Kind = ProtocolSetting::Kind;
using Values = SettingValues;
using std::chrono::milliseconds;

// A stream faster than the link polls would only pile up.
constexpr long long Interval = 10;

// Bounds a period in milliseconds: "9" is refused, "10" is the shortest taken and 9,999,999 ms,
// about 2 h 47 min, the longest.
ProtocolSetting Millis(std::string name, std::string fallback, bool unconfirmed, std::string help) {
    return ProtocolSetting::Number(std::move(name), std::move(fallback), Interval, 9'999'999, unconfirmed, std::move(help));
}
// The first of the choices becomes the default, so their order in a row matters.
ProtocolSetting Choice(std::string name, std::vector<std::string> choices, bool unconfirmed, std::string help) {
    return ProtocolSetting::Choice(std::move(name), std::move(choices), unconfirmed, std::move(help));
}
// Text takes no unconfirmed mark, so these settings keep the field's false.
ProtocolSetting Identity(std::string name, std::string fallback, std::size_t longest, std::string help) {
    return ProtocolSetting::Text(std::move(name), std::move(fallback), longest, std::move(help));
}

// What isn't set here, such as displayWidth and typeDefinition, keeps the value SicsSettings
// starts with.
std::unique_ptr<Protocol> Sics(const Values& v) {
    SicsSettings s;
    s.streamInterval = milliseconds(v.Number("sir-interval-ms"));
    s.type = v.Text("sics-type");
    s.softwareVersion = v.Text("sics-version");
    s.serialNumber = v.Text("sics-serial");
    s.softwareId = v.Text("sics-software-id");
    s.name = v.Text("sics-name");
    s.model = v.Text("sics-model");
    s.six1Acknowledged = v.Is("sics-six1-a", "on");
    // The width goes by text, not by number: "9" gives 9 and whatever else is there gives 10.
    s.six1NetWidth = v.Is("sics-six1-net-width", "9") ? 9 : 10;
    return std::make_unique<SicsProtocol>(s);
}

std::unique_ptr<Protocol> Sma(const Values& v) {
    SmaSettings s;
    // The 10 ms floor isn't applied here. Number only turns the text into a count, so the floor
    // rests on the rule that Set is given accepted values alone.
    s.repeatInterval = milliseconds(v.Number("sma-repeat-ms"));
    return std::make_unique<SmaProtocol>(s);
}

std::unique_ptr<Protocol> Toledo(const Values& v) {
    ToledoSettings s;
    s.frameInterval = milliseconds(v.Number("toledo-interval-ms"));
    s.checksum = v.Is("toledo-checksum", "on");
    s.tare = v.Is("toledo-tare", "on");
    // Two-way choices become flags by comparing with one of their words: "spaces" gives true,
    // "zeros" false.
    s.spacePadding = v.Is("toledo-padding", "spaces");
    return std::make_unique<ToledoProtocol>(s);
}

std::unique_ptr<Protocol> Ecr8217(const Values& v) {
    Ecr8217Settings s;
    s.bit5IsNet = v.Is("ecr8217-bit5", "net");
    s.weightWidth = v.Is("ecr8217-width", "5") ? 5 : 6;
    s.tareEnabled = v.Is("ecr8217-tare", "on");
    return std::make_unique<Ecr8217Protocol>(s);
}

// The dialect is a template argument so that each instantiation is a plain function with the
// signature `make` needs, and two rows can share it.
template <NciProtocol::Dialect D>
std::unique_ptr<Protocol> Nci(const Values&) {
    return std::make_unique<NciProtocol>(D);
}

// Fields come in the order of ProtocolEntry: name, factory, load rule, help, settings, file. The
// last stays empty, which marks the row as built in. Names of settings share one space across the
// rows, because FindProtocolSetting stops at the first match; rows pushed here don't pass
// AddProtocol's check for taken names.
std::deque<ProtocolEntry> WrittenInCpp() {
    using R = LoadRule;
    std::deque<ProtocolEntry> table;
    table.push_back({"dollar", [](const Values&) { return std::make_unique<DollarProtocol>(); }, R::WindowRange,
                     "any read holding \"$\" gets the load as \"012.345\" + CR (the default; load 0 to 15.000 kg)",
                     {}, {}});
    // The names declared here must be those Sics asks for. One that it reads but the row lacks
    // makes SettingValues::Text throw when the protocol is made, unless the user gave a value
    // under that name.
    table.push_back({"sics", Sics, R::TwiceCapacity, "MT-SICS levels 0 and 1, I10 I11 SIU SIX1 SNR SU, lines ending CR LF",
                     {Millis("sir-interval-ms", "100", false, "SIR and SR repeat this often"),
                      Identity("sics-type", "SIMBALANZA", 40, "I2's type"),
                      Identity("sics-version", "1.0.0", 40, "I3's software version"),
                      Identity("sics-serial", "0123456789", 40, "I4's serial number"),
                      Identity("sics-software-id", "00000000A", 40, "I5's software material number"),
                      Identity("sics-name", "SIMBALANZA", 20, "I10's balance name"),
                      Identity("sics-model", "SIMBALANZA", 20, "I11's model"),
                      Choice("sics-six1-a", {"on", "off"}, true, "SIX1's reply starts \"SIX1 A\""),
                      Choice("sics-six1-net-width", {"10", "9"}, true, "SIX1's net field width")},
                     {}});
    table.push_back({"nci", Nci<NciProtocol::Dialect::Standard>, R::TwiceCapacity, "NCI standard: W S Z H T U", {}, {}});
    table.push_back({"ecr", Nci<NciProtocol::Dialect::Ecr>, R::TwiceCapacity,
                     "NCI with \"S\" status lines, a weight only when valid", {}, {}});
    // With the first choice as default, bit 5 follows the net, the weight has 6 characters and T
    // takes a tare.
    table.push_back({"ecr8217", Ecr8217, R::TwiceCapacity, "8217 demand: W H Z T<CR> T<5 digits><CR> C A B E F, no terminator",
                     {Choice("ecr8217-bit5", {"net", "always"}, true, "the status byte's bit 5"),
                      Choice("ecr8217-width", {"6", "5"}, false, "the weight's characters, point included"),
                      Choice("ecr8217-tare", {"on", "off"}, false, "T takes a tare")},
                     {}});
    table.push_back({"sma", Sma, R::TwiceCapacity, "SMA SCP-0499 level 1 and common level 2",
                     {Millis("sma-repeat-ms", "200", true, "R repeats this often")}, {}});
    // The default of 100 ms is what makes the 10 frames a second in the help; another interval
    // changes the rate.
    table.push_back({"toledo", Toledo, R::TwiceCapacity, "Toledo continuous: an 18-byte frame 10 times a second",
                     {Millis("toledo-interval-ms", "100", true, "a frame this often"),
                      Choice("toledo-checksum", {"on", "off"}, false, "the checksum byte"),
                      Choice("toledo-tare", {"on", "off"}, false, "the tare field"),
                      Choice("toledo-padding", {"zeros", "spaces"}, false, "what pads the weight digits")},
                     {}});
    table.push_back({"dialog", [](const Values& v) { return std::make_unique<DialogProtocol>(DialogSettingsOf(v)); },
                     R::TwiceCapacity,
                     "Dialog 06 (or 02, 04 with --set dialog-variant=): price records, ENQ, the scale computes the price",
                     DialogSettingRows(), {}});
    return table;
}

// A function's static is built on the first call, so the file rows aren't read before somebody
// asks. Building them must not lead back into Table, as entering an initialisation again from
// within is undefined.
std::deque<ProtocolEntry>& Table() {
    static std::deque<ProtocolEntry> table = [] {
        std::deque<ProtocolEntry> rows = WrittenInCpp();
        // A file row whose name is already taken would be hidden, since FindProtocol returns the
        // earlier one.
        for (ProtocolEntry& entry : BuiltInFileProtocols()) rows.push_back(std::move(entry));
        return rows;
    }();
    return table;
}

}  // namespace

// Builds a whole protocol just to ask for its line, because the line may depend on the settings;
// the object is gone when the call returns.
LineSettings ProtocolEntry::DefaultLine(const ProtocolSettings& given) const { return Make(given)->DefaultLine(); }

// SettingValues only refers to the row's settings and to `given`, and lives for this call alone. A
// factory must copy what the protocol keeps.
std::unique_ptr<Protocol> ProtocolEntry::Make(const ProtocolSettings& given) const {
    return make(SettingValues(settings, given));
}

const std::deque<ProtocolEntry>& Protocols() { return Table(); }

// Both checks come before the append, so a refused entry leaves the table as it was. Appending
// invalidates a deque's iterators though not its references: don't call this from a loop over
// Protocols().
bool AddProtocol(ProtocolEntry entry) {
    if (FindProtocol(entry.name)) return false;
    for (const ProtocolSetting& setting : entry.settings)
        if (FindProtocolSetting(setting.name)) return false;
    Table().push_back(std::move(entry));
    return true;
}

const ProtocolEntry* FindProtocol(std::string_view name) {
    for (const ProtocolEntry& entry : Table())
        if (entry.name == name) return &entry;
    return nullptr;
}

const ProtocolSetting* FindProtocolSetting(std::string_view name) {
    for (const ProtocolEntry& entry : Table())
        for (const ProtocolSetting& setting : entry.settings)
            if (setting.name == name) return &setting;
    return nullptr;
}

std::string ProtocolNameList() {
    std::string list;
    for (const ProtocolEntry& entry : Table()) list += (list.empty() ? "" : ", ") + entry.name;
    return list;
}

// Values the user gave for other protocols' settings do no harm here, as a factory looks up only
// the names it asks for.
std::unique_ptr<Protocol> MakeProtocol(std::string_view name, const ProtocolSettings& settings) {
    const ProtocolEntry* entry = FindProtocol(name);
    return entry ? entry->Make(settings) : nullptr;
}
