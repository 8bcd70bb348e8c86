#include "Template.h"

#include "ByteEscapes.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace described {

namespace {

enum Value { Shown, Gross, Net, Tare, Count };

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ') ++end;
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// "0x40", "64".
std::optional<unsigned> Number(std::string_view text) {
    if (text.empty() || text.size() > 8) return std::nullopt;
    const std::string s(text);
    char* end = nullptr;
    const unsigned long value = std::strtoul(s.c_str(), &end, s.rfind("0x", 0) == 0 ? 16 : 10);
    if (end != s.c_str() + s.size() || s.front() == '-' || s.front() == '+') return std::nullopt;
    return static_cast<unsigned>(value);
}

bool Known(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

Reading ValueOf(int of, const Scale& scale) {
    switch (of) {
    case Gross: return scale.GrossReading();
    case Net: return scale.ReadingOf(scale.Net());
    case Tare: return scale.TareActive() ? scale.TareReading() : Reading{0, scale.Shown().decimals};
    case Count: return scale.Pieces();
    default: return scale.Shown();
    }
}

// The same value at `decimals`, rounded half away from zero.
Reading AtDecimals(Reading r, int decimals) {
    while (r.decimals < decimals && std::llabs(r.counts) < 100'000'000'000'000'000LL) {
        r.counts *= 10;
        ++r.decimals;
    }
    while (r.decimals > decimals) {
        const long long rest = r.counts % 10;
        r.counts = r.counts / 10 + (rest >= 5 ? 1 : rest <= -5 ? -1 : 0);
        --r.decimals;
    }
    return r;
}

}  // namespace

std::optional<Template::Field> Template::ParseField(std::string_view inside, const TemplateNames& names,
                                                    std::string* error) {
    const auto words = Words(inside);
    const auto fail = [error](std::string message) {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    if (words.empty()) return fail("an empty field {}");
    Field f;
    const std::string_view head = words[0];
    const auto named = [&](std::string_view prefix) { return head.rfind(prefix, 0) == 0 ? head.substr(prefix.size()) : std::string_view(); };
    if (head == "shown" || head == "weight") f.kind = Field::Value, f.of = Shown;
    else if (head == "gross") f.kind = Field::Value, f.of = Gross;
    else if (head == "net") f.kind = Field::Value, f.of = Net;
    else if (head == "tare") f.kind = Field::Value, f.of = Tare;
    else if (head == "count") f.kind = Field::Value, f.of = Count;
    else if (head == "sign") f.kind = Field::SignOf, f.sign = 'p';
    else if (head == "unit") f.kind = Field::UnitText;
    else if (head == "request") f.kind = Field::Request;
    else if (head == "bits") f.kind = Field::Bits;
    else if (head == "checksum") f.kind = Field::Check;
    else if (!named("text:").empty()) f.kind = Field::Text, f.literal = std::string(named("text:"));
    else if (!named("setting:").empty()) f.kind = Field::Setting, f.literal = std::string(named("setting:"));
    else if (!named("capture:").empty()) f.kind = Field::Capture, f.literal = std::string(named("capture:"));
    else if (!named("mark:").empty()) f.kind = Field::Mark, f.literal = std::string(named("mark:"));
    else if (!named("reply:").empty()) f.kind = Field::Include, f.literal = std::string(named("reply:"));
    else
        return fail("{" + std::string(head) +
                    "} is no field; the fields are shown, gross, net, tare, count, sign, unit, request, bits, checksum, "
                    "text:NAME, setting:NAME, capture:NAME, mark:NAME, reply:NAME");
    if (f.kind == Field::Text && !Known(names.texts, f.literal)) return fail("no text table " + f.literal);
    if (f.kind == Field::Setting && !Known(names.settings, f.literal)) return fail("no setting " + f.literal);
    if (f.kind == Field::Include && !Known(names.replies, f.literal)) return fail("no reply " + f.literal);

    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (f.kind == Field::Bits) {
            const std::size_t colon = word.rfind(':');
            if (colon == std::string_view::npos) {
                const auto base = Number(word);
                if (!base || *base > 0xFF) return fail("bits: " + std::string(word) + " is no byte");
                f.base = *base;
                continue;
            }
            const auto mask = Number(word.substr(colon + 1));
            if (!mask || *mask > 0xFF) return fail("bits: " + std::string(word) + " needs CONDITION:BYTE");
            std::string why;
            auto condition = Condition::Parse(word.substr(0, colon), names.settings, &why);
            if (!condition) return fail("bits: " + why);
            f.bits.emplace_back(std::move(*condition), *mask);
            continue;
        }
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos) return fail("\"" + std::string(word) + "\" is not OPTION=VALUE");
        const std::string_view key = word.substr(0, equals), value = word.substr(equals + 1);
        const auto bad = [&] { return fail(std::string(key) + "=" + std::string(value) + " is not an option of {" + std::string(head) + "}"); };
        if (key == "width") {
            const auto n = Number(value);
            if (!n || *n > static_cast<unsigned>(WidestField)) return fail("width takes 0 to " + std::to_string(WidestField));
            f.width = static_cast<int>(*n);
        } else if (key == "pad") {
            if (value != "zero" && value != "space") return fail("pad takes zero or space");
            f.zeros = value == "zero";
        } else if (key == "align") {
            if (value != "left" && value != "right") return fail("align takes left or right");
            f.left = value == "left";
        } else if (key == "blank") {
            std::string why;
            f.blank = Condition::Parse(value, names.settings, &why);
            if (!f.blank) return fail("blank: " + why);
        } else if (key == "case" && (f.kind == Field::UnitText || f.kind == Field::Text || f.kind == Field::Setting)) {
            if (value != "upper" && value != "lower") return fail("case takes upper or lower");
            f.letterCase = value[0];
        } else if (key == "of" && f.kind == Field::SignOf) {
            if (value == "shown") f.of = Shown;
            else if (value == "gross") f.of = Gross;
            else if (value == "net") f.of = Net;
            else if (value == "tare") f.of = Tare;
            else if (value == "count") f.of = Count;
            else return fail("of takes shown, gross, net, tare or count");
        } else if (key == "of" && f.kind == Field::UnitText) {
            // The unit of a count rather than of the weight shown.
            if (value != "shown" && value != "count") return fail("of takes shown or count");
            f.of = value == "count" ? Count : Shown;
        } else if (key == "sign" && (f.kind == Field::Value || f.kind == Field::SignOf)) {
            if (value == "minus") f.sign = 'm';
            else if (value == "plus") f.sign = 'p';
            else if (value == "space") f.sign = 's';
            else if (value == "none") f.sign = 'n';
            else return fail("sign takes minus, plus, space or none");
        } else if (key == "zero-sign" && (f.kind == Field::Value || f.kind == Field::SignOf)) {
            if (value == "plus") f.zeroSign = '+';
            else if (value == "space") f.zeroSign = ' ';
            else if (value == "none") f.zeroSign = 'n';
            else return fail("zero-sign takes plus, space or none");
        } else if (key == "sign-at" && f.kind == Field::Value) {
            if (value != "start" && value != "digits") return fail("sign-at takes start or digits");
            f.signAtStart = value == "start";
        } else if (key == "point" && f.kind == Field::Value) {
            if (value == "dot") f.point = '.';
            else if (value == "comma") f.point = ',';
            else if (value == "none") f.point = 'n';
            else if (value == "user") f.point = 'u';
            else return fail("point takes dot, comma, none or user");
        } else if (key == "digits" && f.kind == Field::Value) {
            if (value != "9") return fail("digits takes 9");
            f.nines = true;
        } else if (key == "decimals" && f.kind == Field::Value) {
            const auto n = Number(value);
            if (!n || *n > 6) return fail("decimals takes 0 to 6");
            f.decimals = static_cast<int>(*n);
        } else if (key == "byte" && f.kind == Field::Setting) {
            const auto n = Number(value);
            if (!n || *n > 0xFF) return fail("byte takes an offset of 0 to 255");
            f.byteOffset = static_cast<int>(*n);
        } else if (f.kind == Field::Check && (key == "kind" || key == "encoding" || key == "from" || key == "to")) {
            if (key == "kind") {
                const auto kind = Checksum::KindNamed(value);
                if (!kind) return fail(std::string("kind takes ") + Checksum::Kinds);
                f.check.kind = *kind;
            } else if (key == "encoding") {
                const auto encoding = Checksum::EncodingNamed(value);
                if (!encoding) return fail(std::string("encoding takes ") + Checksum::Encodings);
                f.check.encoding = *encoding;
            } else {
                (key == "from" ? f.from : f.to) = std::string(value);
            }
        } else {
            return bad();
        }
    }
    return f;
}

