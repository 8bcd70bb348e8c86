/*
 * Turns JSON lines into a Recording, strictly enough that a replay can rely on its times and
 * bytes. LoadRecording gathers the file's text within a size limit and hands it to ReadRecording,
 * which splits and parses it line by line. ReadLine then picks the kind of line and fills the
 * Recording, with HeaderOf, ChunkOf and BytesOf checking the fields. Each level reports failure
 * through `error`, and the callers put the line number and then the path in front, so the helpers'
 * messages name only the field.
 */
#include "RecordingReader.h"

#include "ByteText.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

using Json = nlohmann::json;

// A file of this size is no recording anybody made on purpose.
constexpr std::uintmax_t MostBytes = 512u << 20;

// Spaces may stand between bytes but aren't required: "240d" and "24 0d" give the same two bytes.
// A space inside a pair ("2 4") or an odd digit at the end is refused. An empty string succeeds
// with no bytes, which isn't the same as nullopt.
std::optional<std::string> HexField(const std::string& hex, std::string& error) {
    const auto digit = HexDigitValue;
    std::string bytes;
    for (std::size_t at = 0; at < hex.size();) {
        if (hex[at] == ' ') {
            ++at;
            continue;
        }
        if (at + 1 >= hex.size() || digit(hex[at]) < 0 || digit(hex[at + 1]) < 0) {
            error = "\"hex\" is two hexadecimal digits a byte, separated by spaces (\"24 0d\")";
            return std::nullopt;
        }
        // The first digit is the high one: "0d" is 0 * 16 + 13 = 13, a CR.
        bytes += static_cast<char>(digit(hex[at]) * 16 + digit(hex[at + 1]));
        at += 2;
    }
    return bytes;
}

// The bytes of a chunk or of the unmatched answer: "text", "hex" or both alike.
std::optional<std::string> BytesOf(const Json& object, std::string& error) {
    const auto text = object.find("text");
    const auto hex = object.find("hex");
    // Types are checked first because get_ref below throws on a value that isn't a string.
    if ((text != object.end() && !text->is_string()) || (hex != object.end() && !hex->is_string())) {
        error = "\"text\" and \"hex\" are strings";
        return std::nullopt;
    }
    std::optional<std::string> fromText, fromHex;
    if (text != object.end()) {
        std::string why;
        fromText = ParseReadableBytes(text->get_ref<const std::string&>(), &why);
        if (!fromText) {
            error = "\"text\" " + why;
            return std::nullopt;
        }
    }
    if (hex != object.end() && !(fromHex = HexField(hex->get_ref<const std::string&>(), error))) return std::nullopt;
    if (!fromText && !fromHex) {
        error = "give the bytes as \"text\" or \"hex\"";
        return std::nullopt;
    }
    // A hand edit to just one of the two fields would otherwise be silently ignored, as only one
    // of them is returned.
    if (fromText && fromHex && *fromText != *fromHex) {
        error = "\"text\" and \"hex\" are different bytes: edit one and drop the other";
        return std::nullopt;
    }
    return fromText ? fromText : fromHex;
}

// The caller has already found "format", so at() can't throw here. The version must be present,
// while the descriptive fields may be missing and then stay empty.
std::optional<RecordingHeader> HeaderOf(const Json& line, std::string& error) {
    if (line.at("format") != RecordingHeader::Format) {
        error = std::string("\"format\" is \"") + RecordingHeader::Format + "\"";
        return std::nullopt;
    }
    RecordingHeader header;
    const auto version = line.find("version");
    // The version is compared as JSON and converted only after both limits have passed, so a huge
    // number is refused rather than cut down to an int. 1.0 is refused too, being a floating-point
    // value in JSON.
    if (version == line.end() || !version->is_number_integer() || *version < 1) {
        error = "\"version\" is a whole number from 1";
        return std::nullopt;
    }
    if (*version > RecordingHeader::Version) {
        error = "version " + version->dump() + " is newer than this program reads (" +
                std::to_string(RecordingHeader::Version) + ")";
        return std::nullopt;
    }
    header.version = version->get<int>();
    for (const auto& [name, field] :
         {std::pair{"program", &header.program}, {"started", &header.started}, {"host", &header.host},
          {"scale", &header.scale}, {"line", &header.line}}) {
        const auto value = line.find(name);
        if (value == line.end()) continue;
        if (!value->is_string()) {
            error = std::string("\"") + name + "\" is a string";
            return std::nullopt;
        }
        *field = value->get<std::string>();
    }
    return header;
}

