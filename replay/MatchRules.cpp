/*
 * Parses the text of a matching option into MatchRules, one comma-separated rule at a time. Any
 * rule that doesn't read rejects the whole text and is quoted in the error, so a caller never gets
 * half a set.
 */
#include "MatchRules.h"

#include "WholeNumber.h"

namespace {

// A whole number from 1 to 4096: beyond that no request goes.
std::optional<std::size_t> Count(std::string_view text) {
    const auto value = ParseWholeNumber(text, 4096);
    if (!value || *value < 1) return std::nullopt;
    return static_cast<std::size_t>(*value);
}

}  // namespace

std::optional<MatchRules> ParseMatchRules(std::string_view text, std::string& error) {
    MatchRules rules;
    // "exact" stands alone: in a list such as "exact,whitespace" it is refused.
    if (text == "exact") return rules;
    const auto refuse = [&error](std::string_view rule) {
        error = "\"" + std::string(rule) +
                "\" is none of exact, whitespace, checksum[=N], counter=AT[:LENGTH] (N, AT and LENGTH from 1 to "
                "4096)";
        return std::nullopt;
    };
    if (text.empty()) return refuse(text);
    // Running up to and including size() lets a trailing comma produce an empty last rule, so
    // "whitespace," is refused.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string_view rule = text.substr(at, comma - at);
        at = comma + 1;
        const std::size_t equals = rule.find('=');
        const std::string_view name = rule.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : rule.substr(equals + 1);
        if (rule == "whitespace") {
            rules.whitespace = true;
        } else if (name == "checksum") {
            const auto count = equals == std::string_view::npos ? std::optional<std::size_t>(1) : Count(value);
            if (!count) return refuse(rule);
            // A repeated checksum replaces the one before, whereas counters add up.
            rules.checksum = *count;
        } else if (name == "counter" && equals != std::string_view::npos) {
            const std::size_t colon = value.find(':');
            const auto from = Count(value.substr(0, colon));
            const auto length = colon == std::string_view::npos ? std::optional<std::size_t>(1) : Count(value.substr(colon + 1));
            if (!from || !length) return refuse(rule);
            // Places are given from 1 and kept from 0: "counter=5:2" becomes from 4, length 2, the
            // fifth and sixth bytes.
            rules.counters.push_back({*from - 1, *length});
        } else {
            return refuse(rule);
        }
    }
    return rules;
}
