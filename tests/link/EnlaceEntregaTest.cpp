// How the link cuts what arrives into deliveries, and what it writes back.
#include "LinkFixture.h"

#include <algorithm>

namespace {

using std::chrono::milliseconds;
using Lecturas = std::vector<std::string>;

class Entrega : public LinkFixture {};

TEST_P(Entrega, ADollarAndCarriageReturnInOneReadGetOneReply) {
    Start(true);
    SendAndWaitForRead("$\r");
    EXPECT_EQ(entregas, Lecturas{"$\r"});
    EXPECT_EQ(pty.Receive(), "012.345\r");
}

TEST_P(Entrega, WholeReadModeDeliversEachReadAsItCame) {
    Start(true);
    SendAndWaitForRead("$");
    SendAndWaitForRead("\r");
    // The explicit lengths are needed because a string built from a plain literal would end at the
    // first zero byte.
    SendAndWaitForRead(std::string("\0abc", 4));
    SendAndWaitForRead(std::string("a\0b\0$\xff", 6));
    EXPECT_EQ(entregas, (Lecturas{"$", "\r", std::string("\0abc", 4), std::string("a\0b\0$\xff", 6)}));
    // The reads "$" and "\r" each get a reply of their own; the two with zero bytes get none,
    // although the last contains a dollar.
    EXPECT_EQ(pty.Receive(), "012.345\r012.345\r");
}

TEST_P(Entrega, LineModeCutsAtEachCarriageReturnAndTrims) {
    struct Caso {
        const char* nombre;
        Lecturas lecturas;
        Lecturas entregas;
    };
    // Zero bytes are trimmed at the ends like blanks but kept inside. The literals are split after
    // \x01 because the b that follows would be read as another hex digit.
    const Caso casos[] = {
        {"CR LF pairs", {"12\r\n34\r"}, {"12", "34"}},
        {"held until CR", {"ab", "c\r"}, {"abc"}},
        {"CR CR", {"\r\r"}, {"", ""}},
        {"abc CR CR", {"abc\r\r"}, {"abc", ""}},
        {"blanks trimmed", {" x \r"}, {"x"}},
        {"high bytes kept", {"\x01 a\x01" "b \xc8\r"}, {"a\x01" "b \xc8"}},
        {"zero bytes kept inside", {std::string("\0a\0b\0\r", 6)}, {std::string("a\0b", 3)}},
        {"tail held", {"1\r2"}, {"1"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        entregas.clear();
        // The previous link must give the port back before Start opens it again.
        enlace.reset();
        Start(false);
        // Waiting for each read keeps the pieces apart, so "ab" and "c\r" really arrive as two
        // reads.
        for (const std::string& lectura : c.lecturas) SendAndWaitForRead(lectura);
        EXPECT_EQ(entregas, c.entregas);
    }
}

TEST_P(Entrega, LineModeHandsOnHeldBytesAtTheBoundWithoutLosingAny) {
    Start(false);
    std::string flujo(TThreadEnlace::LineaMaxima + 100, 'x');
    // Varies every seventh byte, so that lost or swapped stretches show in the comparison.
    for (std::size_t i = 0; i < flujo.size(); i += 7) flujo[i] = static_cast<char>('a' + i % 26);
    // Sending can block until the link reads, and the link needs this thread to serve its
    // deliveries, so the host sends from a thread of its own.
    std::thread host([&] { pty.Send(flujo + "\r"); });
    const bool both = PumpUntil([&] { return entregas.size() >= 2; }, std::chrono::seconds(10));
    // Joined before the first ASSERT, since one that fails returns from the test, and destroying a
    // joinable thread ends the program.
    host.join();
    PumpFor(milliseconds(50));
    ASSERT_TRUE(both) << entregas.size() << " deliveries, " << sistema.reads.load() << " reads";
    ASSERT_EQ(entregas.size(), 2u);
    EXPECT_EQ(entregas[0].size(), TThreadEnlace::LineaMaxima);
    EXPECT_EQ(entregas[0] + entregas[1], flujo);
}

TEST_P(Entrega, ABacklogIsReadInChunksOf1023WithoutPausing) {
    // Queued before the link starts, so the full backlog is there at its first read: 3000 = 1023 +
    // 1023 + 954. A pause between the reads would show among the events.
    pty.QueueForLink(std::string(3000, 'z'));
    Start(true);
    ASSERT_TRUE(PumpUntil([&] { return entregas.size() == 3; }));
    const auto eventos = sistema.Events();
    const auto primera = std::find(eventos.begin(), eventos.end(), "read 1023");
    ASSERT_NE(primera, eventos.end());
    EXPECT_EQ(Lecturas(primera, primera + 3), (Lecturas{"read 1023", "read 1023", "read 954"}));
    ASSERT_EQ(entregas.size(), 3u);
    EXPECT_EQ(entregas[2], std::string(954, 'z'));
}

TEST_P(Entrega, NothingIsWrittenWithoutAHandlerOrWithAnEmptyReply) {
    enlace = std::make_unique<TThreadEnlace>(pty.PortName(), true, sistema, LineSettings{}, GetParam());
    SendAndWaitForRead("$\r");
    int llamadas = 0;
    enlace->OnRecibir([&](TThreadEnlace*, std::string, std::string&) { ++llamadas; });
    SendAndWaitForRead("$\r");
    // One call, not two: the delivery made before there was a handler isn't kept for it.
    EXPECT_EQ(llamadas, 1);
    EXPECT_EQ(pty.Receive(milliseconds(100), milliseconds(200)), "");
}

TEST_P(Entrega, DeliveriesWaitForTheMainThreadToServeThem) {
    Start(true);
    pty.Send("$\r");
    std::this_thread::sleep_for(milliseconds(150));  // the main thread is busy elsewhere
    EXPECT_TRUE(entregas.empty());
    EXPECT_EQ(pty.Receive(milliseconds(20), milliseconds(50)), "");
    ASSERT_TRUE(PumpUntil([&] { return entregas.size() == 1; }));
    EXPECT_EQ(pty.Receive(), "012.345\r");
}

INSTANTIATE_TEST_SUITE_P(BothWaits, Entrega, ::testing::ValuesIn(Esperas), EsperaName);

}  // namespace
