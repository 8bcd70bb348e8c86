/*
 * Answers a till's records from the state of the scale. Reply first lets Watch see whether the
 * load has changed, then feeds each byte to the frame reader and sends what completes to Answer or
 * Result. A price record stores the article, and a later ENQ turns it and the settled weight into
 * record 02. Each refusal or acceptance passes through Latch, so that record 08 can tell the cause
 * afterwards. In Dialog 06 a checksum exchange runs between these steps: due, asked, verdict owed,
 * then accepted or refused, and its messages take the place of the normal answers.
 */
#include "DialogProtocol.h"

#include "Grams.h"

#include <cstdio>

namespace {

// `mass` to the nearest multiple of d, half away from zero, as the display shows it.
Mass Rounded(const Scale& scale, Mass mass) {
    // Integer division cuts toward zero, so a negative mass is rounded as its mirror image. With d
    // = 10, 14 gives 19 / 10 = 1 and so 10, 15 gives 20, and -15 gives -20.
    const Mass d = scale.DivisionMass();
    const Mass half = d / 2;
    return (mass >= 0 ? (mass + half) / d : -((-mass + half) / d)) * d;
}

// A scale that hasn't done its power-up zero counts as faulty too, so price records and ENQ both
// get GeneralError until it has.
bool ScaleFault(const Scale& scale) {
    const ErrorFlags& e = scale.Errors();
    return !scale.PowerUpZeroDone() || e.ram || e.rom || e.eeprom || e.calibration;
}

// Record 02 carries the weight in 5 digits of grams.
constexpr long long HeaviestResultGrams = 99'999;

}  // namespace

// A given seed is mapped into 1 to 2147483646, the states this generator can have; 0 becomes 1.
// The same seed then repeats the same run of Z values.
DialogProtocol::DialogProtocol(DialogSettings settings)
    : FSettings(settings), FFrames(settings.frameTimeout),
      FRandom(settings.randomSeed ? static_cast<std::minstd_rand::result_type>(*settings.randomSeed % 2147483646 + 1)
                                  : std::random_device{}()),
      FText(TextWidth, ' ') {
    FCheckDue = Dialog06() && FSettings.checkOnPowerUp;
}

LineSettings DialogProtocol::LineOf(DialogSettings::Variant variant) {
    const unsigned speed = variant == DialogSettings::Variant::Dialog02   ? 2400
                           : variant == DialogSettings::Variant::Dialog04 ? 4800
                                                                          : 9600;
    return {speed, 7, LineSettings::Parity::Odd, 1};
}

// One read may hold several requests or only part of one: the answers are joined in order, and an
// unfinished frame waits in FFrames for the next call. Watch has to run first, or an ENQ could be
// refused as the same weighing after the goods had changed.
std::string DialogProtocol::Reply(const std::string& request, Scale& scale, TimePoint now) {
    Watch(scale, now);
    std::string reply;
    for (const char byte : request) {
        const auto taken = FFrames.Take(byte, now);
        if (!taken) continue;
        switch (taken->kind) {
        case DialogFrames::Request::Kind::ResultRequest: reply += Result(scale, now); break;
        case DialogFrames::Request::Kind::TooLong: reply += Refuse(DialogStatus::ParityOrOverflow); break;
        case DialogFrames::Request::Kind::Record:
            reply += Answer(ReadTillRecord(taken->content, {Dialog06(), FSettings.acceptZeroPrice}), scale);
            break;
        }
    }
    return reply;
}

// A status request returns without passing through Accept or Refuse, so reading the status doesn't
// overwrite it and a till may ask twice.
std::string DialogProtocol::Answer(const ReadRecord& read, Scale& scale) {
    if (!read.record) return Refuse(read.refusal);
    if (const auto* article = std::get_if<ArticleRecord>(&*read.record)) return ArticleAnswer(*article, scale);
    if (std::holds_alternative<StatusRequest>(*read.record)) return StatusRecord(FStatus);
    if (const auto* checksums = std::get_if<ChecksumsRecord>(&*read.record)) return ChecksumsAnswer(*checksums);
    // Record 20: the version shown; showing it calls for a new check.
    if (std::get<VersionRecord>(*read.record).on && !FAsked && !FVerdictOwed) FCheckDue = true;
    return Accept();
}

