// The feed's messages written by hand are the very text the JSON library
// writes of them, whatever the bytes: a tab parses either the same way.
#include "LiveMessages.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Builds traffic messages with TrafficMessage and checks each, character for character, against
// the JSON library's dump of the same object. The cases cover all 256 byte values, no bytes at
// all, and a zero, a quote and a backslash. Both clock readings are fixed up front and passed in,
// so the expected time is exact.
TEST(LiveMessages, ATrafficMessageIsTheJsonLibrarysOwnTextOfIt) {
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    const auto steadyNow = Clock::now();
    const auto wallNow = std::chrono::system_clock::time_point(std::chrono::milliseconds(1767000000123));
    const struct {
        TrafficEvent::Kind kind;
        const char* name;
        std::string bytes;
        std::chrono::milliseconds ago;
        // The wall time less the event's age: 1767000000123 at an age of 5 ms gives 1767000000118.
        long long time;
    } cases[] = {
        {TrafficEvent::Kind::Request, "request", "$\r", std::chrono::milliseconds(0), 1767000000123},
        {TrafficEvent::Kind::Reply, "reply", "000.000\r", std::chrono::milliseconds(5), 1767000000118},
        {TrafficEvent::Kind::Unasked, "unasked", every, std::chrono::milliseconds(1000), 1766999999123},
        {TrafficEvent::Kind::Request, "request", "", std::chrono::milliseconds(0), 1767000000123},
        {TrafficEvent::Kind::Request, "request", std::string("\0\"\\", 3), std::chrono::milliseconds(0), 1767000000123},
    };
    for (const auto& c : cases) {
        const std::string message = TrafficMessage({c.kind, c.bytes, steadyNow - c.ago}, wallNow, steadyNow);
        std::string hex;
        for (const char b : c.bytes) {
            char two[4];
            // Without the cast a byte such as 0xff could be sign-extended and print as ffffffff.
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(b));
            hex += (hex.empty() ? "" : " ") + std::string(two);
        }
        // The library sorts an object's keys, so the text runs hex, kind, time, type, whatever the
        // order here.
        const json expected = {{"type", "traffic"}, {"kind", c.name}, {"hex", hex}, {"time", c.time}};
        EXPECT_EQ(message, expected.dump()) << c.name << " of " << c.bytes.size() << " bytes";
    }
}

}  // namespace
