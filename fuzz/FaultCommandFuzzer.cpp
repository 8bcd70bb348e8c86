// The fault commands' parsers over any bytes, as a line of standard input,
// a PUT /faults body and a POST /unplug body: refused with a reason or
// accepted within the limits, never a crash; what is accepted shows and
// reads back as the same settings.
#include "FaultCommand.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Both ends of each range are inclusive. A NaN probability fails too, since its comparisons with 0
// and 1 are false.
void CheckWithinLimits(const FaultSettings& s) {
    Check(s.delayMs >= 0 && s.delayMs <= FaultSettings::MostMs, "delay within limits");
    Check(s.jitterMs >= 0 && s.jitterMs <= FaultSettings::MostMs, "jitter within limits");
    for (const double p : {s.drop, s.garble, s.truncate}) Check(p >= 0 && p <= 1, "a probability");
    Check(s.dropNext <= FaultSettings::MostDropNext, "drop next within limits");
    Check(s.noiseDivisions >= 0 && s.noiseDivisions <= FaultSettings::MostNoiseDivisions, "noise within limits");
}

// Both sides start from default settings, so a field that FaultFields left out would come back as
// its default and fail the comparison whenever `s` holds another value.
void CheckRoundTrip(const FaultSettings& s) {
    std::string error;
    const auto back = ParseFaultFields(FaultFields(s), error);
    // Check aborts on an empty result, so the dereference after it always has a value.
    Check(back.has_value(), "what is shown reads back");
    Check(back->AppliedTo({}) == s, "and gives the same settings");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built from pointer and size, so NUL bytes inside the input reach the parsers too.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const auto command = ParseFaultCommand(text, error)) {
        Check(error.empty(), "no error when accepted");
        const FaultSettings s = command->change.AppliedTo({});
        CheckWithinLimits(s);
        CheckRoundTrip(s);
        Check(command->count <= FaultCommand::MostGarbage, "garbage within limits");
        // Absent seconds pass; when given, they must be above zero, so 0 itself breaks the
        // invariant.
        Check(!command->seconds || (*command->seconds > 0 && *command->seconds <= FaultCommand::MostUnplugSeconds),
              "unplug seconds within limits");
    } else {
        Check(!error.empty(), "a reason when refused");
    }

    // With exceptions turned off, malformed text gives a discarded value instead of a throw that
    // would end the run as a crash.
    const nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
    if (body.is_discarded()) return 0;
    // A separate string, because `error` may still hold the command parser's reason and would
    // satisfy the check below by itself.
    std::string why;
    if (const auto change = ParseFaultFields(body, why)) {
        const FaultSettings s = change->AppliedTo({});
        CheckWithinLimits(s);
        CheckRoundTrip(s);
    } else {
        Check(!why.empty(), "a reason when a body is refused");
    }
    std::string unplugWhy;
    // Runs whether or not the body passed as fault fields, so one JSON input exercises both body
    // parsers.
    if (const auto unplug = ParseUnplugBody(body, unplugWhy))
        Check(!unplug->seconds || (*unplug->seconds > 0 && *unplug->seconds <= FaultCommand::MostUnplugSeconds),
              "unplug body within limits");
    return 0;
}
