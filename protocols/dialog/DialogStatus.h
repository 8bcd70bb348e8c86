#pragma once

#include <string>
#include <string_view>

// The status a Dialog scale reports in record 09: why it refused the last
// request, or 00 when it was answered.
enum class DialogStatus {
    Ok = 0,
    GeneralError = 1,
    ParityOrOverflow = 2,
    BadRecordNumber = 10,
    BadUnitPrice = 11,
    BadTare = 12,
    BadText = 13,
    InMotion = 20,
    SameWeighing = 21,
    NoResult = 22,
    BelowMinimum = 30,
    BelowZero = 31,
    Overload = 32,
    PriceOverflow = 33,
};

// The two digits of record 09: "21".
std::string StatusDigits(DialogStatus status);
// What the code means, in a few words: "no motion since the last result".
std::string_view StatusMeaning(DialogStatus status);
// What a person at the counter does about a refused result; empty when
// nothing helps but a new record from the till.
std::string_view StatusAdvice(DialogStatus status);
