#pragma once

#include "PosDemandProtocol.h"

#include <chrono>
#include <cstddef>
#include <string>

struct Ecr8217Settings {
    // How the status byte's bit 5 reads: the net flag of 8217 hosts, or
    // always set as in the 8213 tables.
    bool bit5IsNet = true;
    // The weight's characters, point included: 6 as every host driver reads
    // it ("001.25"), or 5 as one of the manual's tables shows pounds ("01.25").
    std::size_t weightWidth = 6;
    // A calibration setting: with tare off, T CR and TWWWWW CR tare nothing
    // and get no answer.
    bool tareEnabled = true;
};

// The 8217 ("Toledo") demand dialect: one-letter commands with no
// terminator, replies "\x02...\r". A weight only when it is valid, the
// status byte instead when it is not; E starts an echo of every byte until
// F. T takes CR after it: "T\r" tares what lies on the platter, "TWWWWW\r"
// keys in a tare of five digits.
class Ecr8217Protocol : public PosDemandProtocol {
public:
    explicit Ecr8217Protocol(Ecr8217Settings settings = {}) : FSettings(settings) {}

    std::string Reply(const std::string& request, Scale& scale, TimePoint now) override;
    std::string Due(Scale& scale, TimePoint now) override;
    std::optional<TimePoint> NextDue(const Scale&, TimePoint) const override;

    // A T with nothing after it is taken as a tare this long after it came.
    static constexpr std::chrono::milliseconds BareTarePause{100};

private:
    std::string Command(char command, Scale& scale, TimePoint now);
    // What ends a T: CR, or anything that can't carry it on.
    std::string EndTare(Scale& scale, TimePoint now);
    std::string PushbuttonTare(Scale& scale, TimePoint now);
    std::string KeyedTare(const std::string& digits, Scale& scale, TimePoint now);
    std::string Status(const Scale& scale, TimePoint now, bool zeroRefused = false) const;
    std::string WeightOrStatus(const Scale& scale, TimePoint now, bool finer) const;

    Ecr8217Settings FSettings;
    bool FEcho = false;
    // A T read, its digits so far, and when it came.
    bool FTarePending = false;
    std::string FTareDigits;
    TimePoint FTareSince{};
    // A confidence test's result, until the host has read it.
    bool FConfidenceUnread = false;
};
