// Under Wine: the harness (tests/wine/run.sh) makes socat pseudo-terminal
// pairs before the test program starts, maps both ends of each to COM ports
// and lists them in SIMBALANZA_PTY_PAIRS as "COMlink:COMhost ...". Each
// PtyPair takes the next pair; the test opens the host's port itself.
#include "PtyPair.h"

#include "ComPort.h"

#include "WindowsApi.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Pair {
    std::string link, host;
};

std::vector<Pair> MappedPairs() {
    std::vector<Pair> pairs;
    const char* list = std::getenv("SIMBALANZA_PTY_PAIRS");
    std::istringstream words(list ? list : "");
    for (std::string word; words >> word;) {
        const auto colon = word.find(':');
        if (colon != std::string::npos) pairs.push_back({word.substr(0, colon), word.substr(colon + 1)});
    }
    return pairs;
}

std::size_t Waiting(HANDLE h) {
    DWORD errors = 0;
    COMSTAT status{};
    return ::ClearCommError(h, &errors, &status) ? status.cbInQue : 0;
}

std::string ReadUntil(HANDLE h, std::size_t count, std::chrono::milliseconds quiet,
                      std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    auto lastByte = Clock::now();
    std::string got;
    while (got.size() < count) {
        const auto now = Clock::now();
        if (now > deadline || (!got.empty() && now - lastByte > quiet)) break;
        char buffer[4096];
        const std::size_t want = std::min(sizeof buffer, count - got.size());
        DWORD n = 0;
        if (!::ReadFile(h, buffer, static_cast<DWORD>(want), &n, nullptr)) break;
        if (n == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        got.append(buffer, n);
        lastByte = Clock::now();
    }
    return got;
}

}  // namespace

PtyPair::PtyPair() {
    static std::size_t taken = 0;
    const std::vector<Pair> pairs = MappedPairs();
    if (taken >= pairs.size())
        throw std::runtime_error("no pseudo-terminal pair left: run the tests through ctest, "
                                 "whose harness maps them (tests/wine/run.sh)");
    const Pair& pair = pairs[taken++];
    FPortName = pair.link;
    FHost = ToTHandle(OpenRawCom(pair.host));
}

PtyPair::~PtyPair() {
    if (FLinkEnd != INVALID_HANDLE_VALUE) ::CloseHandle(ToHandle(FLinkEnd));
    CloseHost();
}

std::string PtyPair::DevicePath() const { return "\\\\.\\" + FPortName; }

void PtyPair::CloseHost() {
    // socat ends once its host side is closed, and the link's end hangs up.
    if (FHost != INVALID_HANDLE_VALUE) ::CloseHandle(ToHandle(FHost));
    FHost = INVALID_HANDLE_VALUE;
}

void PtyPair::QueueForLink(const std::string& bytes) {
    // Wine doesn't make serial opens exclusive, so the link can still open it.
    HANDLE linkEnd = OpenRawCom(FPortName);
    FLinkEnd = ToTHandle(linkEnd);
    Send(bytes);
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (Waiting(linkEnd) < bytes.size() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PtyPair::Send(const std::string& bytes) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        DWORD n = 0;
        if (!::WriteFile(ToHandle(FHost), bytes.data() + sent, static_cast<DWORD>(bytes.size() - sent), &n,
                         nullptr))
            throw std::runtime_error("host write failed");
        sent += n;
    }
}

std::string PtyPair::Receive(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const {
    return ReadUntil(ToHandle(FHost), std::string::npos, quiet, limit);
}

std::string PtyPair::ReceiveExactly(std::size_t count, std::chrono::milliseconds limit) const {
    return ReadUntil(ToHandle(FHost), count, limit, limit);
}
