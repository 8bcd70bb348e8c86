/*
 * Renders a status in two ways: as digits for the record and as English words for people. The
 * functions keep no state and don't call each other. The words are views of string literals, so a
 * caller may hold them as long as the program runs.
 */
#include "DialogStatus.h"

std::string StatusDigits(DialogStatus status) {
    const int code = static_cast<int>(status);
    // Tens first, with the leading zero kept: 21 gives "21" and 1 gives "01". A code must lie from
    // 0 to 99, or the first character is no digit.
    return {static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10)};
}

std::string_view StatusMeaning(DialogStatus status) {
    switch (status) {
    case DialogStatus::Ok: return "no error";
    case DialogStatus::GeneralError: return "general error";
    case DialogStatus::ParityOrOverflow: return "parity error or buffer overflow";
    case DialogStatus::BadRecordNumber: return "invalid record number";
    case DialogStatus::BadUnitPrice: return "invalid unit price";
    case DialogStatus::BadTare: return "invalid tare";
    case DialogStatus::BadText: return "invalid text";
    case DialogStatus::InMotion: return "still in motion";
    case DialogStatus::SameWeighing: return "no motion since the last result";
    case DialogStatus::NoResult: return "result not available";
    case DialogStatus::BelowMinimum: return "below minimum weight";
    case DialogStatus::BelowZero: return "scale below zero";
    case DialogStatus::Overload: return "overload";
    case DialogStatus::PriceOverflow: return "price to pay overflow";
    }
    // Reached only by a value that is none of the enumerators, such as a cast number.
    return "unknown";
}

std::string_view StatusAdvice(DialogStatus status) {
    switch (status) {
    case DialogStatus::GeneralError: return "zero the scale, or let the till send its checksums again";
    case DialogStatus::InMotion: return "wait for the weight to settle";
    case DialogStatus::SameWeighing: return "one result per weighing: lift the item or move the load";
    case DialogStatus::NoResult: return "the till must send a unit price first";
    case DialogStatus::BelowMinimum: return "put on more than the minimum weight";
    case DialogStatus::BelowZero: return "the scale reads below zero: zero it";
    case DialogStatus::Overload: return "take weight off";
    case DialogStatus::PriceOverflow: return "the price to pay has more than 6 digits";
    // Ok and the codes 2 and 10 to 13 end here with an empty view.
    default: return {};
    }
}