std::optional<Template> Template::Parse(std::string_view text, const TemplateNames& names, std::string* error) {
    Template t;
    std::string literal;
    std::vector<std::string> marks;
    const auto flush = [&] {
        if (literal.empty()) return;
        Field f;
        f.literal = std::move(literal);
        t.FFields.push_back(std::move(f));
        literal.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            // One escape at a time; \{ and \} are braces themselves.
            const std::size_t length = i + 1 < text.size() && text[i + 1] == 'x' ? 4 : 2;
            std::string why;
            const auto bytes = DecodeEscapes(text.substr(i, length), &why);
            if (!bytes) {
                if (error) *error = why + " at character " + std::to_string(i + 1);
                return std::nullopt;
            }
            literal += *bytes;
            i += length - 1;
        } else if (c == '{') {
            const std::size_t close = text.find('}', i);
            if (close == std::string_view::npos) {
                if (error) *error = "a { at character " + std::to_string(i + 1) + " is never closed";
                return std::nullopt;
            }
            std::string why;
            auto field = ParseField(text.substr(i + 1, close - i - 1), names, &why);
            if (!field) {
                if (error) *error = why + " (character " + std::to_string(i + 1) + ")";
                return std::nullopt;
            }
            if (field->kind == Field::Mark) marks.push_back(field->literal);
            if (field->kind == Field::Check) {
                for (const std::string* mark : {&field->from, &field->to})
                    if (!mark->empty() && !Known(marks, *mark)) {
                        if (error) *error = "checksum: no mark " + *mark + " before it";
                        return std::nullopt;
                    }
            }
            flush();
            t.FFields.push_back(std::move(*field));
            i = close;
        } else if (c == '}') {
            if (error) *error = "a } at character " + std::to_string(i + 1) + " closes nothing (write \\})";
            return std::nullopt;
        } else {
            literal += c;
        }
    }
    flush();
    return t;
}

