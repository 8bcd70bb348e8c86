#include "ControllingTerminals.h"

#include "SmallFile.h"

#include <charconv>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Majors of the Unix 98 pseudo-terminal slaves.
constexpr unsigned kFirstPtsMajor = 136;
constexpr unsigned kLastPtsMajor = 143;

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Skips `count` space-separated fields; false when the line ends first.
bool SkipFields(std::string_view& rest, int count) {
    for (int k = 0; k < count; ++k) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const std::size_t end = rest.find(' ');
        if (rest.empty() || end == std::string_view::npos) return false;
        rest.remove_prefix(end);
    }
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return true;
}

}  // namespace

std::optional<unsigned> ControllingPtsNumber(std::string_view statLine) {
    // The command name in parentheses may hold spaces and parentheses of its
    // own; the fields after it start behind the last ')'.
    const std::size_t close = statLine.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = statLine.substr(close + 1);
    // state, ppid, pgrp, session, then tty_nr.
    if (!SkipFields(rest, 4)) return std::nullopt;
    long long ttyNr = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), ttyNr);
    if (error != std::errc() || (end != rest.data() + rest.size() && *end != ' ' && *end != '\n'))
        return std::nullopt;
    if (ttyNr <= 0) return std::nullopt;
    // The kernel's encoding of a device number in tty_nr.
    const auto device = static_cast<unsigned long long>(ttyNr);
    const auto major = static_cast<unsigned>((device >> 8) & 0xfff);
    const auto minor = static_cast<unsigned>((device & 0xff) | ((device >> 12) & 0xfff00));
    if (major < kFirstPtsMajor || major > kLastPtsMajor) return std::nullopt;
    return minor + (major - kFirstPtsMajor) * 256;
}

std::set<unsigned> ControllingPseudoTerminals(const std::string& procRoot) {
    std::set<unsigned> controlling;
    std::error_code ec;
    fs::directory_iterator entry(procRoot, ec), end;
    for (; !ec && entry != end; entry.increment(ec)) {
        const std::string pid = entry->path().filename().string();
        if (!AllDigits(pid)) continue;
        // A process may end while we look, even between the open and the read
        // (ESRCH); it then controls nothing.
        const auto line = ReadSmallFile((entry->path() / "stat").string());
        if (!line) continue;
        if (const auto number = ControllingPtsNumber(*line)) controlling.insert(*number);
    }
    return controlling;
}
