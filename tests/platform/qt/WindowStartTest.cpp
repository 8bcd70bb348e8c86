// The window's start on an X server that resets when its last client
// leaves, as Xvfb and Xorg do by default: the program's display check must
// not leave the server resetting just as Qt connects, a connection turned
// away is tried again for a while, and a Qt that can't connect in the end
// ends the program with the plain no-display message, never an abort.
#include "ChildProcess.h"
#include "ResettingDisplay.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The window on `display`, its standard error with its output.
ChildProcess StartWindow(const std::string& display) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS, 1);
    // The display in between passes bytes, not the descriptors of shared memory.
    ::setenv("QT_XCB_NO_MITSHM", "1", 1);
    return ChildProcess({"/bin/sh", "-c", "exec \"$0\" 2>&1", SIMBALANZA});
}

// Whether the window shows on the real server `x` within a few seconds.
bool Shows(const XServer& x) {
    for (int i = 0; i < 100; ++i) {
        ChildProcess search({"/usr/bin/env", "DISPLAY=" + x.Name(), "/usr/bin/xdotool", "search", "--onlyvisible",
                             "--name", "^Simulador de balanza"});
        const bool found = search.ReadLine(2s).has_value();
        search.Wait(2s);
        if (found) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(WindowStart, OnAServerThatResetsWhenItsLastClientLeavesTheWindowShows) {
    XServer x(XServer::Resets::Never);
    ASSERT_FALSE(x.Name().empty()) << "Xvfb didn't start";
    // Several starts: each must find the server up.
    for (int round = 0; round < 3; ++round) {
        ResettingDisplay display(x.Name(), ResettingDisplay::Turns::AwayTheFirstAfterTheLastLeft);
        ASSERT_FALSE(display.Name().empty()) << "no display number free";
        ChildProcess window = StartWindow(display.Name());
        EXPECT_TRUE(Shows(x)) << "round " << round << ": " << window.ReadLine(100ms).value_or("(said nothing)");
        window.Signal(SIGTERM);
        EXPECT_EQ(window.Wait(5s), 0) << "round " << round;
    }
}

TEST(WindowStart, AStartWhoseConnectionIsTurnedAwayIsMadeAgainAndTheWindowShows) {
    XServer x(XServer::Resets::Never);
    ASSERT_FALSE(x.Name().empty()) << "Xvfb didn't start";
    // The check's connection is served, Qt's turned away: a reset that caught it.
    ResettingDisplay display(x.Name(), ResettingDisplay::Turns::AwayTheSecond);
    ASSERT_FALSE(display.Name().empty()) << "no display number free";
    ChildProcess window = StartWindow(display.Name());
    EXPECT_TRUE(Shows(x)) << window.ReadLine(100ms).value_or("(said nothing)");
    window.Signal(SIGTERM);
    EXPECT_EQ(window.Wait(5s), 0);
}

TEST(WindowStart, StartsOnAResettingServerAmidAStormOfProcessesWithAClientAfterEachStart) {
    XServer x(XServer::Resets::WhenTheLastClientLeaves);
    ASSERT_FALSE(x.Name().empty()) << "Xvfb didn't start";
    // Short-lived processes forking everywhere, as on a busy build machine.
    std::vector<std::unique_ptr<ChildProcess>> storm;
    for (int i = 0; i < 12; ++i)
        storm.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
            "/bin/sh", "-c", "while :; do for i in $(seq 32); do /bin/true & done; wait; done"}));
    int failed = 0;
    std::string first;
    for (int round = 0; round < 40; ++round) {
        ChildProcess window = StartWindow(x.Name());
        // xdotool connects and leaves: the server resets once the window is gone.
        const bool shown = Shows(x);
        window.Signal(SIGTERM);
        const auto status = window.Wait(5s);
        if (!shown || status != 0) {
            if (failed++ == 0)
                first = "round " + std::to_string(round) + ": " + window.ReadLine(100ms).value_or("(said nothing)");
        }
    }
    for (const auto& process : storm) process->Signal(SIGKILL);
    EXPECT_EQ(failed, 0) << first;
}

TEST(WindowStart, AQtThatCantConnectEndsWithThePlainNoDisplayMessage) {
    XServer x(XServer::Resets::Never);
    ASSERT_FALSE(x.Name().empty()) << "Xvfb didn't start";
    // Several starts: the server may close Qt's connection before or after Qt writes to it.
    for (int round = 0; round < 5; ++round) {
        ResettingDisplay display(x.Name(), ResettingDisplay::Turns::AwayAllButTheFirst);
        ASSERT_FALSE(display.Name().empty()) << "no display number free";
        ChildProcess window = StartWindow(display.Name());
        std::vector<std::string> said;
        // Turned away again and again for a couple of seconds before it gives up.
        while (auto line = window.ReadLine(10s)) said.push_back(*line);
        ASSERT_EQ(window.Wait(5s), 1) << "round " << round;
        ASSERT_FALSE(said.empty()) << "round " << round;
        EXPECT_EQ(said[0], "simbalanza: no display found (the X display \"" + display.Name() +
                               "\" is there but kept turning the window away for 2 s, as in a reset).");
        for (const std::string& line : said) EXPECT_EQ(line.find("qt.qpa"), std::string::npos) << line;
        EXPECT_NE(said.back().find("simbalanza-cli"), std::string::npos) << said.back();
    }
}

}  // namespace
