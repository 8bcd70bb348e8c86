#pragma once

#include "DialogStatus.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The records of the Dialog protocols: those a till sends, read from what
// lay between STX and ETX, and those a scale answers, written whole.

// 01, 03, 04, 05: the article to weigh. Fields a record doesn't carry are
// empty.
struct ArticleRecord {
    int number;
    long long unitPrice;  // minor units per kilogram
    std::optional<long long> tareGrams;
    std::optional<std::string> text;  // padded to TextWidth
};
struct StatusRequest {};  // 08
struct ChecksumsRecord {  // 10
    std::string pairs;
};
struct VersionRecord {  // 20
    bool on;
};
using TillRecord = std::variant<ArticleRecord, StatusRequest, ChecksumsRecord, VersionRecord>;

// A record read, or the status that refuses it.
struct ReadRecord {
    std::optional<TillRecord> record;
    DialogStatus refusal = DialogStatus::Ok;
};

struct RecordRules {
    bool checksumRecords = false;  // 10 and 20, Dialog 06 only
    bool acceptZeroPrice = false;
};

inline constexpr std::size_t TextWidth = 13;

// `content` is what lay between STX and ETX: "01\x1B" "001299\x1B".
ReadRecord ReadTillRecord(std::string_view content, const RecordRules& rules);

// Record 02, the result: 26 bytes with the weight in 5 digits and both
// prices in 6. Every value must fit its field.
std::string ResultRecord(char unitCode, long long weight, long long unitPrice, long long toPay);
// Record 09, the status of the last request.
std::string StatusRecord(DialogStatus status);
// Record 11: the request for checksums with the random number's two
// characters, or the verdict.
std::string ChecksumRequest(std::string_view z);
std::string ChecksumVerdict(bool valid);
inline const std::string Ack(1, '\x06');
inline const std::string Nak(1, '\x15');

// What each request or answer in `bytes` is, for a log: "01 unit price",
// "ENQ result request", "ACK". Empty when there is none.
std::string RecordNames(std::string_view bytes);
