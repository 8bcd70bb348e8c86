// The scenario played over the control interface: a pause stops its clock,
// a wrong file changes nothing, a new one ends the old one's waits.
#include "ScenarioDesk.h"

#include "Grams.h"
#include "ScaleControl.h"
#include "TrafficLog.h"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Can't be opened at all, which is enough here: the tests watch the load, which the scenario's
// commands change without a running scale.
class NoPort final : public SerialPort {
public:
    THandle Open(const std::string&, int& error) override {
        error = 2;
        return INVALID_HANDLE_VALUE;
    }
    bool Configure(THandle, const LineSettings&, int&) override { return false; }
    bool BytesWaiting(THandle, std::size_t&) override { return false; }
    bool Read(THandle, char*, std::size_t, std::size_t&) override { return false; }
    bool Lost(THandle) override { return true; }
    void Write(THandle, const std::string&) override {}
    void Close(THandle) override {}
    void Pause(unsigned) override {}
};

// The order of the members carries weight. The list of lines and its mutex come before the backlog
// whose sink writes to them, and the desk comes last because it uses the loop, the control and the
// log; being destroyed first, it is gone before any of them.
class ScenarioDeskTest : public ::testing::Test {
protected:
    // Read from the runtime and not from the desk, so it shows what a step really did to the
    // scale.
    long long Grams() const { return MassGrams(runtime.State().Weighing().Instrument().Load()); }

    // Runs the loop until `done`, at most a few seconds.
    template <typename Done> bool RunUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // An io_context that has run out of work is stopped, and run_for would then return at
            // once without running anything queued since.
            io.restart();
            // Short turns, so that `done` is looked at between them and a test goes on soon after
            // its condition holds.
            io.run_for(5ms);
        }
        // Asked once more after the loop, so running out of time gives false unless the last turn
        // brought it about.
        return done();
    }

    // Gives the backlog up to a second to hand over what is queued, then copies the lines under
    // the mutex its sink takes. Without the drain a line just logged might still be missing.
    std::vector<std::string> Logged() {
        backlog.Drain(1s);
        std::lock_guard<std::mutex> lock(linesGuard);
        return lines;
    }

    boost::asio::io_context io;
    NoPort port;
    ScaleRuntime runtime{port, {"ttyX", "/dev/ttyX"}};
    ScaleControl control{runtime};
    std::mutex linesGuard;
    std::vector<std::string> lines;
    LineBacklog backlog{[this](const std::string& line) {
                            std::lock_guard<std::mutex> lock(linesGuard);
                            lines.push_back(line);
                        },
                        [](std::uint64_t) { return std::string("dropped\n"); }};
    TrafficLog log{backlog, TrafficLog::Format::Text, false, std::chrono::steady_clock::now()};
    ScenarioDesk desk{io, control, log};
};

TEST_F(ScenarioDeskTest, APauseStopsTheScenariosClock) {
    int changes = 0;
    // Counts at least one notice for each change of the scenario: loading, playing, pausing and
    // every step. More are allowed, fewer are not.
    desk.OnChange([&changes] { ++changes; });
    ASSERT_TRUE(desk.Load("two.txt", "0 load 1\n0.3 load 2\n").ok);
    EXPECT_EQ(desk.Summary()["playing"], false);
    std::this_thread::sleep_for(50ms);
    // restart and poll run whatever is due without waiting for more. Had loading started the
    // clock, the step at 0 would play here.
    io.restart();
    io.poll();
    EXPECT_EQ(Grams(), 0) << "loaded paused";

    ASSERT_TRUE(desk.Play().ok);
    ASSERT_TRUE(RunUntil([&] { return Grams() == 1000; }));
    ASSERT_TRUE(desk.Pause().ok);
    // Longer than the whole scenario: nothing plays while paused.
    std::this_thread::sleep_for(400ms);
    io.restart();
    io.poll();
    EXPECT_EQ(Grams(), 1000);
    // Counted from 0: the first step is played, and the one at 0.3 s is still to come.
    EXPECT_EQ(desk.Summary()["next"], 1);

    ASSERT_TRUE(desk.Play().ok);
    ASSERT_TRUE(RunUntil([&] { return desk.Summary()["finished"] == true; }));
    EXPECT_EQ(Grams(), 2000);
    EXPECT_EQ(desk.Summary()["playing"], false);
    // A load, two plays, a pause and each of the two steps.
    EXPECT_GE(changes, 6);
    const auto logged = Logged();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "scenario two.txt: played 2 steps; the scale keeps running\n");

    // Played to its end, it plays again from its first step; one due at once
    // is in force before the loop turns, so before any request is answered.
    ASSERT_TRUE(desk.Play().ok);
    // Looked at straight after Play with no turn of the loop between, so the step at 0 must have
    // been played inside the call.
    EXPECT_EQ(desk.Summary()["next"], 1);
    EXPECT_EQ(Grams(), 1000);
    ASSERT_TRUE(RunUntil([&] { return desk.Summary()["finished"] == true; }));
    EXPECT_EQ(Grams(), 2000);
}

