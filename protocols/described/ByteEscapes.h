#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace described {

// The byte notation of protocol files: \r \n \t \\ \xHH (exactly two hex
// digits) and, where braces mean fields, \{ and \}; every other character
// stands for itself. The bytes, or nothing with `error` saying why.
std::optional<std::string> DecodeEscapes(std::string_view text, std::string* error = nullptr);

}  // namespace described
