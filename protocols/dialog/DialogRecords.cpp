/*
 * Reads till records into typed values and writes the scale's answers as framed strings.
 * ReadTillRecord checks the record number, then hands the rest to Article and its field readers,
 * which throw Refused with a status when a field is wrong; ReadTillRecord catches it and returns
 * the status instead of a record. The writers put STX, ESC and ETX around fields already checked
 * by the caller. RecordNames works apart from both, naming what raw bytes hold without validating
 * them.
 */
#include "DialogRecords.h"

#include "DialogBytes.h"

#include <vector>

using namespace dialog;

namespace {

// Empty text is no number, so a field left empty is refused.
bool Digits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

// Needs checked digits and has no overflow test; its callers pass at most 6.
long long Number(std::string_view digits) {
    long long value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

// Pads but never cuts: 1235 in width 5 gives \"01235\", while 123456 would come out 6 long and
// shift the record.
std::string Fixed(long long value, std::size_t width) {
    std::string text = std::to_string(value);
    return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

// Splits at each ESC, so n of them give n + 1 fields and empty text gives one empty field;
// fields[0] can be read without a test. The views point into `text`, which must outlive them.
std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t esc = text.find(ESC, at);
        fields.push_back(text.substr(at, esc == std::string_view::npos ? std::string_view::npos : esc - at));
        if (esc == std::string_view::npos) return fields;
        at = esc + 1;
    }
}

// Thrown to leave the nested field readers at the first fault.
struct Refused {
    DialogStatus status;
};

long long UnitPrice(std::string_view field, const RecordRules& rules) {
    // Tills send 6 digits, some 5.
    if ((field.size() != 5 && field.size() != 6) || !Digits(field)) throw Refused{DialogStatus::BadUnitPrice};
    const long long price = Number(field);
    if (price == 0 && !rules.acceptZeroPrice) throw Refused{DialogStatus::BadUnitPrice};
    return price;
}

// One to four digits; 0 is a valid tare.
long long TareGrams(std::string_view field) {
    if (field.size() > 4 || !Digits(field)) throw Refused{DialogStatus::BadTare};
    return Number(field);
}

std::string Text(std::string_view field) {
    // Length is tested first, so a text both too long and holding a bad byte reports the overflow.
    if (field.size() > TextWidth) throw Refused{DialogStatus::ParityOrOverflow};
    // Bytes above 0x7F are refused whether char is signed or not: they are either negative or
    // above 0x7E.
    for (const char c : field)
        if (c < 0x20 || c > 0x7E) throw Refused{DialogStatus::BadText};
    return std::string(field) + std::string(TextWidth - field.size(), ' ');
}

// The fields after the record number, a last empty one (the ESC before ETX) dropped.
std::vector<std::string_view> ArticleFields(std::string_view rest, std::size_t textAt) {
    std::vector<std::string_view> fields = Fields(rest);
    if (fields.size() > textAt + 1) {
        // A text holding ESC: one field still, refused for its control byte.
        const std::size_t start = static_cast<std::size_t>(fields[textAt].data() - rest.data());
        // The pieces from the text on are replaced by one view up to the end. In \"000500\" ESC
        // \"A\" ESC \"B\" the text starts at 7 and becomes \"A\" ESC \"B\", which Text refuses as
        // BadText.
        fields.resize(textAt);
        fields.push_back(rest.substr(start));
    }
    return fields;
}

ArticleRecord Article(int number, std::string_view rest, const RecordRules& rules) {
    const bool hasTare = number == 3 || number == 5;
    const bool hasText = number == 4 || number == 5;
    // Price alone makes 1, record 03 or 04 makes 2 and record 05 makes 3.
    const std::size_t count = std::size_t{1} + (hasTare ? 1u : 0u) + (hasText ? 1u : 0u);
    std::vector<std::string_view> fields = hasText ? ArticleFields(rest, count - 1) : Fields(rest);
    // Record 01 ends in ESC ETX (others may too); without is taken as well.
    if (!hasText && fields.size() == count + 1 && fields.back().empty()) fields.pop_back();
    ArticleRecord article{number, 0, std::nullopt, std::nullopt};
    article.unitPrice = UnitPrice(fields[0], rules);
    if (hasTare) {
        if (fields.size() < 2) throw Refused{DialogStatus::BadTare};
        article.tareGrams = TareGrams(fields[1]);
    }
    // A text field left out is read as empty and so becomes all blanks.
    if (hasText) article.text = Text(fields.size() >= count ? fields[count - 1] : std::string_view());
    // Comes last, so that a fault in the price or tare is named before a surplus field.
    if (fields.size() > count) throw Refused{DialogStatus::BadRecordNumber};
    return article;
}

}  // namespace

