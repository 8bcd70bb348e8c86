// The program itself on a display of its own, ended every way but the close
// box while a host floods it: it ends soon, with the status the way out
// calls for, and leaves its port free.
#include "ChildProcess.h"
#include "PtyPair.h"
#include "XServer.h"
#include "uEnlace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// xdotool's first output line, empty when it printed none.
std::string Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    ChildProcess xdotool(args);
    std::string line = xdotool.ReadLine(5s).value_or("");
    xdotool.Wait(5s);
    return line;
}

// Writes requests as fast as the pseudo-terminal takes them and drops the
// replies, until it goes.
class Flood {
public:
    explicit Flood(int host) : FThread([this, host] { Run(host); }) {}
    ~Flood() {
        FStop = true;
        FThread.join();
    }

private:
    void Run(int host) {
        std::string requests;
        for (int i = 0; i < 64; ++i) requests += "$\r";
        char replies[4096];
        while (!FStop) {
            pollfd p{host, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            if ((p.revents & POLLIN) && ::read(host, replies, sizeof replies) < 0) {
                // The far end went; the test sees it elsewhere.
            }
            if ((p.revents & POLLOUT) && ::write(host, requests.data(), requests.size()) < 0) {
            }
        }
    }

    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// The window on `display`, answering on `pty` once its button was pressed.
class Program {
public:
    Program(const std::string& display, PtyPair& pty) {
        ::setenv("DISPLAY", display.c_str(), 1);
        ::unsetenv("QT_QPA_PLATFORM");
        // A sanitized build checks the program's leaks too, but not the system's.
        ::setenv("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS, 1);
        // Keys typed on a loaded machine can come too far apart for the
        // drop-down's search: the window gets a few tries.
        for (int attempt = 0; attempt < 3 && !FAnswering; ++attempt) {
            if (FProcess) FProcess->Signal(SIGKILL);
            FProcess = std::make_unique<ChildProcess>(std::vector<std::string>{SIMBALANZA});
            FAnswering = StartLink(pty);
        }
    }

    bool Answering() const { return FAnswering; }
    void Signal(int signal) { FProcess->Signal(signal); }
    std::optional<int> Wait(std::chrono::milliseconds limit) { return FProcess->Wait(limit); }

private:
    static bool StartLink(PtyPair& pty) {
        std::string window;
        for (int i = 0; i < 200 && window.empty(); ++i) {
            window = Xdotool({"search", "--onlyvisible", "--name", "^Simulador de balanza"});
            if (window.empty()) std::this_thread::sleep_for(20ms);
        }
        if (window.empty()) return false;
        // The slider has the focus; two tabs on is the drop-down, which finds
        // its entry as it is typed, if the keys come close together, and the
        // button is one back.
        Xdotool({"windowfocus", "--sync", window});
        Xdotool({"key", "--window", window, "Tab", "Tab"});
        Xdotool({"type", "--delay", "1", pty.PortName()});
        Xdotool({"key", "shift+Tab", "space"});
        // Until nobody holds the link's end the host's reads fail at once.
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < deadline) {
            pty.Send("$\r");
            if (pty.ReceiveExactly(8, 200ms) == "000.000\r") return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::unique_ptr<ChildProcess> FProcess;
    bool FAnswering = false;
};

void ExpectPortFree(const PtyPair& pty) {
    EXPECT_NO_THROW(TThreadEnlace(pty.PortName(), true)) << "the port is still held";
}

TEST(VentanaSalida, ALostDisplayDuringAFloodEndsTheProgramSoonWithAFailureAndFreesThePort) {
    // The end used to race the worker: several rounds, so that a race shows.
    for (int round = 0; round < 20; ++round) {
        XServer x;
        ASSERT_FALSE(x.Name().empty()) << "Xvfb didn't start";
        PtyPair pty;
        Program program(x.Name(), pty);
        ASSERT_TRUE(program.Answering()) << "round " << round;
        {
            Flood flood(pty.Host());
            std::this_thread::sleep_for(100ms);
            x.Kill();
            // Qt's own status for a lost display.
            EXPECT_EQ(program.Wait(5s), 1) << "round " << round;
        }
        ExpectPortFree(pty);
    }
}

struct EndSignal {
    const char* name;
    int signal;
};
void PrintTo(const EndSignal& row, std::ostream* out) { *out << row.name; }

class VentanaSenal : public ::testing::TestWithParam<EndSignal> {};

TEST_P(VentanaSenal, EndsTheProgramCleanlyWithSuccess) {
    XServer x;
    ASSERT_FALSE(x.Name().empty()) << "Xvfb didn't start";
    PtyPair pty;
    Program program(x.Name(), pty);
    ASSERT_TRUE(program.Answering());
    {
        Flood flood(pty.Host());
        std::this_thread::sleep_for(200ms);
        program.Signal(GetParam().signal);
        EXPECT_EQ(program.Wait(5s), 0);
    }
    ExpectPortFree(pty);
}

INSTANTIATE_TEST_SUITE_P(Salida, VentanaSenal,
                         ::testing::Values(EndSignal{"SIGINT", SIGINT}, EndSignal{"SIGTERM", SIGTERM},
                                           EndSignal{"SIGHUP", SIGHUP}),
                         [](const auto& row) { return std::string(row.param.name); });

struct NoDisplay {
    const char* name;
    const char* display;  // null: not set at all
    const char* why;      // what the message says of it
};
void PrintTo(const NoDisplay& row, std::ostream* out) { *out << row.name; }

class VentanaSinPantalla : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(VentanaSinPantalla, SaysSoAndHowToRunItAndFails) {
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("WAYLAND_DISPLAY");
    if (GetParam().display) ::setenv("DISPLAY", GetParam().display, 1);
    else ::unsetenv("DISPLAY");
    ChildProcess program({"/bin/sh", "-c", "exec \"$0\" 2>&1", SIMBALANZA});
    std::string said;
    while (auto line = program.ReadLine(5s)) said += *line + "\n";
    EXPECT_EQ(program.Wait(5s), 1) << said;
    EXPECT_NE(said.find("no display found (" + std::string(GetParam().why) + ")"), std::string::npos) << said;
    EXPECT_NE(said.find("simbalanza-cli"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Salida, VentanaSinPantalla,
                         ::testing::Values(NoDisplay{"NotSet", nullptr, "DISPLAY and WAYLAND_DISPLAY are not set"},
                                           NoDisplay{"NobodyAnswers", ":4093", "there is no X display \":4093\""}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