std::string DialogProtocol::ArticleAnswer(const ArticleRecord& article, Scale& scale) {
    // All refusals come before KeepArticle, so a refused record leaves the earlier article and
    // tare as they were. A tare must be a whole number of divisions: with d = 5 g, 10 g passes and
    // 12 g doesn't.
    if (article.tareGrams) {
        const Mass tare = GramsMass(*article.tareGrams);
        if (tare >= scale.Settings().capacity || tare % scale.DivisionMass() != 0)
            return Refuse(DialogStatus::BadTare);
    }
    if (ScaleFault(scale)) return Refuse(DialogStatus::GeneralError);
    // The new tare doesn't count: tills send it before the goods go on.
    if (FSettings.refuseRecordWhenNegative && Rounded(scale, scale.Gross()) < 0) return Refuse(DialogStatus::BelowZero);
    // Kept before the software check is looked at: the answer may be record 11 instead of ACK, and
    // the price must not be lost by that.
    KeepArticle(article, scale);
    if (auto check = CheckUnderWay()) return *check;
    if (Dialog06() && FCheckDue) return Ask();
    return Accept();
}

void DialogProtocol::KeepArticle(const ArticleRecord& article, Scale& scale) {
    FUnitPrice = article.unitPrice;
    if (FSettings.recordReplacesArticle) {
        FTareGrams = article.tareGrams.value_or(0);
        FText = article.text.value_or(std::string(TextWidth, ' '));
    } else {
        if (article.tareGrams) FTareGrams = *article.tareGrams;
        if (article.text) FText = *article.text;
    }
    // With tares not honoured, the tare is still remembered for display but the scale is left
    // untouched.
    if (!FSettings.honourTare) return;
    // FTareApplied remembers whether the tare on the scale came from here. While it is false
    // ClearTare isn't called, which leaves alone a tare set by other means.
    if (FTareGrams > 0) {
        FTareApplied = scale.PresetTare(GramsMass(FTareGrams));
    } else if (FTareApplied) {
        scale.ClearTare();
        FTareApplied = false;
    }
}

// After this an ENQ gets NoResult until a new price record comes.
void DialogProtocol::ForgetArticle(Scale& scale) {
    FUnitPrice.reset();
    FTareGrams = 0;
    FText = std::string(TextWidth, ' ');
    if (FTareApplied) scale.ClearTare();
    FTareApplied = false;
}

// Takes record 10 once per request: FAsked is cleared at once, so a second one is refused as a bad
// record number. Pairs that can't be read give a failed verdict, unless checking is switched off,
// when the verdict is good whatever came. The ACK confirms receipt only.
std::string DialogProtocol::ChecksumsAnswer(const ChecksumsRecord& record) {
    if (!FAsked) return Refuse(DialogStatus::BadRecordNumber);
    const std::uint8_t z = *FAsked;
    FAsked.reset();
    const auto pairs = ReadPairs(record.pairs);
    FChecksums.clear();
    if (pairs)
        for (const ChecksumPair& sent : *pairs) FChecksums.push_back(Unscrambled(sent, z).cs);
    // The verdict comes on the next request, whatever it is.
    FVerdictOwed = !FSettings.checkChecksums || (pairs && Valid(*pairs, z));
    return Accept();
}

bool DialogProtocol::Valid(const std::vector<ChecksumPair>& pairs, std::uint8_t z) const {
    // Without a polynomial the check words can't be computed, so pairs that could be read are
    // enough.
    if (!FSettings.polynomial) return true;
    for (const ChecksumPair& sent : pairs) {
        const ChecksumPair pair = Unscrambled(sent, z);
        if (CheckWord(pair.cs, *FSettings.polynomial, FSettings.checkWordForm) != pair.kw) return false;
    }
    return true;
}

