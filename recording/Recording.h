#pragma once

#include "RecordedChunk.h"

#include <optional>
#include <string>
#include <vector>

// The first line of a recording file: what wrote it, where and when.
struct RecordingHeader {
    // The name every recording's first line carries, and the version of its
    // format this program writes and reads.
    static constexpr const char* Format = "simbalanza-recording";
    static constexpr int Version = 1;

    int version = Version;
    std::string program;  // "simbalanza-cli 1.0.0"
    std::string started;  // when its clock's zero was, UTC: "2027-01-03T12:46:47.123Z"
    std::string host;     // the host's side: a path, an address
    std::string scale;    // the scale's port
    std::string line;     // "9600,8N1"
};

// A recording as read: its header (a traffic log has none), its chunks in
// time order and what the file says a replay answers a request it has no
// recording of.
struct Recording {
    std::optional<RecordingHeader> header;
    std::vector<RecordedChunk> chunks;
    std::optional<std::string> unmatched;
    // The last line had no end and didn't read: left out (a writer killed mid-line).
    bool cut = false;
};
