#pragma once

#include "Recording.h"

#include <optional>
#include <string>
#include <string_view>

// Reads a recording file's text (RecordingWriter's lines) or a traffic log's
// JSON lines (--log-format json: "ms" for "us", event and fault lines passed
// over). Blank lines and fields it doesn't know are passed over, so a file
// can be trimmed and annotated by hand; a chunk may give its bytes as "text"
// or "hex" or both, which must then agree. A last line without its end that
// doesn't read is left out (Recording::cut). Nothing, with `error` naming the
// line, when anything else is wrong.
std::optional<Recording> ReadRecording(std::string_view text, std::string& error);

// The file at `path`, read as above; `error` names the file.
std::optional<Recording> LoadRecording(const std::string& path, std::string& error);
