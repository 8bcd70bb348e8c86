#pragma once

#include "Description.h"
#include "ProtocolNames.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace described {

// A protocol file's faults, each with its line and field.
struct FileError {
    int line = 0;  // 0: the file as a whole
    std::string field;
    std::string message;
};

struct ProtocolFileRead {
    std::shared_ptr<const Description> description;  // null when there are errors
    std::vector<FileError> errors;
};

// Reads a protocol from the text of a file (TOML). Only the text is read:
// nothing in it opens a path or runs anything.
ProtocolFileRead ReadProtocolText(std::string_view text, std::string_view source);
// The same from a file of at most LongestFile bytes.
ProtocolFileRead ReadProtocolFile(const std::string& path);
constexpr std::size_t LongestFile = 64 * 1024;

// The table's row for a protocol read.
ProtocolEntry EntryOf(std::shared_ptr<const Description> description, std::string file);

}  // namespace described