// Gives the message that takes precedence over the normal answer to ENQ or a price record. While
// checksums are awaited the request is repeated with the same Z, since the answer will be
// unscrambled with it.
std::optional<std::string> DialogProtocol::CheckUnderWay() {
    if (!Dialog06()) return std::nullopt;
    if (FAsked) return ChecksumRequest(ZText(*FAsked));
    if (FVerdictOwed) return Verdict();
    return std::nullopt;
}

// Tells the verdict once, as FVerdictOwed is cleared here. After a failure ENQ gets GeneralError,
// and the check is due again, so the next price record starts another round with Ask; only a good
// verdict lifts the refusal.
std::string DialogProtocol::Verdict() {
    const bool valid = *FVerdictOwed;
    FVerdictOwed.reset();
    FChecksRefused = !valid;
    FCheckDue = !valid;
    if (valid) {
        FResultsSinceCheck = 0;
    }
    return ChecksumVerdict(valid);
}

std::string DialogProtocol::Ask() {
    // The low 8 bits of the draw give a Z from 0 to 255.
    const std::uint8_t z = FSettings.fixedZ ? *FSettings.fixedZ : static_cast<std::uint8_t>(FRandom() & 0xFF);
    FAsked = z;
    FCheckDue = false;
    return ChecksumRequest(ZText(z));
}

std::string DialogProtocol::ZText(std::uint8_t z) const {
    // Each half of Z becomes one character. 0xA7 is sent as \":7\" in this form, since 0x30 + 10
    // is a colon, and as \"A7\" in hex digits.
    if (!FSettings.zHexDigits) return {static_cast<char>('0' + (z >> 4)), static_cast<char>('0' + (z & 0x0F))};
    char text[3];
    std::snprintf(text, sizeof text, "%02X", z);
    return text;
}

// With the minimum not enforced one division is still needed, so an empty pan gives no result.
// Enforced, 20 divisions of 5 g ask for 100 g.
Mass DialogProtocol::MinimumNet(const Scale& scale) const {
    return (FSettings.enforceMinWeight ? FSettings.minWeightDivisions : 1) * scale.DivisionMass();
}

std::string DialogProtocol::Result(Scale& scale, TimePoint now) {
    // In this order: a till that fixes one cause learns of the next.
    if (auto check = CheckUnderWay()) return *check;
    if (ScaleFault(scale) || (Dialog06() && FChecksRefused)) return Refuse(DialogStatus::GeneralError);
    if (!FUnitPrice || (Dialog06() && FCheckDue)) return Refuse(DialogStatus::NoResult);
    if (scale.InMotion(now)) return Refuse(DialogStatus::InMotion);
    if (scale.Overload()) return Refuse(DialogStatus::Overload);
    // Price and limits are worked out from the rounded weight, so that the price agrees with the
    // weight the record carries.
    const Mass gross = Rounded(scale, scale.Gross());
    if (gross < 0) return Refuse(DialogStatus::BelowZero);
    const Mass net = Rounded(scale, scale.Net());
    if (net < MinimumNet(scale)) return Refuse(DialogStatus::BelowMinimum);
    // Asked only once the load would otherwise do, so SameWeighing means that nothing but a new
    // weighing is lacking.
    if (!FArmed) return Refuse(DialogStatus::SameWeighing);
    const long long grams = MassGrams(net);
    // Past what record 02 can write, for a scale built larger than the protocol's field.
    if (grams > HeaviestResultGrams) return Refuse(DialogStatus::Overload);
    const auto toPay = PriceToPay(grams, *FUnitPrice, FSettings.rounding);
    if (!toPay) return Refuse(FSettings.priceOverflowStatus);

    // Nothing is changed before this point, so a refused ENQ doesn't use up the weighing. The
    // record must be built before ForgetArticle empties the unit price it reads.
    const std::string record = ResultRecord('3', grams, *FUnitPrice, *toPay);
    FArmed = false;
    FGrossAtResult = gross;
    Latch(DialogStatus::Ok);
    FRefusal = DialogStatus::Ok;
    // With checkEvery at 50 the 50th result is still given; the next ENQ then gets NoResult until
    // a price record has started the check.
    if (Dialog06() && FSettings.checkEvery > 0 && ++FResultsSinceCheck >= FSettings.checkEvery) {
        FCheckDue = true;
        FResultsSinceCheck = 0;
    }
    if (!FSettings.keepArticleAfterResult) ForgetArticle(scale);
    return record;
}

