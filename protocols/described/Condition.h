#pragma once

#include "Scale.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace described {

// What a condition is asked about: the scale at a moment, the request being
// answered and the protocol's settings as they stand.
struct ConditionContext {
    const Scale& scale;
    Scale::TimePoint now;
    bool refused = false;  // the request's action was refused
    std::function<const std::string&(const std::string&)> setting;  // by its short name
};

// A state of the scale a file names: "overload", "motion & !net",
// "profile=as | unit:lb". `&` binds before `|`; `!` denies one word;
// "else" or nothing always holds.
class Condition {
public:
    // Nothing, with `error` naming the word, for a condition no scale can be in.
    // `settings` are the short names the file declares.
    static std::optional<Condition> Parse(std::string_view text, const std::vector<std::string>& settings,
                                          std::string* error);

    bool Holds(const ConditionContext& context) const;
    bool Always() const { return FAny.empty(); }

    // The words a condition may use, for messages.
    static std::string Words();

private:
    struct Word {
        int state = 0;
        bool denied = false;
        std::string name, value;  // for a setting's value or a unit
    };
    bool Holds(const Word& word, const ConditionContext& context) const;

    std::vector<std::vector<Word>> FAny;  // any of these, each all of its words
};

}  // namespace described
