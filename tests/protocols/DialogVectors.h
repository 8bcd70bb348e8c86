/*
 * Supplies the table-driven tests with whole conversations: settings, and a list of steps with the
 * exact bytes that go each way. Small builders put the records together, and named constants hold
 * the ones that recur, so a row reads as a dialog and not as bytes. Two functions return the
 * tables, one for the price and weight dialog, which takes the variant, and one for the checksum
 * handshake. The steps of a vector must be played in order on one scale, since a later reply
 * depends on the article, weighing and status left by the earlier ones.
 */
#pragma once

// The published Dialog vectors, as a till and a person at the counter play
// them: each step's commands (as standard input takes them) set the scale,
// then the till sends its request and reads the answer. Every vector starts
// on a fresh scale of 15 kg by 5 g (Min 100 g), stable, nothing held.
#include "DialogSettings.h"

#include <string>
#include <vector>

namespace dialogvectors {

struct Step {
    // May be empty, and then the scale stays as the step before left it.
    std::vector<std::string> commands;  // "load 1.235", "motion on", "zero"
    std::string request;
    // Compared byte for byte. An empty string means that the protocol has to stay silent, as after
    // a lone EOT.
    std::string reply;
};

struct Vector {
    const char* name;
    std::vector<Step> steps;
    // Comes last and has a default, so a row may leave it out.
    DialogSettings settings = {};
};

// Inline, so that all sources including this header share one object for each of these strings.
// The constant built further down by a function call uses none of the others, so it doesn't depend
// on their order.
inline const std::string AckByte = "\x06";
inline const std::string NakByte = "\x15";
inline const std::string Enq = "\x04\x05";
// Cut after the escape: in "\x0208" the digits would be taken into the escape.
inline const std::string Status08 = "\x04\x02" "08\x03";
inline const std::string Price1299 = "\x04\x02" "01\x1B" "001299\x1B\x03";
// The price is followed by the tare in grams. The record ends with ETX straight after its last
// field, whereas record 01 above has an ESC there.
inline const std::string Tare120 = "\x04\x02" "03\x1B" "001299\x1B" "0120\x03";

inline std::string Result(const std::string& weight, const std::string& price, const std::string& toPay) {
    // The fields are put in as they come, so callers have to write the leading zeros themselves:
    // five digits for the weight, six for the price and six for the amount.
    return "\x02" "02\x1B" "3\x1B" + weight + "\x1B" + price + "\x1B" + toPay + "\x03";
}
inline std::string Status(const std::string& code) { return "\x02" "09\x1B" + code + "\x03"; }

// 1235 g at 1299 is 1604.265, so 1604. A load of 1.235 kg gives it without a tare, and so does
// 1.355 kg with the 120 g of Tare120.
inline const std::string Vector2Result = Result("01235", "001299", "001604");

inline DialogSettings Variant(DialogSettings::Variant variant) {
    DialogSettings s;
    s.variant = variant;
    // Vectors 1-26 under Dialog 06 hold with the checksums already accepted.
    s.checkOnPowerUp = false;
    return s;
}

// 1-26: the record dialog, the same under every variant.
inline std::vector<Vector> RecordDialog(DialogSettings::Variant variant) {
    // Some rows sit right on a limit. In 8, 100 g is exactly Min and is weighed. In 9 the zero is
    // set with 10 g on, so the empty platter stands at -10 g and gets 31. In 26 only the net is
    // negative, by the tare of 120 g, while the load itself is at zero, and the answer is 30 and
    // not 31.
    const DialogSettings s = Variant(variant);
    return {
        {"1 unit price", {{{"load 1"}, Price1299, AckByte}}, s},
        {"2 result", {{{"load 1.235"}, Price1299, AckByte}, {{}, Enq, Vector2Result}}, s},
        {"3-4 one result per weighing",
         {{{"load 1.235"}, Price1299, AckByte}, {{}, Enq, Vector2Result}, {{}, Enq, NakByte}, {{}, Status08, Status("21")}},
         s},
        {"5 moving", {{{"load 1.235"}, Price1299, AckByte}, {{"motion on"}, Enq, NakByte}, {{}, Status08, Status("20")}}, s},
        {"6 platter empty", {{{"load 0"}, Price1299, AckByte}, {{}, Enq, NakByte}, {{}, Status08, Status("30")}}, s},
        {"7 below Min", {{{"load 0.050"}, Price1299, AckByte}, {{}, Enq, NakByte}, {{}, Status08, Status("30")}}, s},
        {"8 at Min", {{{"load 0.100"}, Price1299, AckByte}, {{}, Enq, Result("00100", "001299", "000130")}}, s},
        {"9 below zero",
         {{{"load 0.010", "zero"}, Price1299, AckByte}, {{"load 0"}, Enq, NakByte}, {{}, Status08, Status("31")}}, s},
        {"10 overload", {{{"load 15.050"}, Price1299, AckByte}, {{}, Enq, NakByte}, {{}, Status08, Status("32")}}, s},
        {"11 preset tare, net result", {{{"load 1.355"}, Tare120, AckByte}, {{}, Enq, Vector2Result}}, s},
        {"12 text", {{{"load 1"}, "\x04\x02" "04\x1B" "000249\x1B" "APPLES       \x03", AckByte}}, s},
        {"13 text, result",
         {{{"load 2"}, "\x04\x02" "04\x1B" "000249\x1B" "APPLES       \x03", AckByte},
          {{}, Enq, Result("02000", "000249", "000498")}},
         s},
        {"14 price, tare and text", {{{"load 1"}, "\x04\x02" "05\x1B" "001299\x1B" "0120\x1B" "APPLES       \x03", AckByte}}, s},
        {"15 a tie rounds up",
         {{{"load 0.5"}, "\x04\x02" "01\x1B" "000099\x1B\x03", AckByte}, {{}, Enq, Result("00500", "000099", "000050")}}, s},
        {"16 price not digits", {{{}, "\x04\x02" "01\x1B" "0012A9\x1B\x03", NakByte}, {{}, Status08, Status("11")}}, s},
        {"17 price zero", {{{}, "\x04\x02" "01\x1B" "000000\x1B\x03", NakByte}, {{}, Status08, Status("11")}}, s},
        {"18 tare not digits", {{{}, "\x04\x02" "03\x1B" "001299\x1B" "01X0\x03", NakByte}, {{}, Status08, Status("12")}}, s},
        {"19 unknown record", {{{}, "\x04\x02" "07\x1B" "001299\x1B\x03", NakByte}, {{}, Status08, Status("10")}}, s},
        {"20 no article", {{{"load 1.235"}, Enq, NakByte}, {{}, Status08, Status("22")}}, s},
        {"21 price to pay overflow",
         {{{"load 1.005"}, "\x04\x02" "01\x1B" "999999\x1B\x03", AckByte}, {{}, Enq, NakByte}, {{}, Status08, Status("33")}},
         s},
        {"22 status after an ACK", {{{"load 1"}, Price1299, AckByte}, {{}, Status08, Status("00")}}, s},
        {"23 EOT unanswered, bare ENQ",
         {{{"load 1.235"}, Price1299, AckByte}, {{}, "\x04", ""}, {{}, "\x04\x04", ""}, {{}, "\x05", Vector2Result}}, s},
        {"24 five-digit price, six echoed",
         {{{"load 1.235"}, "\x04\x02" "01\x1B" "01299\x1B\x03", AckByte}, {{}, Enq, Vector2Result}}, s},
        {"25 text unpadded", {{{"load 1"}, "\x04\x02" "04\x1B" "000249\x1B" "APPLES\x03", AckByte}}, s},
        {"26 tare above the load",
         {{{"load 0"}, Tare120, AckByte}, {{}, Enq, NakByte}, {{}, Status08, Status("30")}}, s},
    };
}

// "2" asks for checksums and "47" is Z in hex digits, so this fits only settings whose Z is fixed
// at 0x47.
inline const std::string Asked47 = "\x02" "11\x1B" "247\x03";
inline const std::string Valid = "\x02" "11\x1B" "1\x03";
inline const std::string Invalid = "\x02" "11\x1B" "0\x03";
// The sum 0x1234 with its check word 0xECBB, both rotated for Z 0x47. Under another Z or
// polynomial the same digits are a wrong pair.
inline const std::string Pair1234 = "\x04\x02" "10\x1B" "234177D9\x03";

// Z fixed, and the test polynomial x^16 + x^15 + x^2 + 1 (CRC-16/UMTS's
// public generator, standing in for a maker's secret).
inline DialogSettings Handshake(std::uint8_t z = 0x47, bool polynomial = true) {
    // The other settings keep their defaults, so the check at power-up stays on, unlike in
    // Variant, and the first price record is answered with a request.
    DialogSettings s;
    s.fixedZ = z;
    // Left unset, only the form of the digits is checked and any check word passes.
    if (polynomial) s.polynomial = 0x18005;
    return s;
}

// 27-36: the Dialog 06 checksum handshake (33, fifty results, runs apart).
inline std::vector<Vector> ChecksumHandshake() {
    DialogSettings dialog02 = Handshake();
    // All else stays as in the handshake, so vector 36 shows that the variant alone turns record
    // 10 into an unknown one.
    dialog02.variant = DialogSettings::Variant::Dialog02;
    // After record 10 the first ENQ fetches the verdict and only the next one a weight, which is
    // why 28-30 has two. A failed check (32) and a version record (35) both make the next price
    // record ask again. In 34 Z is zero and neither word is rotated, so the pair is sent as it is,
    // 1234 and ECBB.
    return {
        {"27 asked at power-up", {{{"load 1.235"}, Price1299, Asked47}}, Handshake(0x47, false)},
        {"28-30 checked, then weighed",
         {{{"load 1.235"}, Price1299, Asked47},
          {{}, Pair1234, AckByte},
          {{}, Enq, Valid},
          {{}, Price1299, AckByte},
          {{}, Enq, Vector2Result}},
         Handshake()},
        {"31 two pairs",
         {{{"load 1.235"}, Price1299, Asked47}, {{}, "\x04\x02" "10\x1B" "234177D9" "EEFBD60C\x03", AckByte}, {{}, Enq, Valid}},
         Handshake()},
        {"32 wrong check word",
         {{{"load 1.235"}, Price1299, Asked47},
          {{}, "\x04\x02" "10\x1B" "234179D9\x03", AckByte},
          {{}, Enq, Invalid},
          {{}, Price1299, Asked47}},
         Handshake()},
        {"34 Z zero, no rotation",
         {{{"load 1.235"}, Price1299, "\x02" "11\x1B" "200\x03"}, {{}, "\x04\x02" "10\x1B" "1234ECBB\x03", AckByte}, {{}, Enq, Valid}},
         Handshake(0x00)},
        {"35 version display asks again",
         {{{"load 1.235"}, Price1299, Asked47},
          {{}, Pair1234, AckByte},
          {{}, Enq, Valid},
          {{}, "\x04\x02" "20\x1B" "1\x03", AckByte},
          {{}, Price1299, Asked47}},
         Handshake()},
        {"36 no record 10 under Dialog 02", {{{}, Pair1234, NakByte}, {{}, Status08, Status("10")}}, dialog02},
    };
}

}  // namespace dialogvectors
