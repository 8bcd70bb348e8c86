// One running scale on a real port: what its observers hear and when, the
// stage every outgoing byte string passes, and a switch that can't open.
#include "ScaleRuntime.h"

#include "Grams.h"
#include "MainThread.h"
#include "PtyPair.h"
#include "RecordingPort.h"
#include "uPeso.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The load is given in grams and the scale answers in kilograms: 1234 is read back as "001.234"
// under dollar.
RuntimeSettings Holding(long long grams, const std::string& protocol = "dollar") {
    RuntimeSettings settings;
    settings.protocol = protocol;
    settings.load = GramsMass(grams);
    return settings;
}

const char* KindName(TrafficEvent::Kind kind) {
    switch (kind) {
    case TrafficEvent::Kind::Request: return "request";
    case TrafficEvent::Kind::Reply: return "reply";
    // Leaves the switch for the return below it, so the function also returns a name there.
    case TrafficEvent::Kind::Unasked: break;
    }
    return "unasked";
}

// Writes down what it hears as "reply 001.234\r"; a reply or unasked output
// must already be readable at the host's end when it is told of it.
class Listener final : public ScaleObserver {
public:
    // With a host, the listener itself reads the output it is told of. Without one, the bytes stay
    // in the pair for the test to read.
    explicit Listener(const PtyPair* host = nullptr) : FHost(host) {}

    void OnTraffic(const TrafficEvent& event) override {
        // Observers are told on the main thread, the one that also runs the test, so `heard` and
        // `changes` need no lock.
        EXPECT_TRUE(IsMainThread());
        std::string line = std::string(KindName(event.kind)) + " " + event.bytes;
        if (FHost && event.kind != TrafficEvent::Kind::Request) {
            // This takes the bytes out of the pair. A test whose listener has a host won't find
            // them there again, and one second is the longest it waits for them.
            EXPECT_EQ(FHost->ReceiveExactly(event.bytes.size(), 1s), event.bytes) << "told before it was written";
        }
        heard.push_back(line);
    }
    void OnStateChanged() override { ++changes; }

    std::vector<std::string> heard;
    int changes = 0;

private:
    const PtyPair* FHost;
};

// Runs the main thread as a front end's timer would: unasked output at its moment.
void PlayFor(ScaleRuntime& runtime, std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        // Replies come through the link, but unasked output and whatever a stage held back go out
        // only when somebody calls SendDue. A loop without this line would wait in vain for
        // either.
        if (const auto due = runtime.NextDue(); due && *due <= Scale::Clock::now()) runtime.SendDue();
        // Runs what other threads have queued for the main thread. The sleep is taken only when
        // nothing was queued, so a busy link isn't slowed down.
        if (!CheckSynchronize()) std::this_thread::sleep_for(1ms);
    }
}

bool PlayUntil(ScaleRuntime& runtime, const std::function<bool()>& done) {
    // Gives up after 300 rounds of 10 ms, about three seconds. The condition is looked at before
    // each round and once more at the end, so the result tells whether it was met and not merely
    // that time ran out.
    for (int i = 0; i < 300 && !done(); ++i) PlayFor(runtime, 10ms);
    return done();
}

TEST(ScaleRuntime, ObserversHearOfEachRequestAndReplyOnceTheHostCanReadIt) {
    PtyPair pty;
    ScaleRuntime runtime(SystemSerialPort(), {pty.PortName(), pty.DevicePath()}, Holding(1234));
    Listener listener(&pty);
    runtime.AddObserver(listener);
    ASSERT_TRUE(runtime.Start().ok);
    // Starting is itself a change of state, and is told once.
    EXPECT_EQ(listener.changes, 1);

    pty.Send("$");
    ASSERT_TRUE(PlayUntil(runtime, [&] { return listener.heard.size() == 2; }));
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"request $", "reply 001.234\r"}));
    EXPECT_EQ(runtime.Requests(), 1u);
    EXPECT_EQ(runtime.Replies(), 1u);

    // A delivery with nothing to answer is a request without a reply.
    pty.Send("x");
    ASSERT_TRUE(PlayUntil(runtime, [&] { return listener.heard.size() == 3; }));
    EXPECT_EQ(listener.heard.back(), "request x");
    EXPECT_EQ(runtime.Requests(), 2u);
    EXPECT_EQ(runtime.Replies(), 1u);

    runtime.RemoveObserver(listener);
    pty.Send("$");
    PlayFor(runtime, 100ms);
    EXPECT_EQ(listener.heard.size(), 3u);
    // The removed listener no longer takes the reply out of the pair, so it is still there to
    // read. That shows the scale went on answering with nobody listening.
    EXPECT_EQ(pty.Receive(), "001.234\r");
}