TEST_F(ScenarioDeskTest, AWrongFileLeavesTheOneLoaded) {
    // The second step lies 5 s off, so it is still waiting while the wrong files are tried.
    ASSERT_TRUE(desk.Load("good.txt", "0 load 1\n5 load 2\n").ok);
    ASSERT_TRUE(desk.Play().ok);
    ASSERT_TRUE(RunUntil([&] { return Grams() == 1000; }));

    // Each file fails for another reason: an unreadable time, steps out of order, a command not
    // allowed in a scenario. The second starts with a good line and must be refused as a whole.
    const struct {
        const char* content;
        const char* error;
    } wrong[] = {
        {"x load 1\n", "bad.txt:1: \"x\" is no time in seconds like 1.5"},
        {"1 load 1\n0.5 load 2\n", "bad.txt:2: the time goes back; the steps must be in order"},
        {"1 status\n", "bad.txt:1: status has no place in a scenario"},
    };
    for (const auto& c : wrong) {
        const Outcome loaded = desk.Load("bad.txt", c.content);
        EXPECT_FALSE(loaded.ok) << c.content;
        EXPECT_EQ(loaded.error, c.error);
    }
    const auto state = desk.State();
    EXPECT_EQ(state["name"], "good.txt");
    EXPECT_EQ(state["next"], 1);
    EXPECT_EQ(state["playing"], true);
    ASSERT_EQ(state["steps"].size(), 2u);
    // The time is in milliseconds, 5 s being 5000, and the line is counted from 1 as in the error
    // messages.
    EXPECT_EQ(state["steps"][1], (nlohmann::json{{"at", 5000}, {"line", 2}, {"command", "load 2"}}));
}

TEST_F(ScenarioDeskTest, ANewScenarioEndsTheOldOnesWaits) {
    ASSERT_TRUE(desk.Load("old.txt", "0.05 load 3\n").ok);
    ASSERT_TRUE(desk.Play().ok);
    // Loaded while the old one is playing: it takes its place and waits, paused, for a Play of its
    // own.
    ASSERT_TRUE(desk.Load("new.txt", "0.2 load 1\n").ok);
    // Past the old step's time, not yet the new one's: it would be due now.
    std::this_thread::sleep_for(100ms);
    io.restart();
    io.poll();
    EXPECT_EQ(Grams(), 0) << "the old step played after it was replaced";
    // Counts the loads, so a second scenario can be told from the first.
    EXPECT_EQ(desk.Summary()["loaded"], 2);
    EXPECT_EQ(desk.Summary()["playing"], false);
}

TEST_F(ScenarioDeskTest, ANameFromOutsideStaysOneLineOfTheLog) {
    ASSERT_TRUE(desk.Load("a\nscenario b.txt: played 9 steps\r", "0 load 1\n").ok);
    // The line feed and the carriage return each become one '?'. Left as they were, the name would
    // break the log line in two, and the second half would read like a report of its own.
    EXPECT_EQ(desk.Summary()["name"], "a?scenario b.txt: played 9 steps?");
    ASSERT_TRUE(desk.Play().ok);
    ASSERT_TRUE(RunUntil([&] { return desk.Summary()["finished"] == true; }));
    const auto logged = Logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "scenario a?scenario b.txt: played 9 steps?: played 1 steps; the scale keeps running\n");
}

TEST_F(ScenarioDeskTest, TheControlInterfaceChecksWhatItIsSent) {
    EXPECT_TRUE(control.ScenarioState().is_null()) << "none without a desk";
    EXPECT_FALSE(control.PlayScenario(true).ok);
    control.UseScenarios(&desk);
    EXPECT_TRUE(control.ScenarioState().is_null()) << "none loaded yet";
    // A desk that is in use but empty gives its own reason.
    EXPECT_EQ(control.PlayScenario(true).error, "no scenario is loaded");

    const std::string shape = R"(give the file as "text", and its "name" if you like)";
    const struct {
        nlohmann::json body;
        std::string error;
    } cases[] = {
        {nlohmann::json::object(), shape},
        {{{"text", 1}}, shape},
        {{{"name", 2}, {"text", "0 load 1"}}, shape},
        {{{"text", "0 load 1"}, {"play", true}}, shape},
        {{{"text", "0 load 99"}}, "scenario:1: load must be 0 to 15.000 kg, at most three decimals, '.' or ','; got \"99\""},
        {{{"text", "0 load 1"}}, ""},
        {{{"name", "s.txt"}, {"text", "0 load 1"}}, ""},
    };
    // Bodies are checked for shape before their text is read: a wrong type or an unknown field
    // such as "play" is refused. Without a name, errors call the file "scenario".
    for (const auto& c : cases) {
        const auto result = control.LoadScenario(c.body);
        EXPECT_EQ(result.ok, c.error.empty()) << c.body.dump();
        EXPECT_EQ(result.error, c.error) << c.body.dump();
    }
    EXPECT_EQ(control.ScenarioState()["name"], "s.txt");
    // The desk is destroyed before the control, being declared after it, so the control must let
    // go of the pointer first.
    control.UseScenarios(nullptr);
}

}  // namespace
