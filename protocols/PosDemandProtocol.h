#pragma once

#include "Protocol.h"
#include "SevenEvenOne.h"

// What the point-of-sale demand dialects share: whole reads framed by the
// protocol, 9600 7E1 by default, nothing unasked, and status bytes whose
// bit 7 depends on the line in use.
class PosDemandProtocol : public Protocol {
public:
    Framing InputFraming() const override { return Framing::WholeReads; }
    LineSettings DefaultLine() const override { return SevenEvenOne; }
    void UseLine(const LineSettings& line) override { FLine = line; }
    std::string Due(Scale&, TimePoint) override { return {}; }

protected:
    LineSettings FLine = SevenEvenOne;
};
