#pragma once

#include "Protocol.h"

// The window's own rule: any delivery holding "$" gets the load as
// "012.345" + CR; every other field of the scale is ignored.
class DollarProtocol : public Protocol {
public:
    Framing InputFraming() const override { return Framing::WholeReads; }
    LineSettings DefaultLine() const override { return {}; }
    std::string Reply(const std::string& request, Scale& scale, TimePoint now) override;
    std::string Due(Scale&, TimePoint) override { return {}; }
};