TEST(ScaleRuntime, ItsLinkWaitsOnThePortInsteadOfTheWindowsPoll) {
    PtyPair pty;
    RecordingPort port;
    ScaleRuntime runtime(port, {pty.PortName(), pty.DevicePath()}, Holding(1234));
    ASSERT_TRUE(runtime.Start().ok);
    pty.Send("$");
    ASSERT_TRUE(PlayUntil(runtime, [&] { return runtime.Replies() == 1; }));
    EXPECT_EQ(pty.ReceiveExactly(8), "001.234\r");
    // Idle: a poll would have paused about 20 times by now.
    PlayFor(runtime, 200ms);
    EXPECT_EQ(port.pauses.load(), 0);
    // With no pauses and at least one wait, the link slept on the port itself. The limit on polls
    // then shows that it didn't look again and again between waits.
    EXPECT_GE(port.waits.load(), 1);
    EXPECT_LE(port.polls.load(), 4) << "it looked at the port without being woken";
}

// Stands between the protocol and the port as a fault would.
class TestStage final : public OutgoingStage {
public:
    enum class Mode { Garble, Drop, Hold, Split };
    explicit TestStage(Mode mode) : FMode(mode) {}

    // What this returns is written now. What goes into FHeld is written later, when Due hands it
    // over, and Drop does neither. `passed` records the string as the protocol made it, before any
    // change.
    std::string Pass(const Outgoing& out, TimePoint now) override {
        passed.push_back(std::string(KindName(out.kind)) + " " + out.bytes);
        switch (FMode) {
        case Mode::Garble: return "?" + out.bytes;
        case Mode::Drop: return {};
        // Goes on to the code after the switch, where the whole string is held for 50 ms.
        case Mode::Hold: break;
        case Mode::Split:
            // The first byte now, the rest later as one piece of the same string.
            FHeld.push_back({out.kind, out.bytes.substr(1), true});
            FAt = now + 20ms;
            return out.bytes.substr(0, 1);
        }
        FHeld.push_back(out);
        FAt = now + 50ms;
        return {};
    }
    // PlayFor asks the runtime for its next due moment, and this is how a held piece becomes part
    // of the answer. With nothing held there is no moment to wait for.
    std::optional<TimePoint> NextDue(TimePoint) const override {
        if (FHeld.empty()) return std::nullopt;
        return FAt;
    }
    std::vector<Outgoing> Due(TimePoint now) override {
        if (now < FAt) return {};
        // Hands the pieces over and empties the list in one step, so that a second call can't let
        // them out again.
        return std::exchange(FHeld, {});
    }
    void Reset() override { FHeld.clear(); }

    std::vector<std::string> passed;

private:
    Mode FMode;
    std::vector<Outgoing> FHeld;
    TimePoint FAt{};
};

