#pragma once

#include "PosDemandProtocol.h"

// How the 8217 status byte's bit 5 reads: the net flag of 8217 hosts, or
// always set as in the 8213 tables.
struct Ecr8217Settings {
    bool bit5IsNet = true;
};

// The 8217 ("Toledo") demand dialect: one-letter commands with no
// terminator, replies "\x02...\r". A weight only when it is valid, the
// status byte instead when it is not; E starts an echo of every byte until F.
class Ecr8217Protocol : public PosDemandProtocol {
public:
    explicit Ecr8217Protocol(Ecr8217Settings settings = {}) : FSettings(settings) {}

    std::string Reply(const std::string& request, Scale& scale, TimePoint now) override;

private:
    std::string Command(char command, Scale& scale, TimePoint now);
    std::string Status(const Scale& scale, TimePoint now, bool zeroRefused = false) const;
    std::string WeightOrStatus(const Scale& scale, TimePoint now, bool finer) const;

    Ecr8217Settings FSettings;
    bool FEcho = false;
};
