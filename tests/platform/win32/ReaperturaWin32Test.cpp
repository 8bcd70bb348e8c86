// A COM port that is lost comes back by itself, whether the link polls or
// waits: under Wine the harness ends the pair's relay and starts it again,
// and the COM ports lead to it again.
#include "ComPort.h"
#include "MainThread.h"
#include "PairRelay.h"
#include "Wine.h"
#include "WindowsApi.h"
#include "uEnlace.h"
#include "uPeso.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Sends `request` from the host and plays the main thread until `count` bytes came back.
std::string Ask(HANDLE host, const std::string& request, std::size_t count, std::chrono::milliseconds limit) {
    DWORD n = 0;
    if (!::WriteFile(host, request.data(), static_cast<DWORD>(request.size()), &n, nullptr)) return "(write failed)";
    std::string got;
    PumpUntil(
        [&] {
            char buffer[64];
            DWORD r = 0;
            if (::ReadFile(host, buffer, sizeof buffer, &r, nullptr) && r > 0) got.append(buffer, r);
            return got.size() >= count;
        },
        limit);
    return got;
}

TEST(ReaperturaWin32, AnswersResumeAfterThePairsRelayComesBack) {
    if (!UnderWine()) GTEST_SKIP() << "needs the Wine harness's pairs; real Windows: unplug a USB adapter";
    const std::vector<std::string> pairs = HarnessWords("SIMBALANZA_PTY_PAIRS");
    ASSERT_FALSE(pairs.empty());
    const std::string link = pairs[0].substr(0, pairs[0].find(':'));
    const std::string hostPort = pairs[0].substr(pairs[0].find(':') + 1);

    for (const TEspera espera : {TEspera::Sondeo, TEspera::Puerto}) {
        SCOPED_TRACE(espera == TEspera::Sondeo ? "polling" : "waiting");
        TThreadEnlace enlace(link, true, SystemSerialPort(), LineSettings{}, espera);
        std::vector<bool> avisos;
        enlace.OnRecibir([](TThreadEnlace*, std::string dato, std::string& r) { r = Responder(dato, 12345); });
        enlace.OnConexion([&](TThreadEnlace*, bool conectado) { avisos.push_back(conectado); });
        HANDLE host = OpenRawCom(hostPort);
        ASSERT_EQ(Ask(host, "$\r", 8, 3s), "012.345\r");

        PairRelayAgain relay;
        ASSERT_TRUE(relay.Started());
        ::CloseHandle(host);
        ASSERT_TRUE(PumpUntil([&] { return !avisos.empty(); }, 3s)) << "the loss went unnoticed";
        EXPECT_FALSE(enlace.Conectado());
        ASSERT_TRUE(PumpUntil([&] { return relay.Back(); }, 5s))
            << "the relay didn't come back";

        host = OpenRawCom(hostPort);
        const auto hasta = Clock::now() + 5s;
        std::string respuesta;
        while (respuesta != "012.345\r" && Clock::now() < hasta) respuesta = Ask(host, "$\r", 8, 200ms);
        ::CloseHandle(host);
        EXPECT_EQ(respuesta, "012.345\r") << "answers never resumed";
        EXPECT_EQ(avisos, (std::vector<bool>{false, true}));
    }
}

}  // namespace
