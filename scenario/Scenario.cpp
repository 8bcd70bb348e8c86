/*
 * Reads a scenario of timed commands and proves, before any of it runs, that its changes can be
 * applied in order. LoadScenario fetches the file within a size limit and hands the text to
 * ReadScenario, which takes it line by line: time, then command. Each change is applied to
 * `start`, a copy of the caller's state, so a later step is judged by what the earlier ones left
 * behind. The first bad line ends the reading with its number in the error.
 */
#include "Scenario.h"

#include "Commands.h"
#include "Thousandths.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <sstream>

namespace {

// Far beyond any test, and small enough to hold in milliseconds.
constexpr long long LongestScenario = 1'000'000'000;  // ms
constexpr std::size_t LargestFile = 1 << 20;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// "12", "1.5", "0.250": seconds with at most three decimals, as milliseconds.
std::optional<long long> ParseSeconds(const std::string& text) { return ParseThousandths(text, LongestScenario); }

// The whole of `file` when it is a file of at most LargestFile bytes; the
// size is known before anything is read, where the system tells it, and
// never more than that is read (a device, a pipe).
bool ReadSmallFile(const std::string& file, std::string& content, std::string& error) {
    // Taken so that the file system calls report failure here instead of throwing; a missing file
    // passes these tests and is refused when it is opened.
    std::error_code ignored;
    const auto status = std::filesystem::status(file, ignored);
    if (std::filesystem::is_directory(status)) {
        error = file + ": a directory, not a file of timed commands";
        return false;
    }
    const std::string tooLarge = file + ": larger than 1 MiB";
    // When the size can't be had, file_size returns the largest possible number and sets
    // `ignored`; without the last test such a file would be called too large.
    if (std::filesystem::is_regular_file(status) && std::filesystem::file_size(file, ignored) > LargestFile &&
        !ignored) {
        error = tooLarge;
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "can't read " + file;
        return false;
    }
    // One byte more than allowed, so that a file of exactly the limit can be told from a longer
    // one. A shorter file ends the read early, and gcount gives what really arrived.
    content.resize(LargestFile + 1);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (content.size() > LargestFile) {
        error = tooLarge;
        return false;
    }
    return true;
}

}  // namespace

std::optional<Scenario> LoadScenario(const std::string& file, RuntimeState start, std::string& error) {
    std::string whole;
    if (!ReadSmallFile(file, whole, error)) return std::nullopt;
    return ReadScenario(file, whole, std::move(start), error);
}

std::optional<Scenario> ReadScenario(const std::string& file, const std::string& content, RuntimeState start,
                                     std::string& error) {
    // Checked here as well, for content that did not come through LoadScenario.
    if (content.size() > LargestFile) {
        error = file + ": larger than 1 MiB";
        return std::nullopt;
    }
    // An editor's byte-order mark is no part of the first step.
    const std::size_t skipped = content.rfind(ByteOrderMark, 0) == 0 ? ByteOrderMark.size() : 0;
    Scenario scenario{file, {}};
    std::istringstream lines(content.substr(skipped));
    std::string text;
    bool quit = false;
    auto fail = [&](int number, const std::string& why) {
        error = file + ":" + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    for (int number = 1; std::getline(lines, text); ++number) {
        // getline leaves the carriage return of a Windows line ending, which would otherwise
        // become part of the command.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const std::size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[first] == '#') continue;
        const std::size_t end = text.find_first_of(" \t", first);
        const std::string time = text.substr(first, end - first);
        const auto ms = ParseSeconds(time);
        if (!ms) return fail(number, "\"" + time.substr(0, 40) + "\" is no time in seconds like 1.5");
        // Equal times are allowed: two steps at 1.5 both stand at 1500 ms and keep the order of
        // their lines.
        if (!scenario.steps.empty() && *ms < scenario.steps.back().at.count())
            return fail(number, "the time goes back; the steps must be in order");
        // Reached only by a line that holds a step, so blank lines and comments may still follow
        // quit.
        if (quit) return fail(number, "nothing runs after quit");
        const std::string commandText = end == std::string::npos ? "" : text.substr(end);
        std::string why;
        const auto command = ParseCommand(commandText, start, why);
        if (!command) return fail(number, why);
        if (command->kind == Command::Kind::Status) return fail(number, "status has no place in a scenario");
        if (command->kind == Command::Kind::Quit) quit = true;
        if (command->kind == Command::Kind::Fault) scenario.faults = true;
        // Only changes alter the copied state; other kinds are recorded without being played. Time
        // counts from the clock's zero point, so a step at 1.5 is applied at 1500 ms, and the
        // settling of the load follows the scenario's own times.
        if (command->kind == Command::Kind::Change) {
            const Outcome applied = start.Apply(command->change, Scale::TimePoint{} + *ms * std::chrono::milliseconds(1));
            if (!applied.ok) return fail(number, applied.error);
        }
        scenario.steps.push_back({std::chrono::milliseconds(*ms), number, commandText, command->kind});
    }
    return scenario;
}