TEST(ScaleRuntime, EveryOutgoingByteStringPassesTheStageAndOnlyWhatItLetsOutIsWritten) {
    // `passed` is what the protocol gave the stage, `heard` what the observers were told, and
    // `replies` the runtime's count. In "in pieces" two reply events count as one reply, because
    // the second is marked as a piece of the same string. In "dropped" the protocol did answer,
    // yet no reply is told or counted.
    const struct {
        const char* name;
        TestStage::Mode mode;
        const char* protocol;
        const char* request;
        std::vector<std::string> passed;
        std::vector<std::string> heard;
        std::uint64_t replies;
    } cases[] = {
        {"changed", TestStage::Mode::Garble, "dollar", "$", {"reply 001.500\r"}, {"request $", "reply ?001.500\r"}, 1},
        {"dropped", TestStage::Mode::Drop, "dollar", "$", {"reply 001.500\r"}, {"request $"}, 0},
        {"held back", TestStage::Mode::Hold, "dollar", "$", {"reply 001.500\r"}, {"request $", "reply 001.500\r"}, 1},
        {"in pieces", TestStage::Mode::Split, "dollar", "$", {"reply 001.500\r"}, {"request $", "reply 0", "reply 01.500\r"}, 1},
        {"unasked output", TestStage::Mode::Garble, "sics", "SIR\r\n",
         {"reply S S      1.500 kg\r\n", "unasked S S      1.500 kg\r\n"},
         {"request SIR\r\n", "reply ?S S      1.500 kg\r\n", "unasked ?S S      1.500 kg\r\n"}, 1},
    };
    // One pair for every case: the Windows harness maps only two per run.
    PtyPair pty;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScaleRuntime runtime(SystemSerialPort(), {pty.PortName(), pty.DevicePath()}, Holding(1500, c.protocol));
        TestStage stage(c.mode);
        runtime.UseStage(&stage);
        Listener listener(&pty);
        runtime.AddObserver(listener);
        ASSERT_TRUE(runtime.Start().ok);
        pty.Send(c.request);
        // At least as many, not exactly: SIR starts a stream, and more unasked output may arrive
        // before the runtime is stopped.
        ASSERT_TRUE(PlayUntil(runtime, [&] { return listener.heard.size() >= c.heard.size(); }));
        runtime.Stop();
        ASSERT_GE(stage.passed.size(), c.passed.size());
        // Cuts off what the stream added beyond the expected part. The assertion above comes
        // first, because resize would otherwise fill a short list with empty strings.
        stage.passed.resize(c.passed.size());
        EXPECT_EQ(stage.passed, c.passed);
        listener.heard.resize(c.heard.size());
        EXPECT_EQ(listener.heard, c.heard);
        EXPECT_EQ(runtime.Replies(), c.replies);
        // The stage was declared after the runtime and so is destroyed before it. The runtime
        // mustn't keep the pointer that long.
        runtime.UseStage(nullptr);
        pty.Receive(20ms, 100ms);  // what the next case mustn't read as its own
    }
}

TEST(ScaleRuntime, WhatTheStageHeldBackNeverReachesTheNextLink) {
    PtyPair pty;
    ScaleRuntime runtime(SystemSerialPort(), {pty.PortName(), pty.DevicePath()}, Holding(1500));
    TestStage stage(TestStage::Mode::Hold);
    runtime.UseStage(&stage);
    ASSERT_TRUE(runtime.Start().ok);
    pty.Send("$");
    ASSERT_TRUE(PlayUntil(runtime, [&] { return runtime.Requests() == 1; }));
    // The reply is still inside its 50 ms hold when the link stops. Playing for 150 ms on the new
    // link goes well past that moment, so a piece that had survived the restart would be written.
    runtime.Stop();
    ASSERT_TRUE(runtime.Start().ok);
    PlayFor(runtime, 150ms);
    EXPECT_EQ(pty.Receive(100ms, 200ms), "");
    EXPECT_EQ(runtime.Replies(), 0u);
    runtime.UseStage(nullptr);
}

TEST(ScaleRuntime, AScaleThatDoesntAnswerReadsButLetsNoRequestChangeIt) {
    PtyPair pty;
    ScaleRuntime runtime(SystemSerialPort(), {pty.PortName(), pty.DevicePath()}, Holding(1500, "sics"));
    Listener listener;
    runtime.AddObserver(listener);
    ASSERT_TRUE(runtime.Start().ok);
    // The port stays open and is still read. From here on, requests are told to the observers but
    // have no effect on the scale.
    runtime.SetAnswering(false);
    pty.Send("T\r\nSIR\r\n");
    // Every byte heard, line ends included, in as many reads as it came.
    const auto heard = [&] {
        std::string all;
        // An event reads "request T\r\n", so the part after its first blank is the bytes. Joining
        // them makes the check independent of how the reads were cut.
        for (const std::string& event : listener.heard) all += event.substr(event.find(' ') + 1);
        return all;
    };
    ASSERT_TRUE(PlayUntil(runtime, [&] { return heard() == "T\r\nSIR\r\n"; }));
    PlayFor(runtime, 150ms);
    EXPECT_EQ(pty.Receive(100ms, 200ms), "");
    for (const std::string& event : listener.heard) EXPECT_EQ(event.rfind("request ", 0), 0u) << event;
    // T would have taken a tare and SIR would have started a stream. Neither the tare nor a next
    // due moment may exist.
    EXPECT_FALSE(runtime.State().Weighing().Instrument().TareActive());
    EXPECT_FALSE(runtime.NextDue().has_value());

    runtime.SetAnswering(true);
    pty.Send("S\r\n");
    ASSERT_TRUE(PlayUntil(runtime, [&] { return runtime.Replies() == 1; }));
    // The first answer belongs to the new S. The T and SIR heard while the scale was silent aren't
    // made up for.
    EXPECT_EQ(pty.Receive(), "S S      1.500 kg\r\n");
}

