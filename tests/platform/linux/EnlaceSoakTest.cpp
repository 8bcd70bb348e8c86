// The link under long floods and faults: nothing lost, nothing leaked, no spin,
// and the main thread keeps serving. Figures belong to the benchmark; the
// bounds here are loose enough for sanitizers and a loaded machine.
#include "HeapCounter.h"
#include "LinkFixture.h"
#include "OpenFiles.h"
#include "ProcessStats.h"
#include "PtyPair.h"
#include "RecordingPort.h"
#include "WriteAll.h"
#include "uEnlace.h"
#include "uPeso.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <poll.h>
#include <random>
#include <thread>
#include <unistd.h>

// Under AddressSanitizer freed blocks wait in a quarantine of 256 MiB, which
// fills during a flood and would pass for growth: keep it small here.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The main thread's event loop: sleeps until a worker asks for a hand-off,
// as a toolkit's loop would, instead of polling.
std::mutex wakeMutex;
std::condition_variable wakeCv;
bool wakeAsked = false;

void WakeMainThread() {
    {
        std::lock_guard lock(wakeMutex);
        wakeAsked = true;
    }
    wakeCv.notify_one();
}

// One turn of the loop: serve what waits, else sleep until asked or `idle` passes.
void ServeOnce(std::chrono::milliseconds idle) {
    if (CheckSynchronize()) return;
    std::unique_lock lock(wakeMutex);
    wakeCv.wait_for(lock, idle, [] { return wakeAsked; });
    wakeAsked = false;
}

template <class Pred>
bool ServeUntil(Pred done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        ServeOnce(5ms);
    }
    return true;
}

class Soak : public ::testing::TestWithParam<TEspera> {
protected:
    void SetUp() override { SetWakeMainThread(&WakeMainThread); }
    void TearDown() override { SetWakeMainThread(nullptr); }

    PtyPair pty;
};

TEST_P(Soak, AFloodOfAnyBytesGetsOneReplyPerRequestAndCostsNothing) {
    const std::string respuesta = TextoPeso(12345);
    TThreadEnlace enlace(pty.PortName(), true, SystemSerialPort(), LineSettings{}, GetParam());
    long entregas = 0, peticiones = 0;
    enlace.OnRecibir([&](TThreadEnlace*, std::string dato, std::string& r) {
        ++entregas;
        if (dato.find('$') != std::string::npos) ++peticiones;
        r = Responder(dato, 12345);
    });

    // The host writes random bytes as fast as the pty takes them, in chunks of
    // random size: any of 0-255 with extra CR and zero bytes, and "$" rare
    // enough that many reads hold none.
    std::atomic<bool> parar{false}, escritorFuera{false};
    std::thread escritor([&] {
        std::mt19937 rng(20261222);
        std::string bloque;
        while (!parar) {
            bloque.resize(1 + rng() % 4096);
            for (char& c : bloque) {
                const auto v = rng();
                c = v % 89 == 0 ? '\r' : v % 83 == 0 ? '\0' : static_cast<char>(v >> 8);
                if (c == '$' && v % 7 != 0) c = '#';
            }
            if (!WriteAll(pty.Host(), bloque.data(), bloque.size())) break;
        }
        escritorFuera = true;
    });
    // And keeps reading, so that no reply is held up; every byte must belong
    // to a whole weight text.
    std::atomic<bool> dejarDeLeer{false};
    std::atomic<long> leidos{0}, ajenos{0};
    std::thread lector([&] {
        std::vector<char> buffer(1 << 16);
        while (!dejarDeLeer) {
            pollfd p{pty.Host(), POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(pty.Host(), buffer.data(), buffer.size());
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[static_cast<std::size_t>(i)] != respuesta[static_cast<std::size_t>(leidos++ % 8)]) ++ajenos;
        }
    });

    // A 10 ms timer on the main thread: how late it ever fires.
    const auto inicio = Clock::now();
    auto tic = inicio;
    Clock::duration peorHueco{};
    std::size_t rss5s = 0;
    std::ptrdiff_t heap5s = 0;
    for (auto ahora = inicio; ahora - inicio < 20s; ahora = Clock::now()) {
        ServeOnce(10ms);
        if (ahora - tic >= 10ms) {
            peorHueco = std::max(peorHueco, ahora - tic);
            tic = ahora;
        }
        if (!rss5s && ahora - inicio >= 5s) {
            rss5s = ResidentBytes();
            heap5s = LiveHeapBytes();
        }
    }
    const std::size_t rssFin = ResidentBytes();
    const std::ptrdiff_t heapFin = LiveHeapBytes();

    parar = true;
    ASSERT_TRUE(ServeUntil([&] { return escritorFuera.load(); }, 10s));
    escritor.join();
    // Drain the pty, then one last request: the link is still answering.
    ServeUntil([] { return false; }, 300ms);
    const long antes = peticiones;
    ASSERT_TRUE(WriteAll(pty.Host(), "$\r", 2));
    EXPECT_TRUE(ServeUntil([&] { return peticiones > antes; }, 5s)) << "the link stopped answering";
    ServeUntil([&] { return leidos.load() >= 8 * peticiones; }, 5s);
    ServeUntil([] { return false; }, 100ms);  // nothing more may come
    dejarDeLeer = true;
    lector.join();

    EXPECT_FALSE(enlace.Finished());
    EXPECT_GT(entregas, 1000) << "the flood never got going";
    EXPECT_EQ(ajenos.load(), 0) << "bytes that are no part of a weight text";
    EXPECT_EQ(leidos.load() % 8, 0) << "a reply cut short";
    EXPECT_EQ(leidos.load() / 8, peticiones) << entregas << " deliveries";
    EXPECT_LT(peorHueco, 250ms) << "the main thread stopped serving";
    EXPECT_LT(heapFin - heap5s, std::ptrdiff_t{1} << 20) << "heap grew under the flood";
    EXPECT_LT(static_cast<std::ptrdiff_t>(rssFin) - static_cast<std::ptrdiff_t>(rss5s),
              std::ptrdiff_t{16} << 20)
        << "resident memory grew under the flood";
}

