#include "TrafficLog.h"

#include "ByteText.h"

#include <nlohmann/json.hpp>

TrafficLog::TrafficLog(LineBacklog& out, Format format, bool traffic, std::chrono::steady_clock::time_point start,
                       std::string scale)
    : FOut(out), FFormat(format), FTraffic(traffic), FStart(start), FScale(std::move(scale)) {}

void TrafficLog::Line(std::string text) { FOut.Add(FScale.empty() ? std::move(text) : FScale + ": " + text); }

void TrafficLog::Line(const nlohmann::ordered_json& fields) {
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    if (!FScale.empty()) line["scale"] = FScale;
    for (const auto& [key, value] : fields.items()) line[key] = value;
    // A port name needn't be UTF-8.
    FOut.Add(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

long long TrafficLog::Milliseconds(std::chrono::steady_clock::time_point at) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at - FStart).count();
}

void TrafficLog::OnTraffic(const TrafficEvent& event) {
    if (FTraffic) Add(event.kind == TrafficEvent::Kind::Request ? "rx" : "tx", event.bytes, event.at, event.records);
}

void TrafficLog::Event(const std::string& text) {
    if (FFormat == Format::Json)
        Line(nlohmann::ordered_json{{"ms", Milliseconds(std::chrono::steady_clock::now())}, {"event", text}});
    else if (FTraffic)
        // Among the traffic's lines, an event is placed by its time as they are.
        Line(std::to_string(Milliseconds(std::chrono::steady_clock::now())) + " " + text);
    else
        Line(text);
}

void TrafficLog::Add(const char* direction, std::string_view bytes, std::chrono::steady_clock::time_point at,
                     const std::string& records) {
    const auto ms = Milliseconds(at);
    if (FFormat == Format::Json) {
        nlohmann::ordered_json line = {
            {"ms", ms}, {"dir", direction}, {"text", ReadableBytes(bytes)}, {"hex", HexBytes(bytes)}};
        if (!records.empty()) line["record"] = records;
        Line(line);
    } else {
        Line(std::to_string(ms) + " " + direction + " " + ReadableBytes(bytes) + " | " + HexBytes(bytes));
    }
}

std::string TrafficLog::DropNotice(Format format, std::uint64_t dropped) {
    if (format == Format::Json) return nlohmann::json{{"dropped", dropped}}.dump();
    return "log: dropped " + std::to_string(dropped) + " lines that stderr couldn't take in time";
}

void TrafficLog::Fault(TrafficEvent::Kind kind, std::string_view bytes, const FaultMark& mark,
                       std::chrono::steady_clock::time_point at) {
    if (!FTraffic) return;
    const char* of = kind == TrafficEvent::Kind::Reply ? "reply" : "unasked";
    if (FFormat == Format::Json) {
        Line(nlohmann::ordered_json{{"ms", Milliseconds(at)}, {"fault", mark.Text()}, {"of", of},
                                    {"text", ReadableBytes(bytes)}, {"hex", HexBytes(bytes)}});
    } else {
        Line(std::to_string(Milliseconds(at)) + " fault " + of + " " + mark.Text() + ": " + ReadableBytes(bytes) +
             " | " + HexBytes(bytes));
    }
}
