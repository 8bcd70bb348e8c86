#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace described {

// The form a request must have, byte for byte, with captures: "PT:{number:tare}
// {spaces}{word:unit}", "\x1Bx1", "{setting:id width=2 pad=zero}RW".
class RequestForm {
public:
    static constexpr std::size_t LongestCapture = 32;
    using Captures = std::map<std::string, std::string>;
    // A setting's value as a request carries it: padded to `width`, or one byte of value + `byteOffset` (>= 0).
    using SettingText = std::function<std::string(const std::string& name, int width, bool zeros, int byteOffset)>;

    static std::optional<RequestForm> Parse(std::string_view text, const std::vector<std::string>& settings,
                                               std::string* error);

    // The captures when the whole of `request` matches.
    std::optional<Captures> Match(std::string_view request, const SettingText& setting) const;
    // Exact bytes, no fields: the request itself.
    const std::string* Exact() const {
        return FPieces.size() == 1 && FPieces[0].kind == Piece::Literal ? &FPieces[0].text : nullptr;
    }
    const std::vector<std::string>& CaptureNames() const { return FNames; }
    // The pattern as written, for a person.
    const std::string& Text() const { return FText; }

private:
    struct Piece {
        enum Kind { Literal, Number, Digits, Word, Spaces, Rest, Setting };
        Kind kind = Literal;
        std::string text;  // the literal, or the capture's or setting's name
        int count = 0;     // digits: exactly this many; 0 for any
        int width = 0;
        bool zeros = false;
        int byteOffset = -1;  // a setting's number as one byte
    };

    std::vector<Piece> FPieces;
    std::vector<std::string> FNames;
    std::string FText;
};

}  // namespace described