// Needs "dir" to be present, as ReadLine makes sure. When a line has both "us" and "ms", "us" wins
// and "ms" isn't looked at.
std::optional<RecordedChunk> ChunkOf(const Json& line, std::string& error) {
    RecordedChunk chunk;
    const Json& direction = line.at("dir");
    if (direction == "rx") chunk.direction = RecordedChunk::Direction::Rx;
    else if (direction == "tx") chunk.direction = RecordedChunk::Direction::Tx;
    else {
        error = "\"dir\" is \"rx\" (the host's bytes) or \"tx\" (the scale's)";
        return std::nullopt;
    }
    const auto us = line.find("us");
    const auto ms = line.find("ms");
    // Stands in for a missing time: null is no integer, so the check below refuses it with the
    // same message as a malformed one.
    static const Json none;
    const Json& time = us != line.end() ? *us : ms != line.end() ? *ms : none;
    // Limited in microseconds, whichever unit is given, so that a replay's
    // sums of times can't overflow and what is read is written back readable.
    constexpr std::int64_t Most = std::numeric_limits<std::int64_t>::max() / 4000;
    const std::int64_t unit = us != line.end() ? 1 : 1000;
    // The limit is divided by the unit before the multiplication below, so that can't overflow. In
    // microseconds it is 2305843009213693, in milliseconds 2305843009213. A log's 2000 ms passes
    // and becomes 2000000 us.
    if (!time.is_number_integer() || time < 0 || time > Most / unit) {
        error = "\"us\" (or a log's \"ms\") is a whole number of micro- (milli)seconds from 0";
        return std::nullopt;
    }
    chunk.us = time.get<std::int64_t>() * unit;
    auto bytes = BytesOf(line, error);
    if (!bytes) return std::nullopt;
    chunk.bytes = std::move(*bytes);
    return chunk;
}

// One line into `recording`; false with `error` when it can't be.
bool ReadLine(const Json& line, bool first, Recording& recording, std::string& error) {
    if (!line.is_object()) {
        error = "a line is one JSON object";
        return false;
    }
    // "format" is tested before "dir", so an object with both is taken as a header.
    if (line.contains("format")) {
        if (!first) {
            error = "the header (\"format\") is the first line only";
            return false;
        }
        recording.header = HeaderOf(line, error);
        return recording.header.has_value();
    }
    if (line.contains("dir")) {
        auto chunk = ChunkOf(line, error);
        if (!chunk) return false;
        // Equal times are allowed, and such chunks keep the file's order. Only a step back is
        // refused, which keeps `chunks` sorted by time.
        if (!recording.chunks.empty() && chunk->us < recording.chunks.back().us) {
            error = "its time is before the line's before it";
            return false;
        }
        recording.chunks.push_back(std::move(*chunk));
        return true;
    }
    if (const auto unmatched = line.find("unmatched"); unmatched != line.end()) {
        if (!unmatched->is_object()) {
            error = "\"unmatched\" is an object with \"text\" or \"hex\"";
            return false;
        }
        // A later "unmatched" line replaces an earlier one.
        recording.unmatched = BytesOf(*unmatched, error);
        return recording.unmatched.has_value();
    }
    // A traffic log's other lines: what a fault did, events, a count of lines lost.
    if (line.contains("event") || line.contains("fault") || line.contains("dropped")) return true;
    error = "neither a header, a chunk (\"dir\") nor \"unmatched\"";
    return false;
}

}  // namespace

std::optional<Recording> ReadRecording(std::string_view text, std::string& error) {
    Recording recording;
    std::size_t number = 0;
    bool first = true;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const bool whole = end != std::string_view::npos;
        std::string_view line = text.substr(at, whole ? end - at : std::string_view::npos);
        at = whole ? end + 1 : text.size();
        // Blank lines are counted too, so the number in an error is the one an editor shows.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Skipped before `first` is cleared, so blank lines may come ahead of the header.
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        // With exceptions turned off, bad JSON comes back as a discarded value instead of being
        // thrown.
        const Json parsed = Json::parse(line, nullptr, false);
        if (parsed.is_discarded()) {
            // Only a last line that has no newline and isn't JSON counts as cut. If it parses but
            // ReadLine refuses it, that is an error like on any other line, and if it reads well
            // it is kept.
            if (!whole) {
                recording.cut = true;
                break;
            }
            error = "line " + std::to_string(number) + ": not JSON";
            return std::nullopt;
        }
        std::string why;
        if (!ReadLine(parsed, first, recording, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
        first = false;
    }
    return recording;
}

std::optional<Recording> LoadRecording(const std::string& path, std::string& error) {
    // Binary mode leaves line ends as they are; ReadRecording drops the CR of a CRLF itself.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream text;
    char buffer[1 << 16];
    std::uintmax_t total = 0;
    // A short last block makes read() fail but still leaves its bytes in gcount(). A file of 70000
    // bytes gives 65536, then 4464 with a failed read, then 0, which ends the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        total += static_cast<std::uintmax_t>(file.gcount());
        // Checked before the block is stored, so the text held in memory never exceeds the limit.
        if (total > MostBytes) {
            error = path + ": larger than " + std::to_string(MostBytes >> 20) + " MiB";
            return std::nullopt;
        }
        text.write(buffer, file.gcount());
    }
    // Reaching the end also sets the stream's fail state; bad() singles out a real read error,
    // which would otherwise pass for a shorter file.
    if (file.bad()) {
        error = path + ": can't be read";
        return std::nullopt;
    }
    // The view is only borrowed for the call: the Recording holds its own strings, so it outlives
    // `text`.
    auto recording = ReadRecording(text.view(), error);
    if (!recording) error = path + ": " + error;
    return recording;
}
