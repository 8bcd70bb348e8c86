// The link that waits on its port: idle it neither polls nor pauses, a port
// whose waits keep ending for nothing doesn't make it spin, and a stop ends
// any wait at once.
#include "LinkFixture.h"
#include "RestlessPort.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class Espera : public LinkFixture {};

TEST_P(Espera, AnIdleLinkPollsOnlyWhenItDoesNotWait) {
    Start(true);
    SendAndWaitForRead("$\r");
    const int polls = sistema.polls.load(), pauses = sistema.pauses.load();
    PumpFor(milliseconds(500));
    if (GetParam() == TEspera::Sondeo) {
        // About 50 polls of 10 ms; a loaded machine makes fewer.
        EXPECT_GT(sistema.polls.load() - polls, 10);
    } else {
        EXPECT_LE(sistema.polls.load() - polls, 1);
        EXPECT_EQ(sistema.pauses.load(), pauses);
    }
    EXPECT_EQ(pty.Receive(), "012.345\r");
}

TEST_P(Espera, AnIdleLinkStopsAtOnce) {
    Start(true);
    SendAndWaitForRead("$\r");
    PumpFor(milliseconds(100));
    const auto inicio = Clock::now();
    enlace.reset();
    EXPECT_LT(Clock::now() - inicio, milliseconds(500));
}

INSTANTIATE_TEST_SUITE_P(BothWaits, Espera, ::testing::ValuesIn(Esperas), EsperaName);

TEST(EsperaEnVano, WaitsThatKeepEndingForNothingDoNotSpin) {
    struct Caso {
        const char* nombre;
        SerialPort::WaitEnd fin;
    };
    const Caso casos[] = {
        {"ready, nothing to read", SerialPort::WaitEnd::Readable},
        {"failed in passing", SerialPort::WaitEnd::Failed},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        RestlessPort puerto(c.fin);
        auto enlace = std::make_unique<TThreadEnlace>("ttyX", true, puerto, LineSettings{}, TEspera::Puerto);
        PumpFor(milliseconds(300));
        // A poll's pause between them makes about 30; a spin makes many thousands.
        EXPECT_LT(puerto.polls.load(), 100);
        EXPECT_GT(puerto.polls.load(), 0);
        EXPECT_EQ(puerto.pauses.load(), 0) << "the window's pause is no part of a waiting link";
        const auto inicio = Clock::now();
        enlace.reset();
        EXPECT_LT(Clock::now() - inicio, milliseconds(500));
    }
}

}  // namespace