// K 3 reports key presses; an unplugged line carries none of them.
TEST(ScaleRuntime, AKeyPressIsToldToTheHostOnlyWhileTheScaleAnswers) {
    PtyPair pty;
    ScaleRuntime runtime(SystemSerialPort(), {pty.PortName(), pty.DevicePath()}, Holding(1500, "sics"));
    ASSERT_TRUE(runtime.Start().ok);
    pty.Send("K 3\r\n");
    ASSERT_TRUE(PlayUntil(runtime, [&] { return runtime.Replies() == 1; }));
    EXPECT_EQ(pty.Receive(), "K A\r\n");
    runtime.SetAnswering(false);
    // The key gives the same result as on an answering scale, although nothing reaches the host.
    // The press isn't kept for later either: after answering is turned on again, the host reads a
    // single report.
    EXPECT_EQ(runtime.PressKey(Key::Tare, false), KeyResult::Reported);
    PlayFor(runtime, 150ms);
    EXPECT_EQ(pty.Receive(100ms, 200ms), "");
    runtime.SetAnswering(true);
    EXPECT_EQ(runtime.PressKey(Key::Tare, false), KeyResult::Reported);
    EXPECT_EQ(pty.Receive(), "K C 10\r\n");
}

TEST(ScaleRuntime, PowerUpIsAFreshProtocolAndScaleWithThePowerUpOutput) {
    PtyPair pty;
    ScaleRuntime runtime(SystemSerialPort(), {pty.PortName(), pty.DevicePath()}, Holding(1500, "sics"));
    ASSERT_TRUE(runtime.Start().ok);
    RuntimeChange tare;
    // Sets up a tare so that the power-up has one to clear. Without it the check on TareActive
    // below would prove nothing.
    tare.scale.tare = ScaleChange::Tare::Take;
    ASSERT_TRUE(runtime.Apply(tare).ok);
    // A stream the old protocol ran must end with it.
    pty.Send("SIR\r\n");
    ASSERT_TRUE(PlayUntil(runtime, [&] { return runtime.Requests() == 1; }));
    PlayFor(runtime, 150ms);
    // Takes the stream's output so far out of the pair, so that the next read finds the power-up
    // line alone.
    pty.Receive(20ms, 1s);
    runtime.PowerUp();
    EXPECT_EQ(pty.Receive(), "I4 A \"0123456789\"\r\n");
    // Long enough for a stream that had outlived its protocol to send again.
    PlayFor(runtime, 250ms);
    EXPECT_EQ(pty.Receive(100ms, 200ms), "");

    const Scale& scale = runtime.State().Weighing().Instrument();
    EXPECT_FALSE(scale.PowerUpZeroDone());
    EXPECT_FALSE(scale.TareActive());
    // The load is what lies on the pan and survives a power-up. The tare and the zero setting
    // belong to the instrument and start anew.
    EXPECT_EQ(scale.Load(), GramsMass(1500));
}

// Answers any read with how many of its kind were made before it, whole reads.
class CountedProtocol final : public Protocol {
public:
    // The number comes back in each reply, so a test can tell which instance is speaking.
    explicit CountedProtocol(int number) : FNumber(number) {}
    Framing InputFraming() const override { return Framing::WholeReads; }
    LineSettings DefaultLine() const override { return {}; }
    std::string Reply(const std::string&, Scale&, TimePoint) override { return "made " + std::to_string(FNumber) + "\r"; }
    std::string Due(Scale&, TimePoint) override { return {}; }

private:
    int FNumber;
};

