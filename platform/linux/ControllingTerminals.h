#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

// The pseudo-terminal number N (/dev/pts/N) that a line of /proc/<pid>/stat
// names as the process's controlling terminal; nothing when the process has
// none, has another kind of terminal, or the line can't be read.
std::optional<unsigned> ControllingPtsNumber(std::string_view statLine);

// Every pseudo-terminal that is some process's controlling terminal, from
// the process folders under `procRoot`.
std::set<unsigned> ControllingPseudoTerminals(const std::string& procRoot);
