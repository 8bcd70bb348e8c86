#pragma once

#include "Protocol.h"

#include <chrono>
#include <string>

// What the balance says about itself (I2, I3, I4) and how fast SIR streams.
struct SicsSettings {
    std::string serialNumber = "0123456789";
    std::string type = "SIMBALANZA";
    std::string softwareVersion = "1.0.0";
    std::string typeDefinition = "1.0.0";
    // "About 10 values a second".
    std::chrono::milliseconds streamInterval{100};
};

// MT-SICS level 0 and the level-1 tare commands. S, Z and T wait for a
// stable reading up to the scale's stability time-out; SIR streams until the
// next command. Anything else gets "ES".
class SicsProtocol : public Protocol {
public:
    explicit SicsProtocol(SicsSettings settings = {}) : FSettings(std::move(settings)) {}

    Framing InputFraming() const override { return Framing::Lines; }
    // 9600 8N1, the balances' factory setting.
    LineSettings DefaultLine() const override { return {}; }
    std::string Reply(const std::string& request, Scale& scale, TimePoint now) override;
    std::string Due(Scale& scale, TimePoint now) override;
    std::optional<TimePoint> NextDue(const Scale& scale, TimePoint now) const override;
    // A balance switched on says who it is, as its I4 answer.
    std::string PowerUp(const Scale&, TimePoint) override { return Identification(); }

private:
    enum class Waiting { None, S, Z, T };

    // The reply of S, Z or T once stable.
    std::string Settled(Waiting command, Scale& scale) const;
    std::string Immediate(Scale& scale, TimePoint now) const;
    std::string Identification() const;

    SicsSettings FSettings;
    Waiting FWaiting = Waiting::None;
    TimePoint FDeadline{};
    bool FStreaming = false;
    TimePoint FNextValue{};
};
