/*
 * Describes the protocol's user settings as text rows and turns their values into a
 * DialogSettings. DialogSettingRows gives each setting its name, permitted values and help text,
 * with small test functions for those that need their own syntax. DialogSettingsOf later reads the
 * values by the same names and converts them without reporting errors, so it relies on the rows
 * having refused bad text. The parsers HexNumber and RearmChange serve both sides, which keeps
 * what is accepted and what is understood the same.
 */
#include "DialogSettingRows.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

// "0x" and 1 to 8 hex digits.
std::optional<std::uint32_t> HexNumber(std::string_view text) {
    // At most 10 characters leaves 8 digits, exactly what 32 bits hold, so the shifts below lose
    // nothing.
    if (text.size() < 3 || text.size() > 10 || (text.substr(0, 2) != "0x" && text.substr(0, 2) != "0X")) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text.substr(2)) {
        const int nibble = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (nibble < 0) return std::nullopt;
        // Each digit moves the earlier ones up by 4 bits: 0x1F gives 1, then 16 + 15 = 31.
        value = value << 4 | static_cast<std::uint32_t>(nibble);
    }
    return value;
}

// motion, zero, or change:<n>d: the divisions of a change, 0 for the others.
std::optional<int> RearmChange(std::string_view text) {
    // These two are valid but carry no number; the 0 only tells them from a refused text.
    if (text == "motion" || text == "zero") return 0;
    // More than 8 characters are needed, so \"change:d\" with no number between is refused.
    if (text.substr(0, 7) != "change:" || text.size() <= 8 || text.back() != 'd') return std::nullopt;
    // Drops the 7 characters of \"change:\" and the final d: \"change:12d\" has 10, which leaves
    // 2, \"12\". The upper limit keeps the cast to int exact.
    const long long n = SettingNumber(text.substr(7, text.size() - 8), 1, 9'999'999);
    return n < 0 ? std::nullopt : std::optional<int>(static_cast<int>(n));
}

// The user's secret: checked, kept, never repeated in a message.
bool PolynomialTaken(std::string_view text) {
    // \"none\" gives no hex value and is let through by name; a number must also pass
    // ValidPolynomial.
    const auto value = HexNumber(text);
    return text == "none" || (value && ValidPolynomial(*value));
}

// Exactly 4 characters means two hex digits: 0x05 is taken, 0x5 isn't. This is what lets
// DialogSettingsOf narrow the value to one byte.
bool ZTaken(std::string_view text) { return text == "random" || (text.size() == 4 && HexNumber(text) && *HexNumber(text) <= 0xFF); }

using S = ProtocolSetting;

}  // namespace