TEST(ScaleRuntime, AMadeProtocolSpeaksInsteadOfTheNamedOneAndAPowerUpMakesItAfresh) {
    PtyPair pty;
    ScaleRuntime runtime(SystemSerialPort(), {pty.PortName(), pty.DevicePath()}, Holding(1500));
    int made = 0;
    // The count goes up once per call of the maker, so it shows both how many protocols were made
    // and which one answers.
    runtime.UseProtocolMaker([&made] { return std::make_unique<CountedProtocol>(++made); });
    ASSERT_TRUE(runtime.Start().ok);
    const auto ask = [&](const std::string& request) {
        pty.Send(request);
        const std::uint64_t before = runtime.Replies();
        // The result isn't checked here: with no reply the read below comes back empty, and the
        // caller's comparison fails.
        PlayUntil(runtime, [&] { return runtime.Replies() > before; });
        return pty.Receive(20ms, 1s);
    };
    // Read whole, as the made protocol asks, not cut at CR as dollar's input is.
    EXPECT_EQ(ask("x"), "made 1\r");
    runtime.PowerUp();
    EXPECT_EQ(ask("$"), "made 2\r");
    // Not while the link runs on it.
    runtime.UseProtocolMaker(nullptr);
    // Taking the maker away from a running link leaves the made protocol speaking. The call has to
    // be repeated after Stop, and then the named dollar answers from the next start.
    EXPECT_EQ(ask("$"), "made 2\r");
    ASSERT_TRUE(runtime.Stop().ok);
    runtime.UseProtocolMaker(nullptr);
    ASSERT_TRUE(runtime.Start().ok);
    EXPECT_EQ(ask("$\r"), "001.500\r");
    // Neither the refused removal nor the last start called the maker: one protocol came from the
    // first start and one from the power-up.
    EXPECT_EQ(made, 2);
}

