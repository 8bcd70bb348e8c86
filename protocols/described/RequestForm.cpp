/*
 * Parses the text of a request pattern into pieces and matches requests against them. Parse splits
 * the text into literals, captures and settings and reports the first mistake it meets; Match then
 * walks those pieces from left to right over one request, moving a single position forward. Match
 * never goes back to try a shorter capture, so the order of the pieces decides what each one
 * receives.
 */
#include "RequestForm.h"

#include "ByteEscapes.h"

#include <algorithm>

namespace described {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::optional<RequestForm> RequestForm::Parse(std::string_view text, const std::vector<std::string>& settings,
                                                    std::string* error) {
    RequestForm pattern;
    // Kept with its escapes decoded, or as written if decoding fails; the loop below does its own
    // decoding piece by piece.
    pattern.FText = DecodeEscapes(text).value_or(std::string(text));
    const auto fail = [error](std::string message) {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    std::string literal;
    // Closes the literal gathered so far. Neighbouring plain and escaped bytes thus form one
    // piece, which {rest} depends on when it looks for a single literal at the end.
    const auto flush = [&] {
        if (!literal.empty()) pattern.FPieces.push_back({Piece::Literal, std::move(literal)});
        literal.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // "\\x02" takes 4 characters, other escapes 2. substr cuts short at the end of the
            // text, so an unfinished escape reaches DecodeEscapes as it is. The decoded bytes skip
            // the test for "{" below, which lets an escape put a literal brace into the pattern.
            const std::size_t length = i + 1 < text.size() && text[i + 1] == 'x' ? 4 : 2;
            std::string why;
            const auto bytes = DecodeEscapes(text.substr(i, length), &why);
            if (!bytes) return fail(why + " at character " + std::to_string(i + 1));
            literal += *bytes;
            i += length - 1;
            continue;
        }
        if (text[i] != '{') {
            literal += text[i];
            continue;
        }
        const std::size_t close = text.find('}', i);
        if (close == std::string_view::npos) return fail("a { at character " + std::to_string(i + 1) + " is never closed");
        std::string_view inside = text.substr(i + 1, close - i - 1);
        i = close;
        Piece piece;
        // Options after the first word.
        std::vector<std::string_view> options;
        // Splits options off from the right: "digits:code count=4" leaves "digits:code" and the
        // option "count=4". Repeated spaces give no empty options. If an option is repeated, the
        // leftmost is applied last and stays.
        for (std::size_t space; (space = inside.rfind(' ')) != std::string_view::npos;) {
            if (space + 1 < inside.size()) options.push_back(inside.substr(space + 1));
            inside = inside.substr(0, space);
        }
        const std::size_t colon = inside.find(':');
        const std::string_view kind = inside.substr(0, colon);
        const std::string name = colon == std::string_view::npos ? std::string() : std::string(inside.substr(colon + 1));
        if (kind == "number") piece.kind = Piece::Number;
        else if (kind == "digits") piece.kind = Piece::Digits;
        else if (kind == "word") piece.kind = Piece::Word;
        else if (kind == "spaces") piece.kind = Piece::Spaces;
        else if (kind == "rest") piece.kind = Piece::Rest;
        else if (kind == "setting") piece.kind = Piece::Setting;
        else return fail("{" + std::string(inside) + "} is no capture; the captures are {number:NAME}, {digits:NAME}, {word:NAME}, {rest:NAME}, {spaces} and {setting:NAME}");
        if (piece.kind != Piece::Spaces && name.empty()) return fail("{" + std::string(kind) + "} needs a name: {" + std::string(kind) + ":NAME}");
        if (piece.kind == Piece::Setting && std::find(settings.begin(), settings.end(), name) == settings.end())
            return fail("no setting " + name);
        for (const std::string_view option : options) {
            const std::size_t equals = option.find('=');
            const std::string_view key = option.substr(0, equals);
            const std::string value(equals == std::string_view::npos ? std::string_view() : option.substr(equals + 1));
            // Only one or two digits count as a number, so stoi can't overflow; otherwise n is -1,
            // which the range tests below refuse. Hence "count=0" is an error but "width=0" is
            // allowed.
            const int n = value.empty() || value.size() > 2 || !std::all_of(value.begin(), value.end(), Digit) ? -1 : std::stoi(value);
            if (key == "count" && piece.kind == Piece::Digits && n > 0 && n <= static_cast<int>(LongestCapture)) piece.count = n;
            else if (key == "width" && piece.kind == Piece::Setting && n >= 0) piece.width = n;
            else if (key == "pad" && piece.kind == Piece::Setting && (value == "zero" || value == "space")) piece.zeros = value == "zero";
            else if (key == "byte" && piece.kind == Piece::Setting && !value.empty() && value.size() <= 3 &&
                     std::all_of(value.begin(), value.end(), Digit) && std::stoi(value) <= 255)
                piece.byteOffset = std::stoi(value);
            else return fail(std::string(option) + " is not an option of {" + std::string(kind) + "}");
        }
        // Capture names must be unique, as they are keys in the result. {spaces} stores nothing
        // and a setting only compares, so the same setting may appear twice.
        if (piece.kind != Piece::Spaces && piece.kind != Piece::Setting) {
            if (std::find(pattern.FNames.begin(), pattern.FNames.end(), name) != pattern.FNames.end())
                return fail("the capture " + name + " is named twice");
            pattern.FNames.push_back(name);
        }
        piece.text = name;
        flush();
        pattern.FPieces.push_back(std::move(piece));
    }
    flush();
    if (pattern.FPieces.empty()) return fail("an empty pattern matches nothing");
    return pattern;
}

// The pieces must cover the whole request. Each takes as much as it can: "{digits:a}5" doesn't
// match "125", because the digits take the 5 as well, while "{digits:a count=2}5" does.
std::optional<RequestForm::Captures> RequestForm::Match(std::string_view request, const SettingText& setting) const {
    Captures captures;
    std::size_t at = 0;
    // Stores the bytes from `from` up to the current position, so `at` must be advanced first. A
    // capture longer than LongestCapture fails the match and isn't cut.
    const auto take = [&](const Piece& piece, std::size_t from) {
        if (at - from > LongestCapture) return false;
        captures[piece.text] = std::string(request.substr(from, at - from));
        return true;
    };
    for (std::size_t index = 0; index < FPieces.size(); ++index) {
        const Piece& piece = FPieces[index];
        const std::size_t from = at;
        switch (piece.kind) {
        case Piece::Literal:
        case Piece::Setting: {
            // A setting's text is asked for at each match, formatted by the piece's options, so it
            // isn't fixed when the pattern is parsed.
            const std::string expected = piece.kind == Piece::Literal ? piece.text : setting(piece.text, piece.width, piece.zeros, piece.byteOffset);
            if (request.substr(at, expected.size()) != expected) return std::nullopt;
            at += expected.size();
            break;
        }
        case Piece::Number: {
            if (at < request.size() && (request[at] == '+' || request[at] == '-')) ++at;
            const std::size_t digits = at;
            while (at < request.size() && Digit(request[at])) ++at;
            if (at < request.size() && (request[at] == '.' || request[at] == ',')) {
                ++at;
                while (at < request.size() && Digit(request[at])) ++at;
            }
            // Refuses a number without digits, such as "+" or "."; ".5" and "5." pass. The capture
            // starts before the sign and keeps the separator, so "-1,5" is stored as written.
            if (at == digits || (at == digits + 1 && !Digit(request[digits]))) return std::nullopt;
            if (!take(piece, from)) return std::nullopt;
            break;
        }
        case Piece::Digits:
            while (at < request.size() && Digit(request[at]) && (piece.count == 0 || at - from < static_cast<std::size_t>(piece.count))) ++at;
            // With a count the length must be exact; further digits are left for the next piece.
            // With count 0 any run of at least one digit will do.
            if (at == from || (piece.count && at - from != static_cast<std::size_t>(piece.count)) || !take(piece, from))
                return std::nullopt;
            break;
        case Piece::Word:
            while (at < request.size() && Letter(request[at])) ++at;
            if (at == from || !take(piece, from)) return std::nullopt;
            break;
        case Piece::Spaces:
            while (at < request.size() && request[at] == ' ') ++at;
            break;
        case Piece::Rest: {
            // All but a literal that ends the pattern.
            const bool tail = index + 2 == FPieces.size() && FPieces[index + 1].kind == Piece::Literal;
            const std::size_t keep = tail ? FPieces[index + 1].text.size() : 0;
            // Keeps the subtraction below from moving behind the current position. For
            // "D{rest:t}!" and "Dhi!", at is 1 and keep is 1, so the capture is "hi" and the
            // literal then checks the "!". An empty rest is allowed.
            if (request.size() < at + keep) return std::nullopt;
            at = request.size() - keep;
            if (!take(piece, from)) return std::nullopt;
            break;
        }
        }
    }
    // Bytes left over after the last piece mean no match.
    if (at != request.size()) return std::nullopt;
    return captures;
}

}  // namespace described
