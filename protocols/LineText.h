#pragma once

#include "LineSettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "9600,7E1" (speed, data bits, parity N E O M S, stop bits) or a speed
// alone, which keeps `base`'s framing. Empty with `error` saying what is
// wrong otherwise.
std::optional<LineSettings> ParseLine(std::string_view text, const LineSettings& base,
                                      std::string* error = nullptr);
// The same text back: "9600,7E1".
std::string LineText(const LineSettings& line);
// The speeds a line may be set to, slowest first.
const std::vector<unsigned>& LineSpeeds();
