/*
 * Puts a described protocol into words: its faults as located lines, or a good description as a
 * summary. The summary lists settings and requests straight from the description, then runs the
 * real protocol against a handful of sample scale states to show its replies. Nothing is opened or
 * kept between calls; everything comes back as text for the caller to print.
 */
#include "ProtocolCheck.h"

#include "ByteText.h"
#include "DescribedProtocol.h"
#include "LineText.h"
#include "MassText.h"

#include <algorithm>

namespace {

using namespace described;

// A few states a host meets, on the program's default scale.
struct SampleState {
    const char* name;
    // Kilograms as text for ParseMass, whose result is dereferenced unchecked below, so each load
    // and tare here must parse. A null tare presets none.
    const char* load;
    bool moving;
    const char* tare;
};
constexpr SampleState States[] = {
    {"stable 1.250 kg", "1.25", false, nullptr},
    {"moving 1.250 kg", "1.25", true, nullptr},
    {"net 0.750 kg (tare 0.500)", "1.25", false, "0.5"},
    {"empty", "0", false, nullptr},
    {"over capacity", "16", false, nullptr},
};

}  // namespace

std::string FileErrorLine(const std::string& file, const described::FileError& e) {
    // A line of 0 or an empty field drops out with its colon: "a.toml:3: name: text" shrinks to
    // "a.toml: text".
    return file + ":" + (e.line > 0 ? std::to_string(e.line) + ":" : std::string()) + " " +
           (e.field.empty() ? std::string() : e.field + ": ") + e.message;
}

std::string FileErrorLines(const std::string& file, const std::vector<described::FileError>& errors) {
    std::string lines;
    for (const FileError& e : errors) lines += FileErrorLine(file, e) + "\n";
    return lines;
}

std::string ProtocolSummary(const described::Description& d) {
    std::string out = d.name + " (" + LineText(d.line) + "): " + d.help + "\n";
    if (!d.settings.empty()) {
        out += "settings (--set NAME=VALUE):\n";
        for (const ProtocolSetting& s : d.settings)
            out += "  " + s.name + "=" + s.fallback + " (" + s.Takes() + ")" + (s.unconfirmed ? " unconfirmed" : "") +
                   (s.help.empty() ? "" : ": " + s.help) + "\n";
    }
    out += "requests:\n";
    for (const RequestRule& rule : d.requests)
        out += "  " + rule.field + ": " + ReadableBytes(rule.pattern.Text()) + (rule.when.Always() ? "" : " (in some states)") + "\n";
    out += "sample replies:\n";
    const ProtocolSettings none;
    // No value is given for any setting, so the samples rest on what the description itself
    // declares.
    const SettingValues values(d.settings, none);
    const auto shared = std::make_shared<Description>(d);
    for (const SampleState& state : States) {
        out += "  " + std::string(state.name) + ":\n";
        const auto at = Scale::Clock::now();
        std::vector<std::string> asked;
        for (const RequestRule& rule : d.requests) {
            // Only a pattern with one exact text can be sent as it stands. Several rules may share
            // that text under different conditions, so `asked` sends it once per state and lets
            // the protocol choose the rule.
            const std::string* request = rule.pattern.Exact();
            if (!request || std::find(asked.begin(), asked.end(), *request) != asked.end()) continue;
            asked.push_back(*request);
            // Scale and protocol are built anew for each request, so whatever one request does to
            // them can't show in the next sample.
            Scale scale;
            scale.SetLoad(*ParseMass(state.load, Unit::kg), at - std::chrono::seconds(10));
            if (state.tare) scale.PresetTare(*ParseMass(state.tare, Unit::kg));
            scale.SetMotion(state.moving ? MotionMode::On : MotionMode::Off);
            DescribedProtocol protocol(shared, values);
            const std::string reply = protocol.Answer(*request, scale, at);
            if (!reply.empty()) out += "    " + ReadableBytes(*request) + " -> " + ReadableBytes(reply) + "\n";
        }
        if (d.stream.declared) {
            Scale scale;
            scale.SetLoad(*ParseMass(state.load, Unit::kg), at - std::chrono::seconds(10));
            if (state.tare) scale.PresetTare(*ParseMass(state.tare, Unit::kg));
            scale.SetMotion(state.moving ? MotionMode::On : MotionMode::Off);
            DescribedProtocol protocol(shared, values);
            out += "    (stream) -> " + ReadableBytes(protocol.StreamSample(scale, at)) + "\n";
        }
    }
    return out;
}