// The system's ports, opened once only. A link whose far end is gone tries its
// pseudo-terminal's number again each second, and in a parallel run that
// number may by then belong to another test's new pair, which it would answer.
class OpenedOncePort : public RecordingPort {
public:
    THandle Open(const std::string& name, int& error) override {
        if (opens.load() > 0) {
            error = ENOENT;
            return INVALID_HANDLE_VALUE;
        }
        return RecordingPort::Open(name, error);
    }
};

TEST_P(Soak, AFarEndThatVanishesLeavesTheLinkIdleAndItsPortFreedAtOnce) {
    const int descriptores = OpenDescriptors();
    OpenedOncePort sistema;
    auto enlace = std::make_unique<TThreadEnlace>(pty.PortName(), true, sistema, LineSettings{}, GetParam());
    int entregas = 0;
    enlace->OnRecibir([&](TThreadEnlace*, std::string dato, std::string& r) {
        ++entregas;
        r = Responder(dato, 12345);
    });
    pty.Send("$\r");
    ASSERT_TRUE(ServeUntil([&] { return entregas == 1; }, 3s));
    ASSERT_EQ(pty.ReceiveExactly(8), "012.345\r");

    pty.CloseHost();
    const double cpu = CpuSeconds();
    const auto desde = Clock::now();
    ServeUntil([] { return false; }, 2s);
    const double parte = (CpuSeconds() - cpu) / std::chrono::duration<double>(Clock::now() - desde).count();
    EXPECT_FALSE(enlace->Finished());
    // A 10 ms poll costs well under 1% of a core; a spinning worker takes all of one.
    EXPECT_LT(parte, 0.2) << "the worker spins on a port whose far end is gone";

    const auto parada = Clock::now();
    enlace.reset();
    EXPECT_LT(Clock::now() - parada, 500ms);
    EXPECT_EQ(OpenDescriptors(), descriptores - 1) << "the port stayed open";  // less the host end
}

TEST_P(Soak, LineModeWithoutCarriageReturnsHoldsNoMoreThanTheBoundAndLosesNothing) {
    constexpr std::size_t LM = TThreadEnlace::LineaMaxima;
    constexpr std::size_t piezas = 64;  // 4 MiB: far more than an unbounded accumulator could hide
    constexpr std::size_t cola = 123;
    std::string flujo(piezas * LM + cola, '\0');
    std::mt19937 rng(7);
    for (char& c : flujo) {
        c = static_cast<char>(rng() % 255);
        if (c == '\r') c = '\0';
    }
    flujo[piezas * LM] = 'A';  // the last line, ended by the CR sent at the end,
    flujo.back() = 'Z';        // has nothing that trimming would take away

    TThreadEnlace enlace(pty.PortName(), false, SystemSerialPort(), LineSettings{}, GetParam());
    std::size_t hasta = 0, distintas = 0;
    std::vector<std::size_t> tamanos;
    const std::ptrdiff_t heapInicio = LiveHeapBytes();
    std::ptrdiff_t heapMaximo = 0;
    enlace.OnRecibir([&](TThreadEnlace*, std::string dato, std::string&) {
        heapMaximo = std::max(heapMaximo, LiveHeapBytes() - heapInicio);
        if (flujo.compare(hasta, dato.size(), dato) != 0) ++distintas;
        hasta += dato.size();
        tamanos.push_back(dato.size());
    });
    tamanos.reserve(piezas + 1);

    std::thread host([&] { WriteAll(pty.Host(), flujo.data(), flujo.size()) && WriteAll(pty.Host(), "\r", 1); });
    const bool todo = ServeUntil(
        [&] {
            heapMaximo = std::max(heapMaximo, LiveHeapBytes() - heapInicio);
            return hasta >= flujo.size();
        },
        120s);
    if (!todo) pty.CloseHost();  // unblocks the host thread
    host.join();

    ASSERT_TRUE(todo) << hasta << " of " << flujo.size() << " bytes delivered";
    EXPECT_EQ(distintas, 0u) << "deliveries that differ from what was sent";
    ASSERT_EQ(tamanos.size(), piezas + 1);
    EXPECT_EQ(std::count(tamanos.begin(), tamanos.end() - 1, LM), static_cast<long>(piezas));
    EXPECT_EQ(tamanos.back(), cola);
    // The accumulator, the piece cut from it and the copies of one delivery: a
    // few times the bound, against the 4 MiB an unbounded one would hold.
    EXPECT_LT(heapMaximo, static_cast<std::ptrdiff_t>(8 * LM)) << "held bytes outgrew the bound";
}

INSTANTIATE_TEST_SUITE_P(BothWaits, Soak, ::testing::ValuesIn(Esperas), EsperaName);

}  // namespace
