#pragma once

#include "Protocol.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the balance says about itself, what its display holds and how fast
// SIR streams.
struct SicsSettings {
    std::string serialNumber = "0123456789";  // I4 and @
    std::string type = "SIMBALANZA";          // I2, before capacity and unit
    std::string softwareVersion = "1.0.0";    // I3
    std::string typeDefinition = "1.0.0";     // I3
    // I5: the software material number, 8 digits and an index letter.
    std::string softwareId = "00000000A";
    // I10: the balance's name; a host may set another of up to 20 characters.
    std::string name = "SIMBALANZA";
    // I11: the model designation.
    std::string model = "SIMBALANZA";
    // SIX1: its syntax line has "SIX1 A", its examples leave the A out, and
    // two print the net 9 characters wide.
    bool six1Acknowledged = true;
    std::size_t six1NetWidth = 10;
    // How many characters of a D text the display shows; no manual gives it.
    std::size_t displayWidth = 20;
    // "About 10 values a second".
    std::chrono::milliseconds streamInterval{100};
};

// MT-SICS levels 0 and 1, and I10, I11, SIU, SIX1, SNR, SU. S, Z, T and SR wait for
// a stable reading up to the scale's stability time-out; SIR and SR repeat until one
// of the commands that end them, the others answered in between. Anything
// else gets "ES".
class SicsProtocol : public Protocol {
public:
    explicit SicsProtocol(SicsSettings settings = {});

    Framing InputFraming() const override { return Framing::Lines; }
    // 9600 8N1, the balances' factory setting.
    LineSettings DefaultLine() const override { return {}; }
    std::string Reply(const std::string& request, Scale& scale, TimePoint now) override;
    std::string Due(Scale& scale, TimePoint now) override;
    std::optional<TimePoint> NextDue(const Scale& scale, TimePoint now) const override;
    // A balance switched on says who it is, as its I4 answer.
    std::string PowerUp(const Scale&, TimePoint) override;

    // Runs the key's function unless the K mode keeps it from the keys,
    // with the lines that mode sends the host about it.
    KeyPress KeyPressed(Key key, bool held, Scale& scale, TimePoint now) override;

private:
    enum class Waiting { None, S, Z, T };
    // SR: the first stable value, then watching for a change, then settling.
    enum class Repeat { Off, First, Watching, Settling };

    struct Command {
        const char* name;
        char level;
        bool takesParameters;
        // Ends SIR and SR: the manual's list, of the commands answered here.
        bool endsRepetition;
        std::string (SicsProtocol::*run)(const std::string& parameters, Scale&, TimePoint);
    };
    static const std::vector<Command>& Commands();

    std::string Cancel(const std::string&, Scale&, TimePoint);
    std::string CancelInterface(const std::string&, Scale&, TimePoint);
    std::string ListCommands(const std::string&, Scale&, TimePoint);
    std::string Levels(const std::string&, Scale&, TimePoint);
    std::string TypeAndCapacity(const std::string&, Scale&, TimePoint);
    std::string Version(const std::string&, Scale&, TimePoint);
    std::string SerialNumber(const std::string&, Scale&, TimePoint);
    std::string SoftwareId(const std::string&, Scale&, TimePoint);
    std::string Name(const std::string&, Scale&, TimePoint);
    std::string Model(const std::string&, Scale&, TimePoint);
    std::string StableWeight(const std::string&, Scale&, TimePoint);
    std::string WeightNow(const std::string&, Scale&, TimePoint);
    std::string StreamWeight(const std::string&, Scale&, TimePoint);
    std::string RepeatOnChange(const std::string&, Scale&, TimePoint);
    std::string RepeatStable(const std::string&, Scale&, TimePoint);
    // SR, or SNR when `stableOnly`: the first stable value, then one for each change.
    std::string StartRepetition(const std::string& parameters, bool stableOnly, Scale& scale, TimePoint now);
    std::string ZeroStable(const std::string&, Scale&, TimePoint);
    std::string ZeroNow(const std::string&, Scale&, TimePoint);
    std::string TareStable(const std::string&, Scale&, TimePoint);
    std::string TareNow(const std::string&, Scale&, TimePoint);
    std::string TareValue(const std::string&, Scale&, TimePoint);
    std::string ClearTare(const std::string&, Scale&, TimePoint);
    std::string ShowText(const std::string&, Scale&, TimePoint);
    std::string ShowWeight(const std::string&, Scale&, TimePoint);
    std::string KeyControl(const std::string&, Scale&, TimePoint);
    std::string WeightDetails(const std::string&, Scale&, TimePoint);

    // S, Z or T: at once when stable or beyond its limits, else later.
    std::string WaitFor(Waiting command, Scale& scale, TimePoint now);
    // The reply of S, Z or T once stable.
    std::string Settled(Waiting command, Scale& scale) const;
    // "S <status> <weight> <unit>", or "S +" / "S -" beyond the range.
    std::string WeightLine(char status, const Scale& scale) const;
    // What SR owes at `now`, moving it on.
    std::string Repetition(Scale& scale, TimePoint now);
    bool ChangedEnough(const Scale& scale) const;
    void EndRepetition();

    SicsSettings FSettings;
    Waiting FWaiting = Waiting::None;
    TimePoint FDeadline{};
    bool FStreaming = false;
    TimePoint FNextValue{};
    Repeat FRepeat = Repeat::Off;
    std::optional<Mass> FPreset;
    Mass FLastStable = 0;
    bool FStableOnly = false;  // SNR: no dynamic values
    TimePoint FRepeatDeadline{};
    std::string FLastDetails;  // SIX1's last line, to tell a repeated value
};
