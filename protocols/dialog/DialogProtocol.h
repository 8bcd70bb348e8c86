#pragma once

#include "DialogFrames.h"
#include "DialogRecords.h"
#include "DialogSettings.h"
#include "Protocol.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

// The record dialog of price-computing counter scales (Dialog 02, 04, 06):
// the till sends the article (unit price, a preset tare, a text), asks for
// the result with ENQ and gets weight, unit price and the price to pay the
// scale computed, or NAK and on record 08 the status saying why. A result
// only when the weighing is legal for trade: settled, at least the minimum,
// not below zero nor overloaded, and one per weighing. Dialog 06 also asks
// for checksums of the till's software and gives no result until they pass.
// Every answer goes at once; the scale never speaks unasked.
class DialogProtocol : public Protocol {
public:
    explicit DialogProtocol(DialogSettings settings = {});

    static LineSettings LineOf(DialogSettings::Variant variant);

    Framing InputFraming() const override { return Framing::WholeReads; }
    LineSettings DefaultLine() const override { return LineOf(FSettings.variant); }
    std::string Reply(const std::string& request, Scale& scale, TimePoint now) override;
    std::string Due(Scale&, TimePoint) override { return {}; }
    void ScaleChanged(const Scale& scale, TimePoint now) override { Watch(scale, now); }
    std::optional<ArticleView> Article(const Scale& scale, TimePoint now) const override;
    std::string RecordNames(std::string_view bytes) const override { return ::RecordNames(bytes); }

private:
    bool Dialog06() const { return FSettings.variant == DialogSettings::Variant::Dialog06; }
    std::string Answer(const ReadRecord& read, Scale& scale);
    std::string ArticleAnswer(const ArticleRecord& article, Scale& scale);
    std::string ChecksumsAnswer(const ChecksumsRecord& record);
    std::string Result(Scale& scale, TimePoint now);
    // What a Dialog 06 scale says instead, while its check is under way.
    std::optional<std::string> CheckUnderWay();
    std::string Verdict();
    std::string Ask();
    std::string Refuse(DialogStatus status);
    std::string Accept();
    void Latch(DialogStatus status);
    // Whether the load has moved on since the last result.
    void Watch(const Scale& scale, TimePoint now);
    void KeepArticle(const ArticleRecord& article, Scale& scale);
    void ForgetArticle(Scale& scale);
    Mass MinimumNet(const Scale& scale) const;
    bool Valid(const std::vector<ChecksumPair>& pairs, std::uint8_t z) const;
    std::string ZText(std::uint8_t z) const;

    DialogSettings FSettings;
    DialogFrames FFrames;
    std::minstd_rand FRandom;

    std::optional<long long> FUnitPrice;
    long long FTareGrams = 0;
    std::string FText;
    bool FTareApplied = false;

    DialogStatus FStatus = DialogStatus::Ok;
    // The cause of the last NAK, until a request succeeds.
    DialogStatus FRefusal = DialogStatus::Ok;
    bool FArmed = true;
    Mass FGrossAtResult = 0;

    // Dialog 06's software check: due (to be asked on the next price record),
    // asked with Z, checksums read and the verdict owed, or refused.
    bool FCheckDue = false;
    std::optional<std::uint8_t> FAsked;
    std::optional<bool> FVerdictOwed;
    bool FChecksRefused = false;
    int FResultsSinceCheck = 0;
    std::vector<std::uint16_t> FChecksums;
};
