#pragma once

#include "MatchRules.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// `bytes` as the rules compare them: without spaces and tabs when they say so.
std::string Compared(std::string_view bytes, const MatchRules& rules);

// A recorded request as the rules match it: its bytes, some of which may be
// anything (a checksum, a counter).
class RequestPattern {
public:
    // `recorded` as Compared gives it.
    RequestPattern(std::string recorded, const MatchRules& rules);

    enum class Fit {
        None,    // `received` can't begin with this request
        Prefix,  // it may: the rest hasn't come yet
        Whole,   // it does: the first Size() bytes are this request
    };
    // `received` as Compared gives it.
    Fit Against(std::string_view received) const;
    std::size_t Size() const { return FBytes.size(); }

private:
    std::string FBytes;
    std::vector<bool> FAny;
};
