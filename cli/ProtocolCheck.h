#pragma once

#include "ProtocolFile.h"

#include <string>

// A protocol file's faults as a person reads them, one a line:
// "FILE:LINE: FIELD: what is wrong".
std::string FileErrorLines(const std::string& file, const std::vector<described::FileError>& errors);
// One of them, without its line end.
std::string FileErrorLine(const std::string& file, const described::FileError& error);
// What --check-protocol prints of a good file: its name, line and settings,
// its requests, and the reply to each plain one in a few states of the scale.
std::string ProtocolSummary(const described::Description& description);
