// A port that fails for good is closed at once and opened again by name
// about once a second until it is back; a passing failure is only waited out.
// Driven through a scripted port, so the order of calls and the time paused
// are exact.
#include "MainThread.h"
#include "uEnlace.h"
#include "uPeso.h"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class VanishingPort : public SerialPort {
public:
    // Fails its first poll in passing, then is lost on the next, and refuses
    // `absent` opens before it is back with one request waiting.
    explicit VanishingPort(int absent) : FAbsent(absent) {}

    THandle Open(const std::string&, int& error) override {
        std::lock_guard lock(FMutex);
        if (FState == State::Gone && FAbsent-- > 0) {
            FEvents.push_back("open refused");
            error = ENOENT;
            return INVALID_HANDLE_VALUE;
        }
        FEvents.push_back("open");
        if (FState == State::Gone) FState = State::Back;
        return 7;
    }
    bool Configure(THandle, const LineSettings&, int&) override { return true; }
    bool BytesWaiting(THandle, std::size_t& count) override {
        std::lock_guard lock(FMutex);
        switch (FState) {
            case State::Passing: FState = State::Losing; Record("poll failed"); return false;
            case State::Losing: FState = State::Gone; Record("poll failed"); return false;
            case State::Gone: Record("poll of a closed port"); return false;
            case State::Back: count = FRequest.size(); return true;
        }
        return false;
    }
    bool Read(THandle, char* buffer, std::size_t count, std::size_t& done) override {
        std::lock_guard lock(FMutex);
        done = FRequest.copy(buffer, count);
        FRequest.erase(0, done);
        return true;
    }
    bool Lost(THandle) override {
        std::lock_guard lock(FMutex);
        return FState == State::Gone;
    }
    void Write(THandle, const std::string& bytes) override {
        std::lock_guard lock(FMutex);
        FEvents.push_back("write " + bytes);
    }
    void Close(THandle) override {
        std::lock_guard lock(FMutex);
        FEvents.push_back("close");
    }
    void Pause(unsigned milliseconds) override {
        {
            std::lock_guard lock(FMutex);
            if (!FEvents.empty() && FEvents.back().rfind("pause ", 0) == 0)
                FEvents.back() = "pause " + std::to_string(std::stoul(FEvents.back().substr(6)) + milliseconds);
            else
                FEvents.push_back("pause " + std::to_string(milliseconds));
        }
        std::this_thread::yield();
    }

    std::vector<std::string> Events() const {
        std::lock_guard lock(FMutex);
        return FEvents;
    }

private:
    enum class State { Passing, Losing, Gone, Back };
    void Record(const std::string& e) { FEvents.push_back(e); }

    mutable std::mutex FMutex;
    State FState = State::Passing;
    int FAbsent;
    std::string FRequest = "$\r";
    std::vector<std::string> FEvents;
};

TEST(Perdida, ALostPortIsClosedAtOnceAndOpenedAgainEachSecondUntilItIsBack) {
    struct Caso {
        TEspera espera;
        std::vector<std::string> eventos;
    };
    const Caso casos[] = {
        {TEspera::Sondeo,
         {
             "open",
             "poll failed", "pause 10",    // in passing: waited out like an empty poll
             "poll failed", "close",       // for good: given up at once
             "pause 1000", "open refused", // then about once a second
             "pause 1000", "open refused",
             "pause 1000", "open",
             "write 012.345\r",           // and it answers again
         }},
        // Waiting, the pauses are waits on the stop, which the port never sees.
        {TEspera::Puerto,
         {"open", "poll failed", "poll failed", "close", "open refused", "open refused", "open",
          "write 012.345\r"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.espera == TEspera::Sondeo ? "polling" : "waiting");
        VanishingPort puerto(2);
        const auto inicio = std::chrono::steady_clock::now();
        TThreadEnlace enlace("ttyUSB0", true, puerto, LineSettings{}, c.espera);
        std::vector<bool> avisos;
        enlace.OnRecibir([](TThreadEnlace*, std::string dato, std::string& r) { r = Responder(dato, 12345); });
        enlace.OnConexion([&](TThreadEnlace*, bool conectado) { avisos.push_back(conectado); });
        const std::vector<std::string>& esperado = c.eventos;
        ASSERT_TRUE(PumpUntil([&] { return puerto.Events().size() >= esperado.size(); }, std::chrono::seconds(6)))
            << ::testing::PrintToString(puerto.Events());
        const std::vector<std::string> eventos = puerto.Events();
        EXPECT_EQ(std::vector<std::string>(eventos.begin(), eventos.begin() + static_cast<std::ptrdiff_t>(esperado.size())),
                  esperado);
        // The scripted pauses take no time; the waits are real: three attempts a second apart.
        if (c.espera == TEspera::Puerto) {
            EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(2900));
        }
        EXPECT_EQ(avisos, (std::vector<bool>{false, true}));
        EXPECT_TRUE(enlace.Conectado());
    }
}

}  // namespace
