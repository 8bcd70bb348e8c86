// Every test vector of the families' reference, through simbalanza-cli on a
// virtual pair (and SBI over TCP too): the scale set on standard input, a
// host on the other end. Loads go in as the vectors' scales show them.
#include "FamilyRun.h"

#include <gtest/gtest.h>

namespace {

using C = Exchange::Comes;
// Commands for standard input, used as setup steps. They must stay above the tables: objects at
// namespace scope in one file are initialised in order of definition, and SbiCases copies these
// strings.
const std::string Stable = "motion off", Moving = "motion on";

// Sartorius SBI, setup A: g, d = 0.01 g, Max 220 g.
const std::vector<std::string> SbiScale = {"--protocol", "sbi", "--unit", "g", "--capacity", "220", "--division", "0.01"};
// The setup A arguments with more options after them; SbiScale itself stays as it is for the other
// cases.
std::vector<std::string> Sbi(std::vector<std::string> more) {
    std::vector<std::string> args = SbiScale;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Steps depend on each other, so don't reorder them. In the first case a tare at 100 g and a load
// of 87.66 g give -12.34 g; zeroing at 1 g and unloading leaves -1 g, reported as Low, and the
// next step zeroes again at 0 to undo that. Commands without a reply are proved by the next print:
// after ESC T at 100 g it reads 0.00, and -100.00 once unloaded. When counting, 126.5 g at 0.5 g a
// piece is 253. In grains 0.01 g is about 0.15 GN, so steps are 0.2 and 27.34 shows as 27.4.
const std::vector<FamilyCase> SbiCases = {
    {"sbi 22-character lines",
     Sbi({"--set", "sbi-model=BCE124I-1CEU", "--set", "sbi-serial=0031801165", "--set", "sbi-version=00-39-21"}),
     {
         {{Stable, "load 123.56 g"}, "\x1BP", "N     +   123.56 g  \r\n"},                     // 2
         {{Moving}, "\x1BP\r\n", "N     +   123.56    \r\n"},                                 // 3
         {{Stable, "load 100 g", "tare", "load 87.66 g"}, "\x1BP", "N     -    12.34 g  \r\n"},  // 4
         {{"tare clear", "load 0"}, "\x1BP", "N     +     0.00 g  \r\n"},                       // 5
         {{"load 230 g"}, "\x1BP", "Stat        High    \r\n"},                                // 6
         {{"load 1 g", "zero", "load 0"}, "\x1BP", "Stat        Low     \r\n"},                 // 7
         {{"load 0", "zero", "load 100 g"}, "\x1BT", ""},                                      // 10
         {{}, "\x1BP", "N     +     0.00 g  \r\n"},
         {{"load 0"}, "\x1BP", "N     -   100.00 g  \r\n"},                                    // 11
         {{}, "\x1Bx1_", "Model  BCE124I-1CEU \r\n"},                                         // 13
         {{}, "\x1Bx2_", "SerNo.    0031801165\r\n"},                                         // 14
         {{}, "\x1Bx3_", "BAC:        00-39-21\r\n"},                                         // 15
         {{}, "\x1BX1\r\n", ""},                                                              // 16
         {{}, "\x1B;", ""},
         {{}, "\x01\x02\x03 binary probe", ""},
         {{"tare clear", "load 12 g"}, "\x1BV", ""},  // zero only: 12 g is outside the zero range
         {{}, "\x1BU", ""},
         {{}, "\x1BP", "N     +     0.00 g  \r\n"},
         {{"key print"}, "", "N     +     0.00 g  \r\n"},  // the operator's PRINT key
     }},
    {"sbi 16-character lines",
     Sbi({"--set", "sbi-format=16"}),
     {
         {{Stable, "load 123.56 g"}, "\x1BP", "+   123.56 g  \r\n"},                            // 1
         {{"load 230 g"}, "\x1BP", "      High    \r\n"},                                      // 8
         {{"load 1 g", "zero", "load 0"}, "\x1BP", "      Low     \r\n"},                       // 9
         {{"load 20 g", "tare", "load 19.5 g", Moving}, "\x1BP", "-     0.50    \r\n"},  // 12
     }},
    {"sbi letter status codes", Sbi({"--set", "sbi-status=letters"}),
     {{{Stable, "load 230 g"}, "\x1BP", "Stat        H       \r\n"}}},                              // 18
    {"sbi letter status codes, 16", Sbi({"--set", "sbi-status=letters", "--set", "sbi-format=16"}),
     {{{Stable, "load 230 g"}, "\x1BP", "      H       \r\n"}}},
    {"sbi error 101", Sbi({"--set", "sbi-error=101"}), {{{}, "\x1BP", "Stat     ERR 101    \r\n"}}},  // 19
    {"sbi error 101, 16", Sbi({"--set", "sbi-error=101", "--set", "sbi-format=16"}), {{{}, "\x1BP", "   Err 101    \r\n"}}},
    {"sbi internal adjustment, automatic output", Sbi({"--set", "sbi-adjusting=internal", "--set", "sbi-auto=on"}),
     {{{}, "", "Stat     Cal.Int.   \r\n", C::InStream}}},                                           // 17
    {"sbi setup B", {"--protocol", "sbi", "--unit", "g", "--capacity", "220", "--division", "0.0001"},
     {{{Stable, "load 0.1234 g"}, "\x1BP", "N     +   0.1234 g  \r\n"},                               // 20
      {{Moving, "load 5.4321 g"}, "\x1BP", "N     +   5.4321    \r\n"}}},                            // 21
    {"sbi gross ID G", {"--protocol", "sbi", "--division", "0.0001", "--set", "sbi-gross-id=G"},
     {{{Stable, "load 9.9999 kg"}, "\x1BP", "G     +   9.9999 kg \r\n"}}},                               // 22
    // Counting: the Qnt ID and pcs, blank in motion as a weight's unit is.
    {"sbi counting", Sbi({"--piece-weight", "0.5"}),
     {{{Stable, "load 126.5 g"}, "\x1BP", "Qnt   +      253 pcs\r\n"},
      {{Moving}, "\x1BP", "Qnt   +      253    \r\n"},
      {{Stable, "tare", "load 0"}, "\x1BP", "Qnt   -      253 pcs\r\n"}}},
    {"sbi counting, 16", Sbi({"--piece-weight", "0.5", "--set", "sbi-format=16"}),
     {{{Stable, "load 126.5 g"}, "\x1BP", "+      253 pcs\r\n"}}},
    {"sbi in grains", Sbi({}),
     {{{Stable, "unit gn", "load 27.34 gn"}, "\x1BP", "N     +     27.4 GN \r\n"}}},
    {"sbi WZA weigh cell", Sbi({"--set", "sbi-format=16", "--set", "sbi-auto=on"}),
     {{{Stable}, "", "+     0.00 g  \r\n", C::InStream},
      // ESC P during automatic output: one line, then the stream pauses until ESC T.
      {{}, "\x1BP", "+     0.00 g  \r\n", C::Last},
      {{}, "\x1BT", "+     0.00 g  \r\n", C::InStream}}},
};

// The program gets `--virtual` before each case's own arguments, and the host opens the terminal
// it reports.
TEST(FamilyVectors, SartoriusSbiOnTheVirtualPair) { RunFamilyCases(SbiCases); }
// The same table with `--tcp 0` instead. The expected bytes don't change, so a difference between
// the two tests points at the transport and not at the protocol.
TEST(FamilyVectors, SartoriusSbiOverTcp) { RunFamilyCases(SbiCases, true); }

// A&D, setup A: FX-3000i-like, g, d = 0.01 g, Max 3200 g.
const std::vector<std::string> AndScale = {"--protocol", "and", "--unit", "g", "--capacity", "3200", "--division", "0.01"};
// Like Sbi, but on AndScale; an empty list gives setup A unchanged.
std::vector<std::string> And(std::vector<std::string> more) {
    std::vector<std::string> args = AndScale;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// In setup A, 16.31 g after a tare at 200 g is -183.69 g, and zeroing at 10 g then unloading goes
// below the range, so the following step unloads and zeroes before it loads 12.5 g. That step's S
// waits for the reading to settle under "motion auto", hence Later. T sends nothing back here; ?PT
// then shows the 126.87 g it took, and PT: replaces that value. With error codes on, T-like
// commands are acknowledged with \x06, Q is refused between OFF and ON, and C must end the stream
// that SIR began, hence Last.
TEST(FamilyVectors, AAndD) {
    // Counting divides the load by the piece weight: 1234.5 g at 0.1 g is 12345 pieces, and 0.04 g
    // at 0.08 g is half a piece, rounded up to 1. Overload is still judged by weight, so 3300 g on
    // a 3200 g scale gives OL and no count. In the FX-120i case 27.30 GN is 1.769 g, which is what
    // the stream shows after the first U; the second U brings the grains back. Streamed replies
    // use InStream because older lines, from before the setup commands, may come first.
    RunFamilyCases({
        {"and setup A", AndScale,
         {
             {{Stable, "load 1.27 g"}, "Q\r\n", "ST,+00001.27  g\r\n"},                            // 1
             {{"load 200 g", "tare", "load 16.31 g", Moving}, "SI\r\n", "US,-00183.69  g\r\n"},   // 2
             {{Stable, "tare clear", "load 0"}, "Q\r\n", "ST,+00000.00  g\r\n"},                   // 3
             {{"load 3300 g"}, "Q\r\n", "OL,+9999999E+19\r\n"},                                    // 4
             {{"load 10 g", "zero", "load 0"}, "Q\r\n", "OL,-9999999E+19\r\n"},                    // 5
             {{"load 0", "zero", "motion auto", "load 12.5 g"}, "S\r\n", "ST,+00012.50  g\r\n", C::Later},  // 6
             {{Stable, "load 126.87 g"}, "T\r\n", ""},                                            // 7
             {{}, "?PT\r\n", "PT,+00126.87  g\r\n"},
             {{}, "Q\r\n", "ST,+00000.00  g\r\n"},
             {{"load 0"}, "Q\r\n", "ST,-00126.87  g\r\n"},                                         // 8
             {{}, "PT:100  g\r\n", ""},                                                           // 9
             {{}, "?PT\r\n", "PT,+00100.00  g\r\n"},
             {{}, "XYZ\r\n", ""},                                                                 // 11
             {{}, "PT:+001000.0 g\r\n", ""},
             {{}, "?PT\r\n", "PT,+01000.00  g\r\n"},
         }},
        {"and terminator CR", And({"--set", "and-terminator=cr"}), {{{Stable, "load 1.27 g"}, "Q\r", "ST,+00001.27  g\r"}}},  // 10
        {"and DP format", And({"--set", "and-format=dp"}), {{{Stable, "load 1.27 g"}, "Q\r\n", "WT      +1.27  g\r\n"}}},  // 12
        {"and NU format", And({"--set", "and-format=nu"}), {{{Stable, "load 1.27 g"}, "Q\r\n", "+00001.27\r\n"}}},          // 13
        {"and setup B", And({"--set", "and-error-codes=on"}),
         {
             {{Stable, "load 1 g"}, "R\r\n", "\x06\r\n\x06\r\n", C::Later},                        // 14
             {{}, "XYZ\r\n", "EC,E01\r\n"},                                                       // 15
             {{}, "OFF\r\n", "\x06\r\n"},
             {{}, "Q\r\n", "EC,E02\r\n"},                                                         // 16
             {{}, "ON\r\n", "\x06\r\n"},
             {{}, "PT:abc  g\r\n", "EC,E06\r\n"},                                                 // 17
             {{}, "SIR\r\n", "ST,+00000.00  g\r\n", C::InStream},                                 // 18
             {{}, "C\r\n", "\x06\r\n", C::Last},
         }},
        {"and EK/EJ overload", {"--protocol", "and", "--unit", "g", "--capacity", "3200", "--division", "0.1", "--set", "and-overload-layout=ek-ej"},
         {{{Stable, "load 3300 g"}, "Q\r\n", "OL,+999999.9  g\r\n"},                         // setup D
          {{"load 10 g", "zero", "load 0"}, "Q\r\n", "OL,-999999.9  g\r\n"}}},
        {"and setup C", {"--protocol", "and", "--unit", "g", "--capacity", "122", "--division", "0.001"},
         {{{Stable, "load 12.007 g"}, "S\r\n", "ST,+0012.007  g\r\n"}}},                          // 19
        // The FX-120i in grains (d = 0.02 GN), set up for a trickler: stream mode, 19200 8-N-1, 20 a second.
        {"and setup C in grains",
         {"--protocol", "and", "--unit", "g", "--capacity", "122", "--division", "0.001", "--line", "19200,8N1", "--set",
          "and-output=stream", "--set", "and-refresh-ms=50"},
         {
             {{Stable, "unit gn", "load 27.34 gn"}, "", "ST,+00027.34 GN\r\n", C::InStream},  // 20
             {{Moving, "load 27.30 gn"}, "", "US,+00027.30 GN\r\n", C::InStream},            // 21
             {{Stable}, "U\r\n", "ST,+0001.769  g\r\n", C::InStream},  // the MODE key: grams, then grains again
             {{}, "U\r\n", "ST,+00027.30 GN\r\n", C::InStream},
         }},
        {"and preset tare in grains", And({}),
         {{{Stable, "unit gn"}, "PT:100 GN\r\n", ""}, {{}, "?PT\r\n", "PT,+000100.0 GN\r\n"}}},
        {"and setup D, counting", And({"--piece-weight", "0.1"}),
         {
             {{Stable, "load 1234.5 g"}, "Q\r\n", "QT,+00012345 PC\r\n"},  // setup D
             {{Moving}, "SI\r\n", "US,+00012345 PC\r\n"},
             {{Stable, "tare", "load 0"}, "Q\r\n", "QT,-00012345 PC\r\n"},
             {{}, "?PT\r\n", "PT,+01234.50  g\r\n"},  // the tare stays a weight
             {{"tare clear", "load 3300 g"}, "Q\r\n", "OL,+9999999E+19\r\n"},
             {{"load 0.04 g", "count 0.08 g"}, "Q\r\n", "QT,+00000001 PC\r\n"},  // half a piece counts one
             {{"count off"}, "Q\r\n", "ST,+00000.04  g\r\n"},
         }},
        {"and counting, EK/EJ overload",
         {"--protocol", "and", "--unit", "g", "--capacity", "3200", "--division", "0.1", "--set",
          "and-overload-layout=ek-ej", "--piece-weight", "2"},
         {{{Stable, "load 3300 g"}, "Q\r\n", "OL,+99999999 PC\r\n"},
          {{"load 24 g"}, "Q\r\n", "QT,+00000012 PC\r\n"}}},
        {"and counting, CSV", And({"--set", "and-format=csv", "--piece-weight", "2"}),
         {{{Stable, "load 24 g"}, "Q\r\n", "QT,+00000012, PC\r\n"}}},
    });
}

// Ohaus, Scout profile: g, d = 0.01 g, Max 220 g, OK! answers on.
const std::vector<std::string> OhausScale = {"--protocol", "ohaus", "--unit", "g", "--capacity", "220", "--division", "0.01"};

// The Scout case keeps one tare through several steps: T at 100 g makes the reading 0.00 with N,
// unloading makes it -100.00, and PT still reports 100.00. Commands are case-sensitive, so "ip"
// gets ES like an unknown one, and so does a print at 230 g, over the 220 g Max. After 0RL a Z
// brings nothing at all; 1RL turns the answers on again and is itself answered, which the later
// steps need. In kg, the 0.01 g division becomes 0.00001 kg, so 5 g is printed with five decimals.
TEST(FamilyVectors, Ohaus) {
    // Three copies of the Scout arguments, each changed by one setting below. The 300 ms timeout
    // keeps the SP case short: its ES comes well within the five seconds that Later allows.
    std::vector<std::string> scoutPro = OhausScale, as = OhausScale, slow = OhausScale;
    scoutPro.insert(scoutPro.end(), {"--set", "ohaus-profile=scoutpro"});
    as.insert(as.end(), {"--set", "ohaus-profile=as"});
    slow.insert(slow.end(), {"--set", "ohaus-sp-timeout-ms=300"});
    // In the tare-in-motion case OK! only means that the command was accepted. The next print
    // still shows 50.00 with the motion mark, the empty exchange checks that nothing is sent
    // unasked for 150 ms, and only after "motion off" does the print read 0.00 with N. In grains,
    // 12.34 g is about 190.44 grn, and the nearest step of 0.2 is 190.4.
    RunFamilyCases({
        {"ohaus scout", OhausScale,
         {
             {{Stable, "load 12.34 g"}, "IP\r\n", "     12.34 g   \r\n"},       // 1
             {{Moving}, "IP\r\n", "     12.34 g ? \r\n"},                    // 2
             {{Stable, "load 0"}, "IP\r", "      0.00 g   \r\n"},             // 3
             {{"load 100 g"}, "T\r\n", "OK!\r\n"},                            // 4
             {{}, "IP\r\n", "      0.00 g   N\r\n"},
             {{"load 0"}, "IP\r\n", "   -100.00 g   N\r\n"},                   // 5
             {{}, "PT\r\n", "    100.00 g   T\r\n"},                          // 6
             {{}, "1M\r\n", "OK!\r\n"},                                       // 7
             {{}, "1U\r\n", "OK!\r\n"},
             {{}, "0FMT\r\n", "OK!\r\n"},
             {{}, "ON\r\n", "OK!\r\n"},
             {{}, "Z\r\n", "OK!\r\n"},
             {{}, "XYZ\r\n", "ES\r\n"},                                       // 8
             {{}, "ip\r\n", "ES\r\n"},
             {{"load 230 g"}, "IP\r\n", "ES\r\n"},                             // 10
             {{"load 0"}, "V\r\n", "ES\r\n"},                                  // 13
             {{}, "0RL\r\n", ""},                                             // 12
             {{}, "Z\r\n", ""},
             {{}, "1RL\r\n", "OK!\r\n"},
             {{"load 5 g"}, "2U\r\n", "OK!\r\n"},
             {{}, "IP\r\n", "   0.00500 kg   \r\n"},  // 0.01 g in kg
         }},
        {"ohaus SP gives up", slow, {{{Moving}, "SP\r\n", "ES\r\n", C::Later}}},                 // 9
        // A tare while moving: accepted at once, taken once the reading settles.
        {"ohaus tare in motion", OhausScale,
         {{{"motion auto", "load 50 g"}, "T\r\n", "OK!\r\n"},
          {{}, "IP\r\n", "     50.00 g ? \r\n"},
          {{}, "", "", C::AtOnce},
          {{"motion off"}, "IP\r\n", "      0.00 g   N\r\n", C::Later}}},
        {"ohaus kg", {"--protocol", "ohaus"}, {{{Stable, "load 1.234"}, "IP\r\n", "     1.234 kg   \r\n"}}},  // 11
        {"ohaus grains", OhausScale,
         {{{Stable, "load 12.34 g"}, "10U\r\n", "OK!\r\n"},
          {{}, "IP\r\n", "     190.4 grn   \r\n"},  // 0.01 g is 0.15 grn: steps of 0.2
          {{}, "PU\r\n", "grn\r\n"}}},
        {"ohaus scoutpro", scoutPro, {{{Moving, "load 12.34 g"}, "IP\r\n", "       12.34 g     ?           \r\n"}}},  // 14
        {"ohaus as", as, {{{Moving, "load 12.34 g"}, "IP\r\n", "    12.34 g    ?\r\n"}}},     // 15
    });
}

// CAS: PD-II tests kg, d = 0.005 kg, Max 15 kg; indicators kg, d = 0.01 kg, Max 30 kg, device ID 1.
const std::vector<std::string> PdScale = {"--capacity", "15", "--division", "0.005"};
// Arguments for a 15 kg scale with 0.005 kg divisions under the given protocol. The Dini, KERN and
// ENQ tests below use it as well, so changing PdScale changes their expected replies too.
std::vector<std::string> Pd(const char* protocol) {
    std::vector<std::string> args = {"--protocol", protocol};
    args.insert(args.end(), PdScale.begin(), PdScale.end());
    return args;
}
// Arguments for the indicator scale, followed by the case's own settings. No unit is given, and
// the replies are in kg.
std::vector<std::string> Indicator(std::vector<std::string> more) {
    std::vector<std::string> args = {"--protocol", "cas-indicator", "--capacity", "30", "--division", "0.01"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// In cas-w the weight goes out as five digits without a point: 1.235 kg is 01235. The host's \r
// after a reply ends the exchange. The last steps show what it changes: while it is still owed, a
// new load of 1.240 is sent unasked, and once it has come, 1.250 brings nothing. Literals are
// split after \x02 where a digit or a letter from A to F follows, because a hex escape takes in
// every hex digit after it; "\x02?A" needs no split, as the question mark ends the escape.
TEST(FamilyVectors, CasPdII) {
    // The byte before \x03 is a check: in cas-icl the XOR of the characters after \x02. For
    // ")00000" the five zeros leave 0x30, and 0x30 XOR 0x29 is 0x19. cas-samsung does the same
    // from the S or U up to "kg", so changing a weight in these vectors means working the byte out
    // again. The cas-icl reply in motion is one zero byte, built with a count because a "\0"
    // literal would become an empty string, which the runner takes as "nothing comes".
    RunFamilyCases({
        {"cas-w", Pd("cas-w"),
         {
             {{Stable, "load 1.235"}, "W", "\x02" "01235\r"},   // 1
             {{}, "\r", ""},
             {{"load 0"}, "W", "\x02" "00000\r"},                // 2
             {{}, "\r", ""},
             {{Moving, "load 1.235"}, "W", "\x02?A\r"},         // 3
             {{}, "\r", ""},
             {{Stable, "load 15.1"}, "W", "\x02?B\r"},          // 4
             {{}, "\r", ""},
             {{"load 0.05", "zero", "load 0"}, "W", "\x02?D\r"},  // 5
             {{}, "\r", ""},
             {{"load 0", "zero", "load 1.235"}, "W", "\x02" "01235\r"},  // 6
             {{"load 1.240"}, "", "\x02" "01240\r", C::Later},
             {{}, "\r", ""},
             {{"load 1.250"}, "", ""},
         }},
        {"cas-icl", Pd("cas-icl"),
         {
             {{Stable, "load 1.235"}, "\x05", ""},                                       // 7
             {{}, "\x12", "\x06\x02)01235\x1C\x03"},
             {{}, "\x02)01235\x1C\x03", "\r"},                                           // 8
             {{"load 0"}, "\x05", ""},                                                   // 9
             {{}, "\x12", "\x06\x02)00000\x19\x03"},
             {{"load 15.1"}, "\x05", ""},                                                // 10
             {{}, "\x12", std::string("\x06\x02" "900000\x09\x03")},
             {{Moving, "load 1.235"}, "\x05", ""},                                       // 11
             {{}, "\x12", std::string(1, '\0')},
         }},
        {"cas-samsung", Pd("cas-samsung"),
         {
             {{Stable, "load 1.235"}, "\x05", "\x06"},                                   // 12
             {{}, "\x11", "\x01\x02S 01.235kgd\x03\x04"},
             {{Moving, "load 1.240"}, "\x11", "\x01\x02U 01.240kg`\x03\x04"},            // 13
             {{Stable, "load 0"}, "\x11", "\x01\x02S 00.000kga\x03\x04"},                 // 14
             {{"load 0.1", "tare", "load 0.05"}, "\x11", "\x01\x02S-00.050kgi\x03\x04"},  // 15
             {{"tare clear", "load 15.1"}, "\x11", "\x01\x02SFFFFFFFkg\x19\x03\x04"},     // 16
             {{}, "\x12", "\x15"},                                                       // 17
         }},
    });
}

TEST(FamilyVectors, CasIndicators) {
    // The format names count whole lines with \r\n: eight characters of weight make the 10-byte
    // line, and "ST,GS," before it and "kg" after it make 18. In request mode the first step sends
    // nothing and expects nothing, which proves that the stream is off before \x01 asks for a
    // line. In NT-500 mode a command is echoed when done, refused with "!" in motion and answered
    // "?" when unknown; one for device 02 gets no answer.
    RunFamilyCases({
        {"cas-indicator 22-byte stream", Indicator({}),
         {
             {{Stable, "load 12.34"}, "", "ST,GS,1\xC4,00012.34 kg\r\n", C::InStream},                 // 18
             {{Moving, "load 12.36"}, "", "US,GS,1\x84,00012.36 kg\r\n", C::InStream},                 // 19
             {{Stable, "load 9.84", "tare", "load 12.34"}, "", "ST,NT,1\xC2,00002.50 kg\r\n", C::InStream},  // 20
             {{"tare clear", "load 0"}, "", "ST,GS,1\xC5,00000.00 kg\r\n", C::InStream},              // 21
             {{"load 9.84", "tare", "load 8.59"}, "", "ST,NT,1\xC2,-0001.25 kg\r\n", C::InStream},    // 22
         }},
        {"cas-indicator lamp bit 5", Indicator({"--set", "cas-indicator-lamp-bit5=1"}),
         {{{Stable, "load 12.34"}, "", "ST,GS,1\xE4,00012.34 kg\r\n", C::InStream}}},                   // 23
        {"cas-indicator raw ID", Indicator({"--set", "cas-indicator-id-encoding=raw"}),
         {{{Stable, "load 12.34"}, "", std::string("ST,GS,\x01\xC4,00012.34 kg\r\n"), C::InStream}}},   // 24
        {"cas-indicator 10-byte", Indicator({"--set", "cas-indicator-format=10"}),
         {{{Stable, "load 12.34"}, "", "00012.34\r\n", C::InStream}}},                                  // 25
        {"cas-indicator 18-byte", Indicator({"--set", "cas-indicator-format=18"}),
         {{{Stable, "load 12.34"}, "", "ST,GS,00012.34kg\r\n", C::InStream}}},                          // 26
        {"cas-indicator on request", Indicator({"--set", "cas-indicator-mode=request"}),
         {{{Stable, "load 12.34"}, "", ""}, {{}, "\x01", "ST,GS,1\xC4,00012.34 kg\r\n", C::Later}}},    // 27
        {"cas-indicator NT-500", Indicator({"--set", "cas-indicator-mode=nt500"}),
         {
             {{Stable, "load 12.34"}, "01RW\r\n", "ST,GS,1\xC4,00012.34 kg\r\n"},  // 28
             {{"load 0.1"}, "01MZ\r\n", "01MZ\r\n"},                                // 29
             {{Moving}, "01MZ\r\n", "!\r\n"},                                       // 30
             {{}, "01XX\r\n", "?\r\n"},                                             // 31
             {{}, "02RW\r\n", ""},
         }},
        {"cas-indicator CI-200", Indicator({"--set", "cas-indicator-mode=ci200"}),
         {
             {{Stable, "load 12.34"}, "D01KW\r\n", "ST,GS,1\xC4,00012.34 kg\r\n"},  // 32
             {{"load 0.1"}, "D01KZ\r\n", "D01KZ\r\n"},                               // 33
         }},
    });
}

// Dini and KERN: kg, d = 0.005 kg, Max 15 kg (KERN DE Max 35 kg).
TEST(FamilyVectors, DiniArgeo) {
    // The AF string gives the gross weight and then the tare, so 1.735 with a tare of 0.5 stays
    // 1.735; REXT gives the net weight, 1.235 - 0.5 = 0.735. PT marks a tare that was entered as a
    // number, by "tare 0.5" or W0.5, and not weighed. Zeroing at 0.2 and unloading gives -0.200
    // and UL, while -0.050 still counts as stable. The ZERO command then has to clear that offset,
    // or the later 1.235 would read 1.185. With an address set, replies carry it too, and requests
    // for another address get silence.
    RunFamilyCases({
        {"dini AF string", Pd("dini"),
         {
             {{Stable, "load 1.235"}, "READ\r\n", "ST,1,     1.235kg,       0.000kg\r\n"},                   // 1
             {{}, "R\r\n", "ST,1,     1.235kg,       0.000kg\r\n"},                                          // 2
             {{Moving, "load 1.240"}, "READ\r\n", "US,1,     1.240kg,       0.000kg\r\n"},                   // 3
             {{Stable, "load 0.5", "tare", "load 1.735"}, "READ\r\n", "ST,1,     1.735kg,       0.500kg\r\n"},  // 4
             {{"tare clear", "tare 0.5"}, "READ\r\n", "ST,1,     1.735kg,PT     0.500kg\r\n"},               // 5
             {{"tare clear", "load 15.1"}, "READ\r\n", "OL,1,    15.100kg,       0.000kg\r\n"},              // 6
             {{"load 0.2", "zero", "load 0"}, "READ\r\n", "UL,1,    -0.200kg,       0.000kg\r\n"},           // 7
             {{"load 0.05", "zero", "load 0"}, "READ\r\n", "ST,1,    -0.050kg,       0.000kg\r\n"},          // 8
             {{}, "ZERO\r\n", "OK\r\n"},                                                                    // 10
             {{Moving}, "Z\r\n", "ERR03\r\n"},                                                              // 11
             {{Stable, "load 1.235"}, "TARE\r\n", "OK\r\n"},                                                // 12
             {{}, "READ\r\n", "ST,1,     1.235kg,       1.235kg\r\n"},
             {{}, "C\r\n", "OK\r\n"},                                                                       // 13
             {{}, "PCOK\r\n", "OK\r\n"},                                                                    // 14
             {{}, "HELLO\r\n", "ERR04\r\n"},                                                                // 15
             {{}, "W0.5\r\n", "OK\r\n"},
             {{}, "READ\r\n", "ST,1,     1.235kg,PT     0.500kg\r\n"},
             {{}, "REXT\r\n", "1,ST,     0.735,PT     0.500,         0,         0,kg\r\n"},
         }},
        {"dini Standard string", {"--protocol", "dini", "--capacity", "15", "--division", "0.005", "--set", "dini-string=standard"},
         {{{Stable, "load 1.235"}, "READ\r\n", "ST,GS,   1.235,kg\r\n"}}},                                 // 9
        {"dini RS-485 address", {"--protocol", "dini", "--capacity", "15", "--division", "0.005", "--set", "dini-address=01"},
         {{{Stable, "load 1.235"}, "01READ\r\n", "01ST,1,     1.235kg,       0.000kg\r\n"},                 // 16
          {{}, "02READ\r\n", ""}}},
    });
}

// The DE scale has its own Max of 35 kg, so 35.1 gives Error. The commands "t" and, in the ST,GS
// case, "Z" have no reply; the "w" or "W" after each one reads 0.000 and shows that it worked.
TEST(FamilyVectors, Kern) {
    const std::vector<std::string> de = {"--protocol", "kern", "--capacity", "35", "--division", "0.005"};
    // `flag` changes only the M setting of the DE scale, while `stgs` starts from the 15 kg
    // arguments. Its commands are capitals, and NT replaces GS once a tare is set: 2.235 - 1 =
    // 1.235.
    std::vector<std::string> flag = de, stgs = Pd("kern");
    flag.insert(flag.end(), {"--set", "kern-m-flag=M"});
    stgs.insert(stgs.end(), {"--set", "kern-model=stgs"});
    RunFamilyCases({
        {"kern DE", de,
         {
             {{Stable, "load 1.235"}, "w", "       1.235 kg \r\n"},                    // 17
             {{Moving, "load 1.240"}, "w", "       1.240    \r\n"},                    // 18
             {{Stable, "load 0.05", "zero", "load 0"}, "w", " -     0.050 kg \r\n"},   // 19
             {{"load 0", "zero", "load 1.235"}, "s", "       1.235 kg \r\n"},         // 20
             {{}, "t", ""},                                                            // 21
             {{}, "w", "       0.000 kg \r\n"},
             {{"tare clear", "load 35.1"}, "w", "           Error\r\n"},              // 22
             {{}, "x", ""},
         }},
        {"kern DE M flag", flag, {{{Stable}, "w", "M      0.000 kg \r\n"}}},           // 23
        {"kern ST,GS", stgs,
         {
             {{Stable, "load 1.235"}, "W", "ST,GS     1.235kg\r\n"},                  // 24
             {{Moving, "load 1.240"}, "W", "US,GS     1.240kg\r\n"},                  // 25
             {{Stable, "load 1", "tare", "load 2.235"}, "S", "ST,NT     1.235kg\r\n"},  // 26
             {{"tare clear", "load 0.1"}, "Z", ""},                                     // 27
             {{}, "W", "ST,GS     0.000kg\r\n"},
         }},
    });
}

// Adam: kg, d = 0.01 kg, Max 60 kg.
TEST(FamilyVectors, Adam) {
    // On the CPWplus G, N and T ask for gross, net and tare: 2 kg with a tare of 1 kg gives 2.00,
    // 1.00 and 1.00, and 0.5 kg gives a net of -0.50. The PRINT key sends the gross weight with no
    // request. On the AZextra a second P with the same load on brings nothing, nor does P on the
    // empty scale; the new load of 1.5 kg prints again, so the order of these steps matters.
    RunFamilyCases({
        {"adam CPWplus", {"--protocol", "adam", "--capacity", "60", "--division", "0.01"},
         {
             {{Stable, "load 1", "tare", "load 2"}, "G\r\n", "G + 2.00 kg\r\n"},  // 28
             {{}, "N\r\n", "N + 1.00 kg\r\n"},                                    // 29
             {{}, "T\r\n", "T + 1.00 kg\r\n"},                                    // 30
             {{"load 0.5"}, "N\r\n", "N - 0.50 kg\r\n"},                          // 31
             {{"key print"}, "", "G + 0.50 kg\r\n"},
         }},
        {"adam AZextra", {"--protocol", "adam", "--capacity", "60", "--division", "0.005", "--set", "adam-model=azextra"},
         {
             {{Stable, "load 1.235"}, "P\r\n", "     1.235kg\r\n"},  // 32
             {{}, "P\r\n", ""},
             {{"load 0"}, "P\r\n", ""},
             {{"load 1.5"}, "P\r\n", "     1.500kg\r\n"},
         }},
    });
}

// The ENQ family: kg, d = 0.005 kg, Max 15 kg.
TEST(FamilyVectors, EnqPolledCheckoutScales) {
    // Variants of the 15 kg scale, each changed by one setting below, except `wide`, which is
    // written out because Pd fixes the capacity at 15 kg.
    std::vector<std::string> digits = Pd("prix"), wide = {"--protocol", "prix", "--capacity", "30", "--division", "0.005"},
                             self = Pd("prix"), c = Pd("prix"), single = Pd("filizola");
    digits.insert(digits.end(), {"--set", "prix-zero-reply=digits"});
    self.insert(self.end(), {"--set", "prix-frame=selfcheckout"});
    c.insert(c.end(), {"--set", "prix-frame=c"});
    single.insert(single.end(), {"--set", "filizola-status=single"});
    RunFamilyCases({
        {"prix", Pd("prix"),
         {
             {{Stable, "load 1.235"}, "\x05", "\x02" "01235\x03"},                 // 1
             {{Moving}, "\x05", "\x02IIIII\x03"},                                 // 2
             {{Stable, "load 0.05", "zero", "load 0"}, "\x05", "\x02NNNNN\x03"},  // 3
             {{"load 0", "zero", "load 15.1"}, "\x05", "\x02SSSSS\x03"},          // 4
             {{"load 0"}, "\x05", ""},                                            // 5
             {{"power off", "power on"}, "\x05", "\x02" "CCCCC\x03"},             // 7
             {{}, "\x02" "001250\x03", "\x06"},                                   // 8
         }},
        {"prix zero digits", digits, {{{Stable}, "\x05", "\x02" "00000\x03"}}},   // 5
        {"prix 30 kg", wide, {{{Stable, "load 12.345"}, "\x05", "\x02" "12345\x03"}}},  // 6
        {"prix self-checkout", self,
         {{{Stable, "load 1.235"}, "\x05", "\x02+001,235\x03"},                   // 9
          {{Moving}, "\x05", "\x02+III,III\x03"},                                 // 10
          {{}, "T", ""}}},
        {"prix protocol C", c, {{{Stable, "load 1.235"}, "\x05", "\x02" "01.235\r"}}},  // 11
        {"filizola", Pd("filizola"), {{{Stable, "load 1.235"}, "\x05", "\x02" "01235\x03"}}},  // 12
        {"filizola single", single, {{{Moving, "load 1.235"}, "\x05", "\x02I\x03"}}},          // 13
        {"urano", Pd("urano"),
         {{{Stable, "load 1.235"}, "\x05", " * PESO: 1,235kg\r\n"},                       // 14
          {{Moving, "load 1.240"}, "\x05", "   PESO: 1,240kg\r\n"},                       // 15
          {{Stable, "load 0.05", "zero", "load 0"}, "\x05", " * PESO:-0,050kg\r\n"},      // 16
          {{}, "\x04", " * PESO:-0,050kg\r\n"}}},
        {"dialog1", Pd("dialog1"),
         {{{Stable, "load 1.235"}, "\x05", "01235\x1E"},  // 17
          {{"load 0"}, "\x05", "00000\x1E"},              // 18
          {{Moving, "load 1"}, "\x05", ""}}},             // 19
    });
}

}  // namespace