// Refuses the opens whose number (from 0) is listed, as a port another
// program takes and lets go of.
class RefusingPort final : public SerialPort {
public:
    explicit RefusingPort(std::vector<int> refused) : FRefused(std::move(refused)) {}
    THandle Open(const std::string&, int& error) override {
        // Counts the open, refused or not, and looks its number up in the list. The handle
        // returned is arbitrary, since the other methods here ignore it.
        if (std::find(FRefused.begin(), FRefused.end(), FOpens++) == FRefused.end()) return 7;
        error = EBUSY;
        return INVALID_HANDLE_VALUE;
    }
    bool Configure(THandle, const LineSettings&, int&) override { return true; }
    // Reports an open port on which nothing arrives, so the link stays up and no request disturbs
    // the test.
    bool BytesWaiting(THandle, std::size_t& count) override {
        count = 0;
        return true;
    }
    bool Read(THandle, char*, std::size_t, std::size_t&) override { return false; }
    bool Lost(THandle) override { return false; }
    void Write(THandle, const std::string&) override {}
    void Close(THandle) override {}
    // Really sleeps, so that a link pausing between two looks at the port doesn't spin.
    void Pause(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    std::vector<int> FRefused;
    int FOpens = 0;
};

TEST(ScaleRuntime, ASwitchWhoseLinkWontOpenKeepsTheScaleAsItWasAndSaysWhetherItStillRuns) {
    const std::string busy = "can't open ttyX: " + SystemErrorText(EBUSY);
    // Open 0 is the first Start, 1 the link for sics, and 2 the return to dollar. Refusing 1
    // leaves the old link running, while refusing 1 and 2 leaves the scale stopped, and the error
    // then names both failures.
    const struct {
        const char* name;
        std::vector<int> refused;
        bool running;
        std::string error;
    } cases[] = {
        {"the old link opens again", {1}, true, busy + "; kept dollar on 9600,8N1"},
        {"neither opens", {1, 2}, false, busy + "; kept dollar on 9600,8N1 but stopped: " + busy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefusingPort port(c.refused);
        ScaleRuntime runtime(port, {"ttyX", "/dev/ttyX"}, Holding(1500));
        ASSERT_TRUE(runtime.Start().ok);
        RuntimeChange change;
        change.protocol = "sics";
        // Changes the load together with the protocol, to show that a failed switch takes back the
        // whole change and not just the protocol.
        change.scale.load = GramsMass(2500);
        const Outcome outcome = runtime.Apply(change);
        EXPECT_FALSE(outcome.ok);
        // The system's text may carry advice after it.
        EXPECT_EQ(outcome.error.substr(0, busy.size()), busy);
        // The start of the message was compared above. This looks for the rest, from "; kept
        // dollar" on, wherever the system's text lets it begin.
        EXPECT_NE(outcome.error.find(c.error.substr(busy.size())), std::string::npos) << outcome.error;
        EXPECT_EQ(runtime.Running(), c.running);
        EXPECT_EQ(runtime.State().ProtocolName(), "dollar");
        EXPECT_EQ(runtime.State().Weighing().Instrument().Load(), GramsMass(1500));
    }
}

TEST(ScaleRuntime, TheSeparatorItCarriesReachesTheHostAndLeavesTheWindowsAlone) {
    PtyPair pty;
    RuntimeSettings settings = Holding(1234);
    settings.separator = ',';
    ScaleRuntime runtime(SystemSerialPort(), {pty.PortName(), pty.DevicePath()}, settings);
    Listener listener(&pty);
    runtime.AddObserver(listener);
    ASSERT_TRUE(runtime.Start().ok);
    // The windows' separator is set to differ from the scale's. The last check of the test finds
    // it still a point after all the commas sent to the host.
    SeparadorDecimal = '.';
    const auto change = [&](auto set) {
        RuntimeChange c;
        set(c);
        return runtime.Apply(c);
    };
    // One asking gives two events, the request and then the reply, so the last one heard is the
    // reply. On a timeout the text "no reply" makes the caller's comparison fail with a readable
    // reason.
    const auto reply = [&] {
        const std::size_t heard = listener.heard.size();
        pty.Send("$");
        if (!PlayUntil(runtime, [&] { return listener.heard.size() == heard + 2; })) return std::string("no reply");
        return listener.heard.back();
    };
    EXPECT_EQ(reply(), "reply 001,234\r");
    // Refused as a whole: the comma stays.
    EXPECT_FALSE(change([](RuntimeChange& c) {
                     c.scale.separator = '.';
                     // This load is refused, and the separator set in the same change has to be
                     // refused with it.
                     c.scale.load = GramsMass(99'000);
                 }).ok);
    EXPECT_EQ(reply(), "reply 001,234\r");
    ASSERT_TRUE(change([](RuntimeChange& c) { c.scale.separator = '.'; }).ok);
    EXPECT_EQ(reply(), "reply 001.234\r");
    // A new protocol, and the old one back, keep the user's choice.
    ASSERT_TRUE(change([](RuntimeChange& c) { c.scale.separator = ','; }).ok);
    ASSERT_TRUE(change([](RuntimeChange& c) { c.protocol = "sics"; }).ok);
    // Each switch makes a new protocol, so the comma has to be carried over twice, into sics and
    // back into dollar.
    ASSERT_TRUE(change([](RuntimeChange& c) { c.protocol = "dollar"; }).ok);
    EXPECT_EQ(reply(), "reply 001,234\r");
    EXPECT_EQ(SeparadorDecimal, '.');
}

}  // namespace

// The traffic is the bytes the host sent, line ends included, however the
// protocol cuts them into requests; a line not yet ended is heard at once.
TEST(ScaleRuntime, EveryByteAHostSentIsHeardLineEndsIncluded) {
    // In sics a CR ends the request, with or without an LF after it, while an LF alone doesn't:
    // "S\n" is heard but gets no reply. In dollar the CR and LF after "$" mustn't bring a second
    // one.
    const struct {
        const char* protocol;
        std::string sent;
        std::size_t replies;
    } cases[] = {{"sics", "S\r\n", 1}, {"sics", "S\r", 1}, {"sics", "S\n", 0}, {"dollar", "$\r\n", 1}};
    PtyPair pty;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " " + c.sent);
        ScaleRuntime runtime(SystemSerialPort(), {pty.PortName(), pty.DevicePath()}, Holding(1500, c.protocol));
        // Has no host to read from, so the replies stay in the pair until the end of the case.
        Listener listener;
        runtime.AddObserver(listener);
        ASSERT_TRUE(runtime.Start().ok);
        pty.Send(c.sent);
        ASSERT_TRUE(PlayUntil(runtime, [&] { return !listener.heard.empty(); }));
        EXPECT_EQ(listener.heard[0], "request " + c.sent);
        // Gives a surplus reply time to be counted before the count is compared.
        PlayFor(runtime, 100ms);
        EXPECT_EQ(runtime.Replies(), c.replies);
        runtime.Stop();
        // Empties the shared pair, so that the next case doesn't start with this one's reply.
        pty.Receive(20ms, 100ms);
    }
}
