#pragma once

#include "Protocol.h"

#include <chrono>
#include <string>
#include <vector>

struct SmaSettings {
    // R repeats this often; no source gives the rate.
    std::chrono::milliseconds repeatInterval{200};
    // What A and B tell about the scale: the level and revision, then the
    // lines B hands out one by one, the last being "END:".
    std::string about = "SMA:2/1.0";
    std::vector<std::string> aboutLines = {"MFG:SIMBALANZA", "MOD:SIMBALANZA", "REV:1.0.0", "END:"};
};

// SMA SCP-0499 level 1 and the common level-2 commands: W, H, Z, T,
// T<value>, M, C, R, U, U<unit>, D, A, B and ESC. Each command is "\n" + letter +
// "\r", each reply "\n" ... "\r"; the 20-byte standard response carries the
// status letters. ESC alone, with no CR, aborts.
class SmaProtocol : public Protocol {
public:
    explicit SmaProtocol(SmaSettings settings = {}) : FSettings(std::move(settings)) {}

    Framing InputFraming() const override { return Framing::WholeReads; }
    LineSettings DefaultLine() const override { return {}; }
    std::string Reply(const std::string& request, Scale& scale, TimePoint now) override;
    std::string Due(Scale& scale, TimePoint now) override;
    std::optional<TimePoint> NextDue(const Scale&, TimePoint) const override;

    // A command's text is held up to this long; a longer one is unknown.
    static constexpr std::size_t LongestCommand = 16;

private:
    enum class Shows { Gross, Tare };

    std::string Command(const std::string& command, Scale& scale, TimePoint now);
    std::string Standard(const Scale& scale, TimePoint now, bool finer = false, Shows shows = Shows::Gross);

    SmaSettings FSettings;
    std::string FCommand;
    bool FTooLong = false;
    bool FRepeating = false;
    TimePoint FNextRepeat{};
    std::size_t FAboutLine = 0;
    bool FTareError = false;
    bool FZeroError = false;
};
