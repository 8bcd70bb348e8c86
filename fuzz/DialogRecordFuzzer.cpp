// The Dialog record reader over any bytes: frames cut, records read or
// refused with a status, never a crash; what it reads is within its fields,
// and an article written back reads the same.
#include "DialogFrames.h"
#include "DialogRecords.h"
#include "FuzzCheck.h"

#include <cstdint>
#include <string>

namespace {

std::string Six(long long value) {
    std::string text = std::to_string(value);
    return std::string(6 - text.size(), '0') + text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)RecordNames(bytes);
    DialogFrames frames;
    auto now = DialogFrames::TimePoint{};
    for (const char byte : bytes) {
        // A byte of 0x7F lets time pass: frames time out too.
        if (byte == '\x7F') now += std::chrono::milliseconds(300);
        const auto request = frames.Take(byte, now);
        if (!request || request->kind != DialogFrames::Request::Kind::Record) continue;
        Check(request->content.size() <= DialogFrames::LongestFrame, "a frame no longer than the longest");
        for (const bool dialog06 : {false, true}) {
            const ReadRecord read = ReadTillRecord(request->content, {dialog06, !dialog06});
            Check(read.record.has_value() == (read.refusal == DialogStatus::Ok), "a record or a refusal");
            if (!read.record) continue;
            if (const auto* article = std::get_if<ArticleRecord>(&*read.record)) {
                Check(article->unitPrice >= 0 && article->unitPrice <= 999'999, "a price of six digits");
                Check(!article->tareGrams || (*article->tareGrams >= 0 && *article->tareGrams <= 9999), "a tare of four");
                if (article->text) {
                    Check(article->text->size() == TextWidth, "a text padded to 13");
                    for (const char c : *article->text) Check(c >= 0x20 && c <= 0x7E, "a printable text");
                }
                if (article->number == 1) {
                    const ReadRecord again = ReadTillRecord("01\x1B" + Six(article->unitPrice) + "\x1B", {dialog06, !dialog06});
                    Check(again.record && std::get<ArticleRecord>(*again.record).unitPrice == article->unitPrice,
                          "a price written back reads the same");
                }
            }
            if (const auto* checksums = std::get_if<ChecksumsRecord>(&*read.record))
                Check(dialog06 && checksums->pairs.size() < request->content.size(), "record 10 only in Dialog 06");
        }
    }
    return 0;
}
