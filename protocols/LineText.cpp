/*
 * Reads line settings from text and writes them back in the same form. Parsing starts from the
 * caller's base and overwrites the speed, then the framing if a comma follows, so a speed alone
 * leaves the rest as it was. The first thing wrong ends the parse with no result and a message;
 * the list of speeds serves both the check and that message.
 */
#include "LineText.h"

#include "WholeNumber.h"

#include <climits>

namespace {

// The speeds the serial layers set on every system.
const std::vector<unsigned> speeds = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};

std::optional<LineSettings> Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return std::nullopt;
}

std::string SpeedList() {
    std::string list;
    for (unsigned s : speeds) list += (list.empty() ? "" : ", ") + std::to_string(s);
    return list;
}

}  // namespace

const std::vector<unsigned>& LineSpeeds() { return speeds; }

std::optional<LineSettings> ParseLine(std::string_view text, const LineSettings& base, std::string* error) {
    // Messages quote at most 40 characters of the input here, however long it is.
    const std::string shown(text.substr(0, 40));
    const std::string usage = "line settings \"" + shown + "\": write SPEED,FRAMING like 9600,7E1";
    const std::size_t comma = text.find(',');
    // Without a comma the count is npos, and the whole text is the speed.
    const std::string_view speedText = text.substr(0, comma);
    LineSettings line = base;
    // The limit keeps the cast to unsigned below from losing anything.
    const auto speed = ParseWholeNumber(speedText, UINT_MAX);
    if (!speed) return Fail(error, usage);
    line.BaudRate = static_cast<unsigned>(*speed);
    bool known = false;
    for (unsigned s : speeds) known = known || s == line.BaudRate;
    if (!known) return Fail(error, "speed " + std::string(speedText) + " is not one of " + SpeedList());
    if (comma == std::string_view::npos) return line;

    const std::string_view framing = text.substr(comma + 1);
    if (framing.size() != 3) return Fail(error, usage);
    if (framing[0] < '5' || framing[0] > '8') return Fail(error, "data bits must be 5 to 8 in \"" + shown + "\"");
    line.DataBits = static_cast<unsigned>(framing[0] - '0');
    switch (framing[1]) {
    case 'N': line.ParityMode = LineSettings::Parity::None; break;
    case 'E': line.ParityMode = LineSettings::Parity::Even; break;
    case 'O': line.ParityMode = LineSettings::Parity::Odd; break;
    case 'M': line.ParityMode = LineSettings::Parity::Mark; break;
    case 'S': line.ParityMode = LineSettings::Parity::Space; break;
    default: return Fail(error, "parity must be N, E, O, M or S in \"" + shown + "\"");
    }
    if (framing[2] != '1' && framing[2] != '2') return Fail(error, "stop bits must be 1 or 2 in \"" + shown + "\"");
    line.StopBits = static_cast<unsigned>(framing[2] - '0');
    return line;
}

// Parity is written as the character its enumerator's value stands for, so those values must stay
// the letters ParseLine reads.
std::string LineText(const LineSettings& line) {
    return std::to_string(line.BaudRate) + ',' + std::to_string(line.DataBits) +
           static_cast<char>(line.ParityMode) + std::to_string(line.StopBits);
}
