// A port that is lost comes back by itself: socat killed and started again
// under the same link names, as a user restarts a virtual pair.
#include "LinkFixture.h"
#include "MainThread.h"
#include "RecordingPort.h"
#include "SocatPair.h"
#include "WriteAll.h"
#include "uEnlace.h"
#include "uPeso.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The host program on the other end of the pair.
class Host {
public:
    explicit Host(const std::string& path) : FFd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~Host() {
        if (FFd >= 0) ::close(FFd);
    }
    bool Valid() const { return FFd >= 0; }

    // Sends `request` and plays the main thread until `count` bytes came back.
    std::string Ask(const std::string& request, std::size_t count,
                    std::chrono::milliseconds limit = 3s) const {
        if (!WriteAll(FFd, request.data(), request.size())) return "(write failed)";
        std::string got;
        PumpUntil(
            [&] {
                pollfd p{FFd, POLLIN, 0};
                char buffer[64];
                if (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
                    const ssize_t n = ::read(FFd, buffer, sizeof buffer);
                    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
                }
                return got.size() >= count;
            },
            limit);
        return got;
    }

private:
    int FFd;
};

class Reapertura : public ::testing::TestWithParam<TEspera> {
protected:
    void Start() {
        enlace = std::make_unique<TThreadEnlace>(par.LinkPort(), true, sistema, LineSettings{}, GetParam());
        enlace->OnRecibir([](TThreadEnlace*, std::string dato, std::string& r) { r = Responder(dato, 12345); });
        enlace->OnConexion([this](TThreadEnlace*, bool conectado) { avisos.push_back(conectado); });
    }

    SocatPair par;
    RecordingPort sistema;
    std::unique_ptr<TThreadEnlace> enlace;
    std::vector<bool> avisos;
};

TEST_P(Reapertura, AnswersResumeAfterTheFarEndComesBack) {
    Start();
    {
        Host host(par.HostPath());
        ASSERT_TRUE(host.Valid());
        ASSERT_EQ(host.Ask("$\r", 8), "012.345\r");
    }
    par.Kill();
    PumpFor(200ms);
    par.Start();
    Host host(par.HostPath());
    ASSERT_TRUE(host.Valid());
    // Reopened about once a second: answering again within a few attempts.
    const auto hasta = Clock::now() + 5s;
    std::string respuesta;
    while (respuesta != "012.345\r" && Clock::now() < hasta) respuesta = host.Ask("$\r", 8, 200ms);
    EXPECT_EQ(respuesta, "012.345\r") << "answers never resumed";
    // The dead descriptor was given up once, and both changes were told.
    EXPECT_EQ(sistema.closes.load(), 1);
    EXPECT_EQ(avisos, (std::vector<bool>{false, true}));
    EXPECT_TRUE(enlace->Conectado());
}

TEST_P(Reapertura, WhileLostItNeitherSpinsNorHoldsTheDeviceAndStopsAtOnce) {
    Start();
    const int puerto = static_cast<int>(sistema.lastHandle.load());
    par.Kill();
    ASSERT_TRUE(PumpUntil([&] { return avisos.size() == 1; }, 2s));
    EXPECT_EQ(::fcntl(puerto, F_GETFD), -1) << "the dead descriptor is still held";
    const int polls = sistema.polls.load(), waits = sistema.waits.load(), opens = sistema.opens.load();
    PumpFor(1500ms);
    // Nothing to poll or wait on while lost, and a port that isn't there doesn't open.
    EXPECT_EQ(sistema.polls.load(), polls);
    EXPECT_EQ(sistema.waits.load(), waits);
    EXPECT_EQ(sistema.opens.load(), opens) << "a missing port opened";
    const auto parada = Clock::now();
    enlace.reset();
    EXPECT_LT(Clock::now() - parada, 500ms) << "the stop waited for the next attempt";
}

INSTANTIATE_TEST_SUITE_P(BothWaits, Reapertura, ::testing::ValuesIn(Esperas), EsperaName);

}  // namespace