// The names and words here are matched as plain strings in DialogSettingsOf, so a change to one
// has to be made in both. The number limits also keep the values within int, to which several are
// cast there.
std::vector<ProtocolSetting> DialogSettingRows() {
    const std::vector<std::string> on = {"on", "off"}, off = {"off", "on"};
    return {
        S::Custom("dialog-variant", "06", [](std::string_view t) { return t == "06" || t == "02" || t == "04"; },
                  "06, 02 or 04; the line follows: 9600, 2400, 4800 7O1", false, "the variant"),
        S::Choice("dialog-min-weight", on, false, "a result needs the minimum weight"),
        S::Number("dialog-min-weight-d", "20", 0, 100'000, true, "the minimum weight, in d"),
        S::Choice("dialog-tare", on, false, "a till's tare is applied"),
        S::Custom("dialog-rearm", "motion", [](std::string_view t) { return RearmChange(t).has_value(); },
                  "motion, change:<n>d or zero", true, "what counts as the next weighing after a result"),
        S::Choice("dialog-rounding", {"half-up", "half-even", "down"}, true, "how the price is rounded"),
        S::Choice("dialog-overflow-status", {"33", "32", "22"}, true, "the status of a price too large"),
        S::Choice("dialog-zero-price", off, true, "a unit price of 0 is taken"),
        S::Choice("dialog-record-replaces", on, true, "a price record replaces tare and text too"),
        S::Choice("dialog-keep-article", on, true, "the article stays after a result"),
        S::Choice("dialog-refuse-negative", on, false, "a price record is refused while the scale reads below zero"),
        S::Number("dialog-currency-decimals", "2", 0, 6, true, "the currency's decimals, for showing prices"),
        S::Number("dialog-frame-timeout-ms", "500", 1, 9'999'999, true, "a frame not ended within this is forgotten"),
        S::Choice("dialog06-on-power-up", on, false, "the scale asks for the checksums at power-up"),
        S::Number("dialog06-every", "50", 0, 1'000'000, false, "and after so many results, 0 for never"),
        S::Choice("dialog06-after-error", on, true, "and after an error"),
        S::Custom("dialog06-check", "on", [](std::string_view t) { return t == "on" || t == "off"; },
                  "on or off; on checks the values with a polynomial, else the form", true, "whether checksums are checked"),
        S::Custom("dialog06-polynomial", "none", PolynomialTaken,
                  "0x and hex digits, a generator of degree 1 to 16 with its leading term", false,
                  "the user's own generator; never built in, never shown"),
        S::Choice("dialog06-kw", {"crc", "plain"}, true, "the check word's form"),
        S::Custom("dialog06-z", "random", ZTaken, "random or 0x00 to 0xFF", true, "the challenge Z"),
        S::Choice("dialog06-z-digits", {"hex", "0x30+n"}, true, "Z sent as hex digits or as 0x30 + each nibble"),
    };
}

DialogSettings DialogSettingsOf(const SettingValues& v) {
    DialogSettings d;
    const std::string& variant = v.Text("dialog-variant");
    // Anything but 02 and 04 ends as Dialog 06, the row's default.
    d.variant = variant == "02"   ? DialogSettings::Variant::Dialog02
                : variant == "04" ? DialogSettings::Variant::Dialog04
                                  : DialogSettings::Variant::Dialog06;
    d.enforceMinWeight = v.Is("dialog-min-weight", "on");
    // Given in divisions, so the minimum in grams follows the scale's own division.
    d.minWeightDivisions = static_cast<int>(v.Number("dialog-min-weight-d"));
    d.honourTare = v.Is("dialog-tare", "on");
    const std::string& rearm = v.Text("dialog-rearm");
    // \"motion\" matches neither branch and leaves the mode and its divisions as DialogSettings
    // starts them.
    if (rearm == "zero") d.rearm = DialogSettings::Rearm::Zero;
    else if (rearm != "motion") {
        d.rearm = DialogSettings::Rearm::Change;
        // \"change:12d\" gives 12; the 5 is used only for text that RearmChange can't read.
        d.rearmDivisions = RearmChange(rearm).value_or(5);
    }
    const std::string& rounding = v.Text("dialog-rounding");
    // half-up is the fallback and needs no test of its own.
    d.rounding = rounding == "half-even" ? PriceRounding::HalfEven : rounding == "down" ? PriceRounding::Down : PriceRounding::HalfUp;
    const std::string& overflow = v.Text("dialog-overflow-status");
    // Chooses what a till reads in record 08 after a price too large for record 02; 33 is the
    // remaining case.
    d.priceOverflowStatus = overflow == "32"   ? DialogStatus::Overload
                            : overflow == "22" ? DialogStatus::NoResult
                                               : DialogStatus::PriceOverflow;
    d.acceptZeroPrice = v.Is("dialog-zero-price", "on");
    // When off, a price record without tare or text keeps those of the record before it.
    d.recordReplacesArticle = v.Is("dialog-record-replaces", "on");
    d.keepArticleAfterResult = v.Is("dialog-keep-article", "on");
    d.refuseRecordWhenNegative = v.Is("dialog-refuse-negative", "on");
    d.currencyDecimals = static_cast<int>(v.Number("dialog-currency-decimals"));
    d.frameTimeout = std::chrono::milliseconds(v.Number("dialog-frame-timeout-ms"));
    d.checkOnPowerUp = v.Is("dialog06-on-power-up", "on");
    // 0 switches the counting off, as Result counts only when this is above 0.
    d.checkEvery = static_cast<int>(v.Number("dialog06-every"));
    d.checkAfterError = v.Is("dialog06-after-error", "on");
    // When off, Dialog 06 still asks for checksums, but any record 10 sent in answer gets a good
    // verdict.
    d.checkChecksums = v.Is("dialog06-check", "on");
    // \"none\" isn't a hex number, so nothing is assigned and the polynomial stays as
    // DialogSettings starts it.
    if (const auto polynomial = HexNumber(v.Text("dialog06-polynomial"))) d.polynomial = *polynomial;
    d.checkWordForm = v.Is("dialog06-kw", "plain") ? CheckWordForm::Plain : CheckWordForm::Crc;
    // \"random\" likewise assigns nothing. A number fixes Z for every request, which makes the
    // exchange repeatable.
    if (const auto z = HexNumber(v.Text("dialog06-z"))) d.fixedZ = static_cast<std::uint8_t>(*z);
    // The other choice, \"0x30+n\", gives false here and selects the form that adds each half to
    // '0'.
    d.zHexDigits = v.Is("dialog06-z-digits", "hex");
    // The seed has no row above; it comes with the values as a whole and matters only while Z is
    // random.
    d.randomSeed = v.Seed();
    return d;
}
