// The link's life: a handler that raises, a stop under traffic, a far end that vanishes.
#include "LinkFixture.h"

#include <atomic>
#include <stdexcept>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class Vida : public LinkFixture {};

TEST_P(Vida, AHandlerThatRaisesEndsTheWorkerSilently) {
    enlace = std::make_unique<TThreadEnlace>(pty.PortName(), false, sistema, LineSettings{}, GetParam());
    int llamadas = 0;
    enlace->OnRecibir([&](TThreadEnlace*, std::string, std::string& respuesta) {
        ++llamadas;
        respuesta = "no";
        throw std::runtime_error("handler failed");
    });
    pty.Send("$\r$\r");  // two lines in one read: the second is discarded
    ASSERT_TRUE(PumpUntil([&] { return enlace->Finished(); }));
    EXPECT_EQ(llamadas, 1);
    EXPECT_TRUE(enlace->FatalException());
    const int lecturas = sistema.reads.load();
    pty.Send("$\r");
    PumpFor(milliseconds(100));
    EXPECT_EQ(sistema.reads.load(), lecturas) << "read after the worker ended";
    EXPECT_EQ(pty.Receive(milliseconds(50), milliseconds(100)), "");

    const auto inicio = Clock::now();
    enlace.reset();
    EXPECT_LT(Clock::now() - inicio, milliseconds(500));
    EXPECT_EQ(sistema.closes.load(), 1);
    TThreadEnlace otra(pty.PortName(), true);  // the port is free at once
}

TEST_P(Vida, AReplyUnderWayWhenTheStopBeginsIsStillWritten) {
    Start(true);
    pty.Send("$\r");
    // Let the worker read and wait on the main thread, which doesn't serve it until the stop.
    PumpUntil([] { return false; }, milliseconds(0));
    std::this_thread::sleep_for(milliseconds(150));
    ASSERT_TRUE(entregas.empty());
    enlace.reset();
    EXPECT_EQ(entregas, std::vector<std::string>{"$\r"});
    EXPECT_EQ(pty.Receive(), "012.345\r");
}

TEST_P(Vida, StoppingWhileTheHostKeepsSendingIsPromptAndFreesThePort) {
    Start(true);
    std::atomic<bool> sending{true};
    std::thread host([&] {
        while (sending) {
            pty.Send("$\r");
            std::this_thread::sleep_for(milliseconds(1));
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return entregas.size() >= 20; }));
    const auto inicio = Clock::now();
    enlace.reset();
    const auto duracion = Clock::now() - inicio;
    EXPECT_LT(duracion, milliseconds(1000));
    EXPECT_NO_THROW(TThreadEnlace(pty.PortName(), true));
    sending = false;
    host.join();
}

TEST_P(Vida, AFarEndThatVanishesNeitherEndsTheLinkNorSpins) {
    Start(true);
    SendAndWaitForRead("$\r");
    pty.CloseHost();
    const int antes = sistema.polls.load();
    PumpFor(milliseconds(300));
    EXPECT_FALSE(enlace->Finished());
    // A 10 ms pause per poll makes about 30 polls; a spin makes many thousands.
    EXPECT_LT(sistema.polls.load() - antes, 100);
    const auto inicio = Clock::now();
    enlace.reset();
    EXPECT_LT(Clock::now() - inicio, milliseconds(500));
    EXPECT_EQ(sistema.closes.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothWaits, Vida, ::testing::ValuesIn(Esperas), EsperaName);

}  // namespace