// Each `break` in the switch ends in BadRecordNumber, so records 10 and 20 look unknown where the
// rules don't allow them.
ReadRecord ReadTillRecord(std::string_view content, const RecordRules& rules) {
    const std::string_view number = content.substr(0, 2);
    if (!Digits(number) || number.size() != 2 || (content.size() > 2 && content[2] != ESC))
        return {std::nullopt, DialogStatus::BadRecordNumber};
    // With exactly 3 characters substr(3) gives an empty view; it would throw only past the end.
    const std::string_view rest = content.size() > 2 ? content.substr(3) : std::string_view();
    const bool hasFields = content.size() > 2;
    try {
        switch (Number(number)) {
        case 1:
        case 3:
        case 4:
        case 5:
            if (!hasFields) throw Refused{DialogStatus::BadUnitPrice};
            return {Article(static_cast<int>(Number(number)), rest, rules)};
        // Whatever follows the number of a status request is ignored.
        case 8: return {StatusRequest{}};
        case 10:
            if (!rules.checksumRecords) break;
            // The pairs stay unread here, since their meaning depends on the Z that was asked
            // with.
            return {ChecksumsRecord{std::string(rest)}};
        case 20:
            if (!rules.checksumRecords) break;
            if (rest != "0" && rest != "1") break;
            return {VersionRecord{rest == "1"}};
        default: break;
        }
    } catch (const Refused& refused) {
        return {std::nullopt, refused.status};
    }
    return {std::nullopt, DialogStatus::BadRecordNumber};
}

// 1235 g at 1299 with 1604 to pay gives the fields 01235, 001299 and 001604. Beginning with a
// std::string makes every + append.
std::string ResultRecord(char unitCode, long long weight, long long unitPrice, long long toPay) {
    return std::string{STX} + "02" + ESC + unitCode + ESC + Fixed(weight, 5) + ESC + Fixed(unitPrice, 6) + ESC +
           Fixed(toPay, 6) + ETX;
}

std::string StatusRecord(DialogStatus status) { return std::string{STX} + "09" + ESC + StatusDigits(status) + ETX; }

// Shares number 11 with the verdict; the first character tells them apart, 2 for a request, 1 or 0
// for a verdict.
std::string ChecksumRequest(std::string_view z) { return std::string{STX} + "11" + ESC + "2" + std::string(z) + ETX; }

std::string ChecksumVerdict(bool valid) { return std::string{STX} + "11" + ESC + (valid ? "1" : "0") + ETX; }

namespace {

std::string_view NameOf(std::string_view number) {
    if (number == "01") return "01 unit price";
    if (number == "02") return "02 result";
    if (number == "03") return "03 unit price and tare";
    if (number == "04") return "04 unit price and text";
    if (number == "05") return "05 unit price, tare and text";
    if (number == "08") return "08 status request";
    if (number == "09") return "09 status";
    if (number == "10") return "10 checksums";
    if (number == "11") return "11 checksum request or verdict";
    if (number == "20") return "20 version display";
    return {};
}

}  // namespace

// Keeps no state between calls, so a frame split over two reads is named only by the part holding
// its STX.
std::string RecordNames(std::string_view bytes) {
    std::string names;
    const auto add = [&names](std::string_view name) {
        if (!name.empty()) names += (names.empty() ? "" : ", ") + std::string(name);
    };
    bool inFrame = false;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c == STX) {
            inFrame = true;
            // An STX at the very end gives an empty number and adds no name; one cut after a
            // single digit adds none either.
            const std::string_view number = bytes.substr(at + 1, 2);
            const std::string_view name = NameOf(number);
            add(name.empty() ? (number.size() == 2 ? "unknown record" : "") : name);
        } else if (c == ETX) {
            inFrame = false;
        } else if (!inFrame) {
            // Control bytes are named only outside a frame, where they stand for themselves.
            if (c == ENQ) add("ENQ result request");
            else if (c == ACK) add("ACK");
            else if (c == NAK) add("NAK");
        }
    }
    // EOT is mentioned only when the bytes hold nothing else, so it doesn't clutter the names of
    // real requests.
    if (names.empty() && !bytes.empty() && bytes.find_first_not_of(EOT) == std::string_view::npos) add("EOT reset");
    return names;
}
