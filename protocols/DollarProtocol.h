#pragma once

#include "Protocol.h"

// The window's own rule: any delivery holding "$" gets the load as
// "012.345" + CR; every other field of the scale is ignored.
class DollarProtocol : public Protocol {
public:
    explicit DollarProtocol(char separator = '.') : FSeparator(separator) {}

    // The load in whole grams as the reply shows it, without the CR: at
    // least three digits of kilograms, the separator, three of grams.
    static std::string LoadText(Mass load, char separator);

    Framing InputFraming() const override { return Framing::WholeReads; }
    LineSettings DefaultLine() const override { return {}; }
    void UseSeparator(char separator) override { FSeparator = separator; }
    std::string Reply(const std::string& request, Scale& scale, TimePoint now) override;
    std::string Due(Scale&, TimePoint) override { return {}; }

private:
    char FSeparator;
};