std::string DialogProtocol::Refuse(DialogStatus status) {
    Latch(status);
    FRefusal = status;
    return Nak;
}

std::string DialogProtocol::Accept() {
    Latch(DialogStatus::Ok);
    FRefusal = DialogStatus::Ok;
    return Ack;
}

// Serious errors make a new check due in Dialog 06, but not while one is asked or its verdict
// owed: that round has to finish first.
void DialogProtocol::Latch(DialogStatus status) {
    FStatus = status;
    const bool error = status == DialogStatus::GeneralError || status == DialogStatus::ParityOrOverflow ||
                       status == DialogStatus::BadRecordNumber;
    if (Dialog06() && FSettings.checkAfterError && error && !FAsked && !FVerdictOwed) FCheckDue = true;
}

// Only ever arms; Result alone disarms. A change once seen therefore counts until the next result,
// even if the load returns to its old weight.
void DialogProtocol::Watch(const Scale& scale, TimePoint now) {
    if (FArmed) return;
    const Mass gross = Rounded(scale, scale.Gross());
    const Mass moved = gross > FGrossAtResult ? gross - FGrossAtResult : FGrossAtResult - gross;
    const Mass d = scale.DivisionMass();
    switch (FSettings.rearm) {
    case DialogSettings::Rearm::Motion:
        // Any one sign is enough: motion now, a gross shift beyond the motion band, or a net below
        // the minimum. The last two catch a change that settled between calls.
        FArmed = scale.InMotion(now) || moved > scale.Settings().motionBandDivisions * d ||
                 Rounded(scale, scale.Net()) < MinimumNet(scale);
        break;
    // Reaching the limit is enough: with 5 divisions of 5 g, 25 g more or less arms.
    case DialogSettings::Rearm::Change: FArmed = moved >= FSettings.rearmDivisions * d; break;
    // Judged by gross, so a tared container left on the pan keeps the next result locked.
    case DialogSettings::Rearm::Zero: FArmed = gross <= 0; break;
    }
}

std::optional<ArticleView> DialogProtocol::Article(const Scale& scale, TimePoint) const {
    ArticleView view;
    view.unitPrice = FUnitPrice;
    view.tareGrams = FTareGrams;
    // For a blank text the search gives npos, and npos + 1 wraps to 0, which leaves an empty
    // string.
    view.text = FText.substr(0, FText.find_last_not_of(' ') + 1);
    const Mass net = Rounded(scale, scale.Net());
    // A price is shown even where ENQ would be refused, in motion for instance; only a missing
    // unit price or a weight outside the record's field leaves it out.
    if (FUnitPrice && net >= 0 && MassGrams(net) <= HeaviestResultGrams)
        view.toPay = PriceToPay(MassGrams(net), *FUnitPrice, FSettings.rounding);
    view.currencyDecimals = FSettings.currencyDecimals;
    view.status = StatusDigits(FStatus);
    view.statusMeaning = StatusMeaning(FStatus);
    if (FRefusal != DialogStatus::Ok) {
        const std::string_view advice = StatusAdvice(FRefusal);
        view.refusal = std::string(StatusMeaning(FRefusal)) + (advice.empty() ? "" : ": " + std::string(advice));
    }
    if (Dialog06()) {
        // The order matters: a failed check is refused and due at once, and must show as refused.
        // The last word covers every other case, also when no check has been asked for.
        view.softwareCheck = FAsked          ? "asked"
                             : FVerdictOwed  ? "awaiting verdict"
                             : FChecksRefused ? "refused"
                             : FCheckDue     ? "due"
                                             : "accepted";
        view.polynomialSet = FSettings.polynomial.has_value();
        view.checksums = FChecksums;
    }
    return view;
}
