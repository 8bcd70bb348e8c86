#pragma once

#include "Options.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One scale of a scales file: its name and its options as its command line
// would have given them.
struct NamedScale {
    std::string name;
    Options options;
    // When its port won't open at the start it waits for it instead of
    // ending the run.
    bool waitForPort = false;
};

// What --scales FILE asks for: the scales, in the file's order, and the one
// control interface, when the file starts one.
struct ScalesFile {
    std::vector<NamedScale> scales;
    std::optional<Endpoint> control;
};

// The most scales one file may make.
inline constexpr std::size_t MostScales = 10000;

// A name a scale can be addressed by on stdin, in a URL and in a unit name:
// letters, digits, '.', '_' and '-', at most 64, and not "all".
bool IsScaleName(const std::string& name);

// Reads a TOML file of [[scale]] tables, whose keys are the single scale's
// long options, over a [defaults] table; `count` makes that many alike, {n}
// and {K+n} in name, virtual, port and tcp numbering them from 1. Everything
// is checked before anything opens: false, with `error` naming the file, the
// line and the key ("lanes.toml:7: weight: ..."), a line a fault. A protocol
// that is a file's path (beside this file when relative) is read once and
// added to the table of protocols.
bool ReadScalesFile(const std::string& path, ScalesFile& file, std::string& error);
// The same for a file's text already read; `path` names it in messages and
// is where its scenarios are found beside.
bool ReadScalesText(std::string_view text, const std::string& path, ScalesFile& file, std::string& error);