std::string Template::Fit(std::string text, const Field& f) {
    if (f.letterCase)
        for (char& c : text)
            c = static_cast<char>(f.letterCase == 'u' ? std::toupper(static_cast<unsigned char>(c))
                                                       : std::tolower(static_cast<unsigned char>(c)));
    const std::size_t width = static_cast<std::size_t>(f.width);
    if (width == 0 || text.size() >= width) return text;
    const std::string fill(width - text.size(), f.zeros ? '0' : ' ');
    return f.left ? text + fill : fill + text;
}

std::string Template::ValueText(const Field& f, const RenderContext& c) {
    if (f.nines) {
        Field plain = f;
        plain.nines = false;
        std::string text = ValueText(plain, c);
        std::replace_if(text.begin(), text.end(), [](char d) { return d >= '0' && d <= '9'; }, '9');
        return text;
    }
    Reading r = ValueOf(f.of, c.condition.scale);
    if (f.decimals != -99) r = AtDecimals(r, f.decimals);
    const bool negative = r.Negative();
    std::string sign;
    if (negative && f.sign != 'n') sign = "-";
    else if (!negative && f.sign == 'p') sign = "+";
    else if (!negative && f.sign == 's') sign = " ";
    if (r.counts == 0 && f.zeroSign) sign = f.zeroSign == 'n' ? "" : std::string(1, f.zeroSign);
    if (f.kind == Field::SignOf) return sign;

    std::string digits = Reading{negative ? -r.counts : r.counts, r.decimals}.Text();
    const char point = f.point == 'u' ? c.separator : f.point;
    if (point == 'n') digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    else std::replace(digits.begin(), digits.end(), '.', point);

    const std::size_t width = static_cast<std::size_t>(f.width);
    if (width == 0 || f.left) return Fit(sign + digits, f);
    if (f.zeros || f.signAtStart) {
        const std::size_t room = width > sign.size() ? width - sign.size() : 0;
        if (digits.size() < room) digits.insert(0, room - digits.size(), f.zeros ? '0' : ' ');
        return sign + digits;
    }
    std::string text = sign + digits;
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string Template::Render(const RenderContext& c) const {
    std::string out;
    std::map<std::string, std::size_t> marks;
    for (const Field& f : FFields) {
        if (out.size() > LongestOutput) break;
        if (f.blank && f.blank->Holds(c.condition)) {
            out.append(static_cast<std::size_t>(f.width), ' ');
            continue;
        }
        switch (f.kind) {
        case Field::Literal: out += f.literal; break;
        case Field::Value:
        case Field::SignOf: out += ValueText(f, c); break;
        case Field::UnitText:
            out += Fit(f.of == Count ? c.piecesText : c.unitText(c.condition.scale.CurrentUnit()), f);
            break;
        case Field::Text: out += Fit(c.text(f.literal), f); break;
        case Field::Setting: {
            const std::string& value = c.condition.setting(f.literal);
            if (f.byteOffset >= 0) out += static_cast<char>((std::atoi(value.c_str()) + f.byteOffset) & 0xFF);
            else out += Fit(value, f);
            break;
        }
        case Field::Capture:
            if (c.captures)
                if (const auto found = c.captures->find(f.literal); found != c.captures->end()) out += Fit(found->second, f);
            break;
        case Field::Request: out += Fit(c.request, f); break;
        case Field::Bits: {
            unsigned byte = f.base;
            for (const auto& [condition, mask] : f.bits)
                if (condition.Holds(c.condition)) byte |= mask;
            out += static_cast<char>(byte);
            break;
        }
        case Field::Mark: marks[f.literal] = out.size(); break;
        case Field::Check: {
            const std::size_t from = f.from.empty() ? 0 : marks[f.from];
            const std::size_t to = f.to.empty() ? out.size() : marks[f.to];
            out += f.check.Of(from < to ? std::string_view(out).substr(from, to - from) : std::string_view());
            break;
        }
        case Field::Include: out += c.include(f.literal); break;
        }
    }
    if (out.size() > LongestOutput) out.resize(LongestOutput);
    return out;
}

}  // namespace described
