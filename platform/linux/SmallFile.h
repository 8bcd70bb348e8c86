#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The largest file ReadSmallFile reads: far above any /proc or sysfs
// attribute it is meant for.
constexpr std::size_t kSmallFileLimit = 64 * 1024;

// The whole content of a small regular file such as /proc/<pid>/stat or a
// sysfs attribute, or nothing when it can't be read whole: missing, gone
// with its process (ESRCH), not a regular file, larger than the limit
// (EFBIG). On nothing, errno says why. Never throws for the file's sake.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit = kSmallFileLimit);
