#pragma once

#include "Checksum.h"
#include "Condition.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace described {

// What a template is rendered with: the scale and settings its conditions
// ask, and what the file around it holds.
struct RenderContext {
    ConditionContext condition;
    std::function<std::string(const std::string&)> text;     // a text table's entry for the state
    std::function<std::string(const std::string&)> include;  // a named reply, rendered
    std::function<std::string(Unit)> unitText;
    const std::map<std::string, std::string>* captures = nullptr;
    std::string request;  // the request being answered
    char separator = '.';  // the user's decimal separator
    std::string piecesText = "pcs";  // the unit of a count
};

// The names a template may refer to, checked as it is read.
struct TemplateNames {
    std::vector<std::string> settings, texts, replies;
};

// Bytes with fields over the scale's state: "ST,{shown width=9 pad=zero
// sign=plus}{unit width=3}\r\n". See docs/protocol-files.md for every field.
class Template {
public:
    static constexpr std::size_t LongestOutput = 4096;
    static constexpr int WidestField = 64;

    // Nothing, with `error` saying what and where, for a text that isn't one.
    static std::optional<Template> Parse(std::string_view text, const TemplateNames& names, std::string* error);

    std::string Render(const RenderContext& context) const;
    // Whether it ends in a checksum, with nothing after it.
    bool EndsInChecksum() const { return !FFields.empty() && FFields.back().kind == Field::Check; }

private:
    struct Field {
        enum Kind { Literal, Value, SignOf, UnitText, Text, Setting, Capture, Request, Bits, Check, Mark, Include };
        Kind kind = Literal;
        std::string literal;  // or the name of a text table, setting, capture, mark, reply
        int of = 0;           // which value: shown, gross, net, tare, count
        int width = 0;
        bool zeros = false, left = false, signAtStart = false;
        bool nines = false;    // every digit a 9: an overload's "all nines" in the value's shape
        char sign = 'm';       // m minus, p plus, s space, n none
        char zeroSign = 0;     // what zero's sign is, when set
        char point = '.';      // '.', ',', 'n' none, 'u' the user's
        int decimals = -99;    // -99: the division's
        char letterCase = 0;   // 'u' upper, 'l' lower
        int byteOffset = -1;   // a setting sent as one byte
        std::optional<Condition> blank;
        unsigned base = 0;
        std::vector<std::pair<Condition, unsigned>> bits;
        Checksum check;
        std::string from, to;  // marks
    };

    static std::optional<Field> ParseField(std::string_view inside, const TemplateNames& names, std::string* error);
    static std::string Fit(std::string text, const Field& field);
    static std::string ValueText(const Field& field, const RenderContext& context);

    std::vector<Field> FFields;
};

}  // namespace described
