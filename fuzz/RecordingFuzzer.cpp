// The recording reader over any bytes: refused with the line and a reason,
// or read; what it reads, written again, reads back as the same chunks, and
// a replay of it takes any host bytes without a crash.
#include "FuzzCheck.h"
#include "RecordingReader.h"
#include "RecordingWriter.h"
#include "ReplayProtocol.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto recording = ReadRecording(text, error);
    if (!recording) {
        Check(error.rfind("line ", 0) == 0, "an error names its line");
        return 0;
    }
    std::string written;
    if (recording->header) written += RecordingWriter::HeaderLine(*recording->header) + "\n";
    for (const RecordedChunk& chunk : recording->chunks) written += RecordingWriter::ChunkLine(chunk) + "\n";
    const auto again = ReadRecording(written, error);
    Check(again.has_value(), "what was read, written again, reads");
    Check(again->chunks == recording->chunks, "the same chunks");

    // The recording's own requests, and the whole input, asked of its replay.
    ReplaySettings settings;
    settings.rules.whitespace = size % 2 == 1;
    settings.rules.checksum = size % 3;
    ReplayProtocol replay(std::make_shared<const ReplayScript>(*recording, settings.rules), settings, {}, {});
    replay.UseLine({});
    Scale scale;
    auto now = Scale::Clock::now();
    for (const RecordedChunk& chunk : recording->chunks) {
        now += std::chrono::milliseconds(1);
        if (chunk.direction == RecordedChunk::Direction::Rx) replay.Reply(chunk.bytes, scale, now);
        replay.Due(scale, now);
    }
    replay.Reply(text, scale, now);
    if (const auto next = replay.NextDue(scale, now)) replay.Due(scale, *next);
    return 0;
}
