#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A whole number as a user writes it: decimal digits only (no sign, blank or
// base prefix; leading zeros allowed), at most `most`. Nothing otherwise.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t most = UINT64_MAX);
