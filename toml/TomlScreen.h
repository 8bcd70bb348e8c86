#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the TOML parser must not be given, none of which TOML allows anyway:
// a control character but tab and line ends; a byte beyond ASCII but in a
// line that is a comment (toml++ 3.3 reaches undefined behaviour on many, "é"
// among them, wherever it reads them outside a string); a table header whose name starts with none of the characters
// a key may start with (it asserts on "[" + "#", "=", "." or a line end, and
// in a release build assumes that never happens). The line of the first, and
// why; nothing for a text it can be given. Also a "}" where an array's value
// belongs (another assertion).
std::optional<std::pair<int, std::string>> ScreenToml(std::string_view text);

