#pragma once

#include "Protocol.h"
#include "SevenEvenOne.h"

#include <chrono>
#include <string>

// The frame's variants and rate.
struct ToledoSettings {
    bool checksum = true;
    // The tare field; without it, the short frame.
    bool tare = true;
    // Weight digits padded with spaces instead of zeros.
    bool spacePadding = false;
    // A frame at each display update; terminals give about 7 a second, no
    // source gives the rate for all.
    std::chrono::milliseconds frameInterval{100};
};

// Toledo continuous output: a frame of status words A, B, C, the weight
// and the tare, sent without any request. The input commands P (print), T
// (tare), Z (zero) and C (clear), each ended by CR or LF, are obeyed;
// every other byte is ignored and nothing is ever answered.
class ToledoProtocol : public Protocol {
public:
    explicit ToledoProtocol(ToledoSettings settings = {}) : FSettings(settings) {}

    Framing InputFraming() const override { return Framing::WholeReads; }
    LineSettings DefaultLine() const override { return SevenEvenOne; }
    std::string Reply(const std::string& request, Scale& scale, TimePoint now) override;
    std::string Due(Scale& scale, TimePoint now) override;
    std::optional<TimePoint> NextDue(const Scale&, TimePoint) const override { return FNextFrame; }
    bool ChecksumLast() const override { return FSettings.checksum; }
    // The print key asks for a print, as P does.
    KeyPress KeyPressed(Key key, bool held, Scale& scale, TimePoint now) override;

    // The frame for the scale at `now`; a print request shows in it.
    std::string Frame(const Scale& scale, TimePoint now, bool print = false) const;

    static constexpr std::size_t LongestCommand = 16;

private:
    void Command(const std::string& command, Scale& scale, TimePoint now);

    ToledoSettings FSettings;
    std::string FCommand;
    bool FPrint = false;
    TimePoint FNextFrame{};
};
