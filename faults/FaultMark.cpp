/*
 * Turns one string's record into the log's phrase: a withheld string gets that alone, otherwise
 * delay, damage and cut are joined with "; ", and an untouched string gives empty text.
 */
#include "FaultMark.h"

#include <cstdio>

std::string FaultMark::Text() const {
    if (Withheld()) return "withheld (" + withheldBy + ")";
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (delay.count() > 0) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "delayed %.1f ms", static_cast<double>(delay.count()) / 1e6);
        add(ms);
    }
    if (!damage.empty()) add(damage);
    if (cutAfter) add("cut after " + std::to_string(*cutAfter) + " of " + std::to_string(length) + " bytes");
    return text;
}
