// One protocol's request parser over any bytes and any state of the scale:
// a reply or none, never a crash, never more than the protocol can say.
//
// Input: a byte of state (unit, division, motion, tare, zero), four bytes
// of load, then deliveries, each a length byte, a byte of time passing (in
// 10 ms) and that many bytes. A length of 0 is an operator's key press
// instead, the next byte naming the key (bits 1-0) and a long press (bit 2).
#include "ProtocolNames.h"
#include "Scale.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef PROTOCOL_NAME
#error "build with PROTOCOL_NAME set to the protocol's name"
#endif

namespace {

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

const std::string name = PROTOCOL_NAME;

std::size_t Count(const std::string& text, const char* bytes) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [&](char c) { return std::string(bytes).find(c) != std::string::npos; }));
}

// The most the protocol may send for one delivery.
std::size_t MostFor(const std::string& request) {
    if (name == "dollar") return 8;
    if (name == "sics") return 400;                                   // the I0 list
    if (name == "nci" || name == "ecr") return (Count(request, "\r\n") + 1) * 20;
    // Echo or one reply a byte, and the status of a T that came before.
    if (name == "ecr8217") return (request.size() + 1) * 10;
    if (name == "sma") return Count(request, "\r") * 20;
    // One answer for each ENQ or ETX, a record 02 at most.
    if (name == "dialog") return Count(request, "\x03\x05") * 26 + (request.size() / 60 + 1) * 26;
    return 0;                                                        // toledo answers nothing
}

// The most it may send unasked at one moment.
std::size_t MostUnasked() {
    if (name == "sics") return 40;
    if (name == "sma") return 20;
    if (name == "toledo") return 18;
    if (name == "ecr8217") return 4;  // a bare T's status, once its pause is over
    return 0;
}

void CheckShape(const std::string& reply) {
    if (reply.empty()) return;
    if (name == "sics") Check(reply.size() >= 4 && reply.compare(reply.size() - 2, 2, "\r\n") == 0, "ends in CR LF");
    if (name == "nci" || name == "ecr") Check(reply.front() == '\n' && reply.back() == '\x03', "LF ... ETX");
    if (name == "sma") Check(reply.front() == '\n' && reply.back() == '\r', "LF ... CR");
    if (name == "dollar") Check(reply.size() == 8 && reply.back() == '\r', "the window's text");
    if (name == "dialog") {
        // ACK, NAK and whole records STX ... ETX, nothing between.
        for (std::size_t at = 0; at < reply.size();) {
            if (reply[at] == '\x06' || reply[at] == '\x15') {
                ++at;
                continue;
            }
            Check(reply[at] == '\x02', "a record starts with STX");
            const std::size_t end = reply.find('\x03', at);
            Check(end != std::string::npos && end - at + 1 <= 26, "a record ends in ETX, 26 bytes at most");
            at = end + 1;
        }
    }
}

void CheckFrame(const std::string& frame) {
    if (name != "toledo" || frame.empty()) return;
    Check(frame.size() == 18 && frame[0] == '\x02' && frame[16] == '\r', "an 18-byte frame");
    unsigned sum = 0;
    for (char c : frame) sum += static_cast<unsigned char>(c);
    Check((sum & 0x7F) == 0, "checksum");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint8_t flags = data[0];
    ScaleSettings settings;
    settings.unit = static_cast<Unit>(flags & 3);
    settings.capacity = 15 * NanogramsPer(settings.unit);
    const int factors[] = {1, 2, 5, 1};
    settings.division = {factors[flags >> 2 & 3], flags >> 4 & 3};
    Scale scale(settings);
    auto now = Scale::Clock::now();
    std::uint32_t raw = 0;
    for (int i = 1; i <= 4; ++i) raw = raw << 8 | data[i];
    // From nothing to twice the capacity, to the microgram of the unit.
    const Mass load = static_cast<Mass>(raw % 30'000'001u) * (NanogramsPer(settings.unit) / 1'000'000);
    if (flags & 0x40) {
        scale.SetLoad(load / 3, now);
        scale.Zero();
    }
    scale.SetLoad(load, now);
    if (flags & 0x80) scale.TakeTare();
    scale.SetMotion(static_cast<MotionMode>(raw >> 30 == 3 ? 0 : raw >> 30));

    const auto protocol = MakeProtocol(name);
    Check(protocol != nullptr, "the protocol exists");
    for (std::size_t i = 5; i + 2 <= size;) {
        if (data[i] == 0) {
            const bool held = (data[i + 1] & 4) != 0;
            const Protocol::KeyPress press = protocol->KeyPressed(static_cast<Key>(data[i + 1] & 3), held, scale, now);
            Check(press.unasked.size() <= 40, "a key press tells the host two lines at most");
            CheckShape(press.unasked);
            i += 2;
            continue;
        }
        const std::size_t length = std::min<std::size_t>(data[i], size - i - 2);
        now += std::chrono::milliseconds(10 * data[i + 1]);
        const std::string request(reinterpret_cast<const char*>(data + i + 2), length);
        i += 2 + length;

        const std::string reply = protocol->Reply(request, scale, now);
        CheckShape(reply);
        Check(reply.size() <= MostFor(request), "reply no longer than the protocol allows");
        const std::string unasked = protocol->Due(scale, now);
        Check(unasked.size() <= MostUnasked(), "unasked output no longer than one value");
        CheckShape(unasked);
        CheckFrame(unasked);
        const auto next = protocol->NextDue(scale, now);
        Check(!next || *next > now - std::chrono::hours(1), "next moment is not in the far past");
    }
    return 0;
}
