// Protocol files and the requests a host sends to one: any text is read
// without a crash, a fault or a protocol; any bytes against a protocol read
// (or one of the families built in) get replies of bounded size, never a crash.
//
// Input: a selector byte; below 0xF0 it picks a built-in family, and the rest
// is deliveries. From 0xF0 on, the rest is a file's text up to a NUL, then
// deliveries. A delivery is a length byte, a byte of time passing (in 10 ms),
// then that many bytes.
#include "BuiltInFiles.h"
#include "DescribedProtocol.h"
#include "ProtocolFile.h"
#include "ProtocolNames.h"
#include "Scale.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace described;

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

std::unique_ptr<Protocol> Family(std::uint8_t selector) {
    static const std::vector<ProtocolEntry> families = BuiltInFileProtocols();
    return families[selector % families.size()].Make();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::size_t at = 1;
    std::unique_ptr<Protocol> protocol;
    if (data[0] < 0xF0) {
        protocol = Family(data[0]);
    } else {
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(data + 1, 0, size - 1));
        const std::size_t length = end ? static_cast<std::size_t>(end - data - 1) : size - 1;
        const std::string text(reinterpret_cast<const char*>(data + 1), length);
        const ProtocolFileRead read = ReadProtocolText(text, "fuzz.toml");
        Check(read.description != nullptr || !read.errors.empty(), "a file that isn't read says why");
        for (const FileError& e : read.errors) Check(!e.message.empty(), "every fault says what it is");
        if (!read.description) return 0;
        protocol = EntryOf(read.description, "fuzz.toml").Make();
        at = 1 + length + 1;
    }
    Check(protocol != nullptr, "a protocol read makes one");
    ScaleSettings settings;
    Scale scale(settings);
    auto now = Scale::Clock::now();
    scale.SetLoad(1'250'000'000, now);
    protocol->PowerUp(scale, now);
    while (at + 2 <= size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 2);
        now += std::chrono::milliseconds(10 * data[at + 1]);
        const std::string request(reinterpret_cast<const char*>(data + at + 2), length);
        at += 2 + length;
        const std::string reply = protocol->Reply(request, scale, now);
        Check(reply.size() <= 2 * Template::LongestOutput + Template::LongestOutput * request.size(),
              "a reply no longer than its templates allow");
        const std::string unasked = protocol->Due(scale, now);
        Check(unasked.size() <= 8 * Template::LongestOutput, "unasked output bounded");
        const auto next = protocol->NextDue(scale, now);
        Check(!next || *next > now - std::chrono::hours(1), "next moment is not in the far past");
        scale.SetLoad(static_cast<Mass>(data[at - 1]) * 100'000'000, now);
    }
    return 0;
}
