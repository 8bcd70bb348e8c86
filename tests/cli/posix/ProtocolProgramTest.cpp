// simbalanza-cli speaking each protocol to a host, as a test pipeline runs
// it: the scale set on standard input, the host on the virtual pair or TCP.
#include "CliProcess.h"
#include "Host.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Like the fixture of the other program tests it keeps no state. SIGPIPE is ignored so that
// writing to a program or a host connection that has gone gives an error to check, and doesn't
// kill the test process.
class ProtocolProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
};

// Nothing more arrives within `quiet`.
bool Silent(const Host& host, std::chrono::milliseconds quiet = 150ms) { return host.Receive(1, quiet).empty(); }

// The 7-bit two's complement of the sum of every byte before it.
char ToledoChecksum(const std::string& frame) {
    // For the 17 bytes of the 12.34 frame used below the sum is 726. Its low seven bits are 86,
    // and 128 - 86 gives 42, so all 18 bytes add up to 768, a multiple of 128. The last mask turns
    // 128 into 0 when the sum is such a multiple already.
    unsigned sum = 0;
    // The last byte is the checksum's own place and is left out. Written as i + 1 < size, the
    // condition also holds for an empty frame, where size() - 1 would wrap around to a huge
    // number.
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) sum += static_cast<unsigned char>(frame[i]);
    return static_cast<char>((0x80 - (sum & 0x7F)) & 0x7F);
}

// The setup commands are sent first and each must be answered with "ok", so the scale is in its
// new state before the host asks. An empty reply means that the program must stay silent.
struct Exchange {
    std::vector<std::string> setup;  // commands on standard input first
    std::string request;
    std::string reply;
};

// The exchanges run in order on one program, and each finds the scale as the one before left it.
// In the SICS list the host's T tares 1.250 kg, so the later "load 0" has to read -1.250 kg.
// Moving or removing an exchange changes what the following ones must expect.
struct ProtocolCase {
    std::string protocol;
    std::vector<Exchange> exchanges;
};

// Every reply for the scale of the command-line program: 15 kg by 1 g, in kg.
const std::vector<ProtocolCase> Vectors = {
    {"dollar", {{{"load 1.250"}, "$", "001.250\r"}, {{"tare", "load 0.2", "zero"}, "x$", "000.200\r"}}},
    {"sics",
     {{{"motion off", "load 1.250"}, "S\r\n", "S S      1.250 kg\r\n"},
      {{"motion on"}, "SI\r\n", "S D      1.250 kg\r\n"},
      {{"motion off", "load 16"}, "SI\r\n", "S +\r\n"},
      {{"load 1.250"}, "T\r\n", "T S      1.250 kg\r\n"},
      {{}, "SI\r\n", "S S      0.000 kg\r\n"},
      {{}, "TA\r\n", "TA A      1.250 kg\r\n"},
      {{"load 0"}, "SI\r\n", "S S     -1.250 kg\r\n"},
      {{}, "TAC\r\n", "TAC A\r\n"},
      {{}, "Z\r\n", "Z A\r\n"},
      {{"unit g", "load 0.1"}, "S\r\n", "S S        100 g\r\n"},
      {{}, "@\r\n", "I4 A \"0123456789\"\r\n"},
      {{}, "s\r\n", "ES\r\n"}}},
    {"nci",
     {{{"motion off", "load 1.250"}, "W\r", "\n01.250kg\r\n00\r\x03"},
      {{"motion on"}, "W\r", "\n01.250kg\r\n10\r\x03"},
      {{"motion off", "load 0"}, "S\r", "\n20\r\x03"},
      {{"load 16"}, "W\r", "\n^^^^^^kg\r\n02\r\x03"},
      {{"load 1", "tare 0.5"}, "W\r", "\n00.500kg\r\n0p4\r\x03"},
      {{}, "X\r", "\n?\r\x03"}}},
    {"ecr",
     {{{"motion off", "load 1.250"}, "W\r", "\n01.250KG\r\nS00\r\x03"},
      {{"motion on"}, "W\r", "\nS10\r\x03"},
      {{"motion off", "load 16"}, "W\r", "\nS02\r\x03"}}},
    {"ecr8217",
     {{{"motion off", "load 1.250"}, "W", "\x02" "01.250\r"},
      {{"tare 0.75"}, "W", "\x02" "00.500N\r"},
      {{"motion on"}, "W", "\x02?a\r"},
      {{"motion off", "tare clear", "load 0.1", "zero", "load 0"}, "W", "\x02?D\r"},
      {{}, "Ehello", "\x02" "E\rhello"},
      {{}, "F", "\x02" "F\r"}}},
    {"sma",
     {{{"motion off", "load 1.250"}, "\nW\r", "\n 1G       1.250kg \r"},
      {{"motion on"}, "\nW\r", "\n 1GM      1.250kg \r"},
      {{}, "\nZ\r", "\nE1GM ----------kg \r"},
      {{"motion off", "load 0.002"}, "\nZ\r", "\nZ1G       0.000kg \r"},
      {{"load 1.502"}, "\nT\r", "\n 1N       0.000kg \r"},
      {{}, "\nM\r", "\n 1T       1.500kg \r"},
      {{}, "\nC\r", "\n 1G       1.500kg \r"},
      {{"load 30"}, "\nW\r", "\nO1G      29.998kg \r"},
      {{}, "\nQQ\r", "\n?\r"}}},
};

// One program is started for every pair of transport and protocol, so no tare, unit or zero passes
// from one protocol to the next. The same vectors serve both transports, since the way to the host
// must make no difference to a reply.
TEST_F(ProtocolProgram, EachProtocolAnswersAHostOnTheVirtualPairAndOverTcp) {
    for (const char* transport : {"--virtual", "--tcp"}) {
        for (const ProtocolCase& c : Vectors) {
            std::vector<std::string> args = {transport};
            // --tcp needs an address or port, and 0 lets the system choose. --virtual is given
            // without a path here, so the next argument is already an option.
            if (std::string(transport) == "--tcp") args.push_back("0");
            args.insert(args.end(), {"--protocol", c.protocol});
            Cli cli(args);
            const auto where = cli.Ready();
            ASSERT_TRUE(where) << c.protocol;
            Host host = std::string(transport) == "--tcp" ? Host::Tcp(*where) : Host::Terminal(*where);
            for (const Exchange& e : c.exchanges) {
                for (const std::string& command : e.setup)
                    ASSERT_EQ(cli.Command(command).rfind("ok ", 0), 0u) << c.protocol << ": " << command;
                // Ask is given the expected length, so it needn't wait out a time limit when the
                // reply is complete. Bytes beyond that length wouldn't show in the comparison; the
                // check for silence after it catches them.
                EXPECT_EQ(host.Ask(e.request, e.reply.size()), e.reply) << transport << " " << c.protocol;
                EXPECT_TRUE(Silent(host, 60ms)) << transport << " " << c.protocol << ": one reply only";
            }
        }
    }
}

// The pound scales of the published vectors, made on the command line. Loads
// go in as kilograms: 0.567 kg is 1.25002 lb, 2.279 kg is 5.0243 lb.
TEST_F(ProtocolProgram, APoundScaleFromTheCommandLineAnswersThePublishedVectors) {
    // Loads in kilograms are turned into pounds and rounded to the division. 14 kg is 30.86 lb,
    // over the capacity of 30, so NCI shows no digits. A tare of 0.34 kg is 0.75 lb, which leaves
    // 1.25 - 0.75 = 0.50. By 0.005 lb, 5.0243 becomes 5.025, and 0.113 kg becomes 0.250, the
    // amount below zero once it was zeroed and taken off.
    const struct {
        std::vector<std::string> args;
        ProtocolCase vectors;
    } cases[] = {
        {{"--unit", "lb", "--capacity", "30", "--division", "0.01"},
         {"nci",
          {{{"motion off", "load 0.567"}, "W\r", "\n001.25lb\r\n00\r\x03"},
           {{"load 14"}, "W\r", "\n^^^^^^lb\r\n02\r\x03"},
           {{"load 0.567", "tare 0.34"}, "W\r", "\n000.50lb\r\n0p4\r\x03"}}}},
        {{"--unit", "lb", "--capacity", "30", "--division", "0.01"},
         {"ecr", {{{"motion off", "load 0.567"}, "W\r", "\n001.25LB\r\nS00\r\x03"}}}},
        {{"--unit", "lb", "--capacity", "30", "--division", "0.01"},
         {"ecr8217",
          {{{"motion off", "load 0.567"}, "W", "\x02" "001.25\r"},
           {{"tare 0.34"}, "W", "\x02" "000.50N\r"}}}},
        {{"--unit", "lb", "--capacity", "30", "--division", "0.005"},
         {"sma",
          {{{"motion off", "load 2.279"}, "\nW\r", "\n 1G       5.025lb \r"},
           {{"load 14.175"}, "\nW\r", "\nO1G      31.250lb \r"},
           {{"load 0.113", "zero", "load 0"}, "\nW\r", "\nU1G      -0.250lb \r"}}}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--virtual", "--protocol", c.vectors.protocol};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Cli cli(args);
        const auto where = cli.Ready();
        ASSERT_TRUE(where) << c.vectors.protocol;
        Host host = Host::Terminal(*where);
        // Runs on one program per case, so the tare of a later exchange works on the load that its
        // own setup has just put back.
        for (const Exchange& e : c.vectors.exchanges) {
            for (const std::string& command : e.setup)
                ASSERT_EQ(cli.Command(command).rfind("ok ", 0), 0u) << c.vectors.protocol << ": " << command;
            EXPECT_EQ(host.Ask(e.request, e.reply.size()), e.reply) << c.vectors.protocol;
            EXPECT_TRUE(Silent(host, 60ms)) << c.vectors.protocol << ": one reply only";
        }
    }
}

// What SICS answers to SI while the scale settles, until it is stable.
std::string SettledReply(const Host& host, const std::string& stable, std::chrono::milliseconds limit = 5s) {
    // Asks again every 100 ms and hands back the last reply, whether or not it was the stable one.
    // The caller compares it once more, so a scale that never settles shows in the failure what it
    // said last.
    std::string reply;
    for (const auto end = Clock::now() + limit; Clock::now() < end;) {
        reply = host.Ask("SI\r\n", stable.size());
        if (reply == stable) break;
        std::this_thread::sleep_for(100ms);
    }
    return reply;
}

// One long story on a single scale, with motion left automatic until "motion off". The order
// matters: the tare is taken on a settled 3 kg, cleared again before the overload, and the zero at
// the end is still in force when the last weight is checked.
TEST_F(ProtocolProgram, AScaleSettlesTaresGoesNegativeOverloadsAndZeroes) {
    Cli cli({"--virtual", "--protocol", "sics"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    Host host = Host::Terminal(*where);

    ASSERT_EQ(cli.Command("load 2").rfind("ok ", 0), 0u);
    EXPECT_EQ(host.Ask("SI\r\n", 19), "S D      2.000 kg\r\n") << "a change is motion at first";
    EXPECT_EQ(SettledReply(host, "S S      2.000 kg\r\n"), "S S      2.000 kg\r\n");

    // S waits for the scale to settle and then answers by itself.
    ASSERT_EQ(cli.Command("load 3").rfind("ok ", 0), 0u);
    // Taken before the request is sent, so the second demanded below covers the whole wait. Half a
    // second of silence followed by the stable value shows that the reply was held back and not
    // sent early as a moving one.
    const auto asked = Clock::now();
    ASSERT_TRUE(host.Send("S\r\n"));
    EXPECT_EQ(host.Receive(19, 500ms), "") << "nothing while it moves";
    EXPECT_EQ(host.Receive(19, 4s), "S S      3.000 kg\r\n");
    EXPECT_GE(Clock::now() - asked, 1s);

    const std::string tared = cli.Command("tare");
    EXPECT_NE(tared.find(" tare=3.000 gross=3.000 net=0.000 "), std::string::npos) << tared;
    EXPECT_EQ(host.Ask("SI\r\n", 19), "S S      0.000 kg\r\n");
    ASSERT_EQ(cli.Command("load 0").rfind("ok ", 0), 0u);
    // The tare of 3.000 kg stays when the load is taken off: 0 - 3.000 gives a net of -3.000 kg.
    EXPECT_EQ(SettledReply(host, "S S     -3.000 kg\r\n"), "S S     -3.000 kg\r\n");

    ASSERT_EQ(cli.Command("tare clear").rfind("ok ", 0), 0u);
    // 15.010 kg is 10 g over the capacity of 15 kg. The command is still accepted and the state
    // reports the overload, while the host gets "S +" without a weight, five bytes with the line
    // end.
    const std::string over = cli.Command("load 15.010");
    EXPECT_NE(over.find(" overload=true "), std::string::npos) << over;
    EXPECT_EQ(host.Ask("SI\r\n", 5), "S +\r\n");

    // From here on a change counts as stable at once, so the replies can be compared straight away
    // without waiting for the scale to settle.
    ASSERT_EQ(cli.Command("motion off").rfind("ok ", 0), 0u);
    ASSERT_EQ(cli.Command("load 0.2").rfind("ok ", 0), 0u);
    EXPECT_EQ(host.Ask("SI\r\n", 19), "S S      0.200 kg\r\n");
    const std::string zeroed = cli.Command("zero");
    // The zero doesn't change the load. 0.200 kg stays on the scale and is remembered as the new
    // zero point, so the gross weight is 0.200 - 0.200 = 0.000.
    EXPECT_NE(zeroed.find(" load=0.200 zero=0.200 tare=none gross=0.000 "), std::string::npos) << zeroed;
    EXPECT_EQ(host.Ask("SI\r\n", 19), "S S      0.000 kg\r\n");
    EXPECT_EQ(cli.Command("zero").rfind("ok ", 0), 0u);
    ASSERT_EQ(cli.Command("load 5").rfind("ok ", 0), 0u);
    // 5 kg is far outside the small range in which a scale may be zeroed, so the command fails
    // with its reason. The earlier zero has to survive that: the host then reads 5.000 - 0.200 =
    // 4.800 kg.
    EXPECT_EQ(cli.Command("zero").rfind("error: can't zero 5.000 kg", 0), 0u);
    EXPECT_EQ(host.Ask("SI\r\n", 19), "S S      4.800 kg\r\n") << "a refused zero changed nothing";
}

// After SIR the values come without being asked for, until another command arrives. The answer to
// SI looks just like a streamed value, so the end of the stream can only be told by counting and
// by the silence after it.
TEST_F(ProtocolProgram, SirStreamsUntilTheNextCommand) {
    Cli cli({"--tcp", "0", "--protocol", "sics", "--weight", "1.5"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    Host host = Host::Tcp(*where);
    const std::string value = "S S      1.500 kg\r\n";
    ASSERT_TRUE(host.Send("SIR\r\n"));
    // Room for 1000 values is far more than the stream can fill, so the limit of 2 s ends the
    // read. At about ten a second some 20 values are expected; the bounds of 10 and 30 leave room
    // for a slow machine.
    const std::string streamed = host.Receive(1000 * value.size(), 2s);
    ASSERT_EQ(streamed.size() % value.size(), 0u) << streamed;
    const std::size_t values = streamed.size() / value.size();
    EXPECT_GE(values, 10u);  // about 10 a second
    EXPECT_LE(values, 30u);
    for (std::size_t i = 0; i < values; ++i) EXPECT_EQ(streamed.substr(i * value.size(), value.size()), value);

    ASSERT_TRUE(host.Send("SI\r\n"));
    // What was on its way, then the answer to SI, then nothing.
    std::string tail;
    // Reads byte by byte until nothing comes for 300 ms. Streamed values are about 100 ms apart,
    // so a gap of that length means that the stream has stopped and not that it is between two
    // values.
    for (std::string got; !(got = host.Receive(1, 300ms)).empty();) tail += got;
    ASSERT_GE(tail.size(), value.size());
    EXPECT_EQ(tail.size() % value.size(), 0u) << tail;
    EXPECT_LE(tail.size(), 3 * value.size()) << "the stream went on";
    EXPECT_TRUE(Silent(host, 500ms));
}

// The host sends nothing in this test: frames must come by themselves, at a steady rate, each with
// the right weight and checksum.
TEST_F(ProtocolProgram, ToledoFramesFlowToAHostThatOnlyListens) {
    Cli cli({"--virtual", "--protocol", "toledo", "--weight", "12.34"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    Host host = Host::Terminal(*where);
    host.Receive(10000, 300ms);  // whatever the pair held from before the host opened
    // These are the 17 fixed bytes. The checksum follows as the 18th, which is why the test counts
    // in steps of 18.
    const std::string frame = "\x02-0 012340000000\r";
    // Up to a frame boundary.
    std::string got = host.Receive(18);
    const std::size_t stx = got.find('\x02');
    ASSERT_NE(stx, std::string::npos);
    // The first read may begin in the middle of a frame. With the start byte at index 5, the five
    // bytes before it are dropped and five more are read, which makes 18 bytes again, now starting
    // at a frame's start.
    got = got.substr(stx) + host.Receive(stx);

    const auto start = Clock::now();
    // At the expected rate 200 frames would take far longer than 3 s, so the time limit ends the
    // read and the number of frames gives the rate.
    got += host.Receive(18 * 200, 3s);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::size_t frames = got.size() / 18;
    // The frame that was aligned above had arrived before the clock was started. It is in the
    // count but must not be in the rate, hence one less.
    const double rate = static_cast<double>(frames - 1) / seconds;
    std::printf("toledo: %zu frames in %.2f s, %.1f frames/s\n", frames, seconds, rate);
    EXPECT_GE(rate, 7.0);
    EXPECT_LE(rate, 13.0);
    // Whole frames only: a piece at the end was dropped by the division by 18. Each frame is held
    // against its own computed checksum, not just compared with its neighbour.
    for (std::size_t i = 0; i < frames; ++i) {
        const std::string f = got.substr(18 * i, 18);
        EXPECT_EQ(f.substr(0, 17), frame) << i;
        EXPECT_EQ(f[17], ToledoChecksum(f)) << i;
    }

    // A motion shows in the next frames, with their own checksum.
    ASSERT_EQ(cli.Command("motion on").rfind("ok ", 0), 0u);
    // Throws away frames that were sent before the motion was switched on. The three frames read
    // next hold a complete one after the first start byte, wherever the reading began.
    host.Receive(10000, 250ms);
    got = host.Receive(18 * 3, 2s);
    const std::size_t at = got.find('\x02');
    ASSERT_NE(at, std::string::npos);
    const std::string moving = got.substr(at, 18);
    // Motion changes the second status character from "0" to "8", that is by a single bit of value
    // 8. The sum grows by 8, so the checksum goes from 42 down to 34; a checksum kept from the
    // earlier frames would be caught in the next line.
    EXPECT_EQ(moving.substr(0, 17), "\x02-8 012340000000\r");
    EXPECT_EQ(moving[17], ToledoChecksum(moving));
}

// What the host's end holds the moment it is opened, without waiting.
std::string WaitingAtOpen(const std::string& path) {
    // Opened non-blocking, so a read with nothing waiting returns an error instead of sleeping,
    // and the loop ends there. O_NOCTTY keeps the terminal from becoming the test's controlling
    // terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "(can't open)";
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return got;
}

// Waits for `count` more frames in the log: the scale sent them.
bool FramesSent(Cli& cli, int count) {
    // Counts only log lines with " tx ", so a request or a notice in between doesn't pass for a
    // frame. The program must run with --log for this to see anything; if it prints nothing for 3
    // s the wait is given up with false.
    for (int seen = 0; seen < count;) {
        const auto line = cli.ErrorLine(3s);
        if (!line) return false;
        if (line->find(" tx ") != std::string::npos) ++seen;
    }
    return true;
}

// A serial line keeps nothing for a device that isn't plugged in. A virtual pair would by itself
// hold unread bytes for whoever opens it next, so the program has to see to it that a new host
// doesn't begin with a pile of old weights.
TEST_F(ProtocolProgram, FramesSentWhileNoHostHasItsEndOpenAreLostAsOnARealLine) {
    Cli cli({"--virtual", "--protocol", "toledo", "--log"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    ASSERT_TRUE(FramesSent(cli, 5));
    // At most the one frame sent as it opened.
    EXPECT_LE(WaitingAtOpen(*where).size(), 18u);
    // A host that opens and reads nothing: what it left unread isn't the next host's.
    const int unread = ::open(where->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // This host holds its end open through five frames and reads none of them. After it has
    // closed, three more frames pass with nobody there, and the next opening must find neither
    // group.
    ASSERT_GE(unread, 0);
    ASSERT_TRUE(FramesSent(cli, 5));
    ::close(unread);
    ASSERT_TRUE(FramesSent(cli, 3));
    EXPECT_LE(WaitingAtOpen(*where).size(), 18u);
    // A host that has its end open gets every frame.
    Host host = Host::Terminal(*where);
    ASSERT_TRUE(FramesSent(cli, 3));
    // With the host's end open for the whole wait, the three frames that were logged must all
    // reach it: 3 times 18 makes 54 bytes. This guards against a program that throws away too
    // much.
    EXPECT_GE(host.Receive(18 * 3, 3s).size(), 18u * 3);
}

// --set reaches the protocol, and a switch of protocol keeps what it set.
TEST_F(ProtocolProgram, ASetToledoFrameHasNoChecksumAcrossProtocolSwitches) {
    // Without the checksum a frame is 17 bytes long, so the test counts in steps of 17, and a
    // whole frame can be compared as fixed text.
    Cli cli({"--virtual", "--protocol", "toledo", "--weight", "12.34", "--set", "toledo-checksum=off"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    Host host = Host::Terminal(*where);
    const std::string frame = "\x02-0 012340000000\r";
    // The first round ends by switching to sics and back, so the second round reads frames of a
    // toledo protocol that was chosen anew. The option given at the start must still apply to it.
    for (const char* round : {"at the start", "after a switch"}) {
        host.Receive(10000, 250ms);
        std::string got = host.Receive(17 * 4, 2s);
        const std::size_t stx = got.find('\x02');
        ASSERT_NE(stx, std::string::npos) << round;
        // Aligns on the start byte as the test with checksums does: what stood before it is cut
        // off and the same number of bytes is read at the end, so four full frames remain.
        got = got.substr(stx) + host.Receive(stx, 1s);
        EXPECT_EQ(got, frame + frame + frame + frame) << round;
        ASSERT_EQ(cli.Command("protocol sics").rfind("ok ", 0), 0u);
        ASSERT_EQ(cli.Command("protocol toledo").rfind("ok ", 0), 0u);
    }
}

// The same host keeps its end open from start to finish. A switch that closed and reopened the
// port, or reset the weight, would show as a missing reply or as a changed state.
TEST_F(ProtocolProgram, SwitchingProtocolWhileRunningKeepsTheScaleAndThePort) {
    Cli cli({"--virtual", "--weight", "1.25"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    Host host = Host::Terminal(*where);
    EXPECT_EQ(host.Ask("$"), "001.250\r");
    const std::string switched = cli.Command("protocol sics");
    EXPECT_NE(switched.find(" running=true "), std::string::npos) << switched;
    EXPECT_NE(switched.find(" protocol=sics line=9600,8N1 load=1.250 "), std::string::npos) << switched;
    EXPECT_EQ(host.Ask("SI\r\n", 19), "S S      1.250 kg\r\n");
    // "$" was a request a moment ago and now means nothing, so SICS gives its syntax error. That
    // shows the old protocol no longer listens beside the new one.
    EXPECT_EQ(host.Ask("$\r\n", 4), "ES\r\n");
    ASSERT_EQ(cli.Command("load 20").rfind("ok ", 0), 0u);
    // 20 kg is fine for SICS but beyond the 15 kg that dollar can send. The switch is refused as a
    // whole and the weight isn't cut to fit; after a lighter load the same command works.
    EXPECT_EQ(cli.Command("protocol dollar"),
              "error: the load 20.000 kg is beyond dollar's 0 to 15.000 kg, at most three decimals, '.' or ','; "
              "set a lighter load first");
    ASSERT_EQ(cli.Command("load 2").rfind("ok ", 0), 0u);
    EXPECT_EQ(cli.Command("protocol dollar").rfind("ok grams=2000 ", 0), 0u);
    EXPECT_EQ(host.Ask("$"), "002.000\r");
    // Four requests in all: "$", SI, the "$" that got an error, and the last "$". The counters run
    // on through both switches, and a request answered with an error counts as answered.
    EXPECT_EQ(cli.Command("status"),
              "ok grams=2000 text=002.000 separator=point running=true where=" + *where + " requests=4 replies=4");
}

TEST_F(ProtocolProgram, ABadProtocolLineOrScenarioOptionIsAUsageError) {
    // The range of --weight depends on the protocol. With sics 30.001 is refused for being above
    // 30.000, while 20 is refused without a protocol given, where the limit is 15.000. The line
    // cases cover an unknown speed, a wrong parity letter and a framing cut short.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--tcp", "0", "--protocol", "mettler"},
         "--protocol: mettler is none of dollar, sics, nci, ecr, ecr8217, sma, toledo, dialog, sbi, and, oh"
         "aus, cas-w, cas-icl, cas-samsung, cas-indicator, dini, kern, adam, prix, filizola, urano, dialog1, nor a protocol file (FILE.toml) (see --help)"},
        {{"--tcp", "0", "--protocol"}, "--protocol: takes one value, a protocol name or the path of a protocol file (.toml) (see --help)"},
        {{"--tcp", "0", "--line", "9601"},
         "--line: speed 9601 is not one of 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400 "
         "(see --help)"},
        {{"--tcp", "0", "--line", "9600,7X1"}, "--line: parity must be N, E, O, M or S in \"9600,7X1\" (see --help)"},
        {{"--tcp", "0", "--line", "9600,7E"}, "--line: line settings \"9600,7E\": write SPEED,FRAMING like 9600,7E1 (see --help)"},
        {{"--tcp", "0", "--protocol", "sics", "--weight", "30.001"},
         "--weight: 30.001 is not a weight of 0 to 30.000 kg, at most three decimals, '.' or ',' (see --help)"},
        {{"--tcp", "0", "--weight", "20"},
         "--weight: 20 is not a weight of 0 to 15.000 kg, at most three decimals, '.' or ',' (see --help)"},
    };
    for (const auto& c : cases) {
        Cli cli(c.args);
        EXPECT_EQ(cli.Process().Wait(5s), 2) << c.message;
        EXPECT_EQ(cli.ErrorLine(1s), "simbalanza-cli: " + c.message);
        EXPECT_FALSE(cli.Process().ReadLine(100ms)) << c.message;
    }
}

// A line given as a speed alone keeps the framing of the protocol: 19200 becomes 19200,7E1 for
// nci. "line default" goes back to the protocol's own settings, not to those from the command
// line.
TEST_F(ProtocolProgram, TheLineCanBeGivenAtTheStartAndChangedWhileRunning) {
    Cli cli({"--virtual", "--protocol", "nci", "--line", "19200"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    EXPECT_NE(cli.Command("status").find(" protocol=nci line=19200,7E1 "), std::string::npos);
    EXPECT_NE(cli.Command("line 9600,8N1").find(" line=9600,8N1 "), std::string::npos);
    Host host = Host::Terminal(*where);
    // On 8 data bits the status bytes carry even parity in bit 7.
    EXPECT_EQ(host.Ask("S\r", 5), "\n\xB2" "0\r\x03");
    EXPECT_NE(cli.Command("line default").find(" line=9600,7E1 "), std::string::npos);
    // With 7 data bits the parity is the line's business and no longer part of the byte, so the
    // same status arrives as a plain "20".
    EXPECT_EQ(host.Ask("S\r", 5), "\n20\r\x03");
}

// What the host reads each time until it reads `expected`, within `limit`.
std::string AskUntil(const Host& host, const std::string& request, const std::string& expected,
                     std::chrono::milliseconds limit = 5s) {
    // The pause of 20 ms is short against the 0.8 s between the steps of the scenario below, so no
    // state of the scale slips by unseen. When the time is up the last reply is returned, for the
    // caller's comparison to show.
    std::string reply;
    for (const auto end = Clock::now() + limit; Clock::now() < end && reply != expected;) {
        reply = host.Ask(request, expected.size());
        if (reply != expected) std::this_thread::sleep_for(20ms);
    }
    return reply;
}

// The times in the file count from the moment the program is ready. Each expected reply is waited
// for in the order of the steps, and when the last one is done the program must still take
// commands and answer its host.
TEST_F(ProtocolProgram, AScenarioPlaysByItselfFromReadyAndTheScaleKeepsRunning) {
    const Scratch scratch;
    const std::string file = scratch.Path("checkout");
    // The file also tries what people write by hand: a comment, an empty line, spaces in front and
    // a Windows line end. None of these counts as a step, so the notice at the end has to say 5.
    std::ofstream(file) << "# a checkout\n"
                           "0.0 motion off\n"
                           "\n"
                           "0.0 load 0\n"
                           "  0.8 load 1.250\r\n"
                           "1.6 tare\n"
                           "2.4 load 0\n";
    Cli cli({"--virtual", "--protocol", "sics", "--scenario", file});
    const auto where = cli.Ready();
    const auto ready = Clock::now();
    ASSERT_TRUE(where);
    Host host = Host::Terminal(*where);
    EXPECT_EQ(host.Ask("SI\r\n", 19), "S S      0.000 kg\r\n");
    EXPECT_EQ(AskUntil(host, "SI\r\n", "S S      1.250 kg\r\n"), "S S      1.250 kg\r\n");
    // The load is due at 0.8 s. The test's clock starts a little later than the program's, as the
    // ready line has to arrive first, so 700 ms are demanded.
    EXPECT_GE(Clock::now() - ready, 700ms);
    EXPECT_EQ(AskUntil(host, "SI\r\n", "S S      0.000 kg\r\n"), "S S      0.000 kg\r\n");
    // The tare at 1.6 s took the 1.250 kg as its value, so an empty scale reads 0 - 1.250. The
    // same tare still holds after the scenario, where a load of 2 kg reads 0.750 kg.
    EXPECT_EQ(AskUntil(host, "SI\r\n", "S S     -1.250 kg\r\n"), "S S     -1.250 kg\r\n");
    EXPECT_EQ(cli.ErrorLine(), "scenario " + file + ": played 5 steps; the scale keeps running");
    EXPECT_EQ(cli.Command("load 2").rfind("ok grams=2000 ", 0), 0u);
    EXPECT_EQ(host.Ask("SI\r\n", 19), "S S      0.750 kg\r\n");

    // A scenario may end the program too.
    std::ofstream(scratch.Path("short")) << "0.2 quit\n";
    Cli brief({"--tcp", "0", "--scenario", scratch.Path("short")});
    ASSERT_TRUE(brief.Ready());
    EXPECT_EQ(brief.Process().Wait(5s), 0);
}

// The whole scenario is tried out before anything is opened, so a mistake in a late step is found
// at the start and not in the middle of a test run. The status is 2, as for any other wrong
// argument.
TEST_F(ProtocolProgram, AWrongScenarioLineIsAUsageErrorWithItsFileAndLine) {
    const Scratch scratch;
    const std::string file = scratch.Path("steps");
    const struct {
        std::string content;
        std::string message;  // after "FILE:"
    } cases[] = {
        {"0 load 0\nsoon tare\n", "2: \"soon\" is no time in seconds like 1.5"},
        {"-1 load 0\n", "1: \"-1\" is no time in seconds like 1.5"},
        {"1.2345 load 0\n", "1: \"1.2345\" is no time in seconds like 1.5"},
        {"2 load 1\n1 load 2\n", "2: the time goes back; the steps must be in order"},
        {"1\n", "1: empty line; the commands are weight KG, load KG, load VALUE UNIT, tare [clear|KG|VALUE UNIT], "
                 "zero, key tare|zero|print|home [held], motion auto|on|off, unit kg|g|lb|oz|gn, "
                 "count KG|VALUE UNIT|sample N|off, protocol NAME, line SPEED[,FRAMING]|default, separator point|comma, status, start, stop, quit"},
        {"1 load 15.5\n", "1: load must be 0 to 15.000 kg, at most three decimals, '.' or ','; got \"15.5\""},
        {"1 protocol sics\n2 load 15.5\n3 tare 16\n",
         "3: tare must be true, false or a weight of 0 to 15.000 kg, at most three decimals, '.' or ','"},
        {"# fine\n1 load 5\n2 zero\n", "3: can't zero 5.000 kg: a zero works within 1.9 % of capacity around "
                                        "the power-up zero"},
        {"1 status\n", "1: status has no place in a scenario"},
        {"1 quit\n2 load 1\n", "2: nothing runs after quit"},
        {"1 motion maybe\n", "1: motion must be auto, on or off"},
        {"1 load 33.07 lb\n", "1: load must be 0 to 33.069 lb; got \"33.07 lb\""},
        {"1 key shift\n", "1: key takes tare, zero, print or home, and held for a press of about 2 s"},
    };
    for (const auto& c : cases) {
        // Every case writes to the same path. trunc drops the previous content, and the stream is
        // closed at the end of the statement, before the program reads the file.
        std::ofstream(file, std::ios::trunc) << c.content;
        Cli cli({"--tcp", "0", "--scenario", file});
        EXPECT_EQ(cli.Process().Wait(5s), 2) << c.content;
        EXPECT_EQ(cli.ErrorLine(1s), "simbalanza-cli: --scenario: " + file + ":" + c.message + " (see --help)");
        EXPECT_FALSE(cli.Process().ReadLine(100ms)) << c.content << ": nothing opened";
    }
    // A file that can't be read has no line to point to, so the message names just the path.
    Cli missing({"--tcp", "0", "--scenario", scratch.Path("none")});
    EXPECT_EQ(missing.Process().Wait(5s), 2);
    EXPECT_EQ(missing.ErrorLine(1s), "simbalanza-cli: --scenario: can't read " + scratch.Path("none") + " (see --help)");
}

// A scenario is a short text written by hand, so a path to something else is most likely a slip.
// The program has to say so quickly, without loading whatever is there into memory.
TEST_F(ProtocolProgram, AScenarioThatIsNoSmallFileIsRefusedBeforeItIsRead) {
    const Scratch scratch;
    std::filesystem::create_directory(scratch.Path("folder"));
    // Sparse: nothing of it is on the disk.
    std::filesystem::resize_file((std::ofstream(scratch.Path("huge")), scratch.Path("huge")), 4ull << 30);
    // One byte over the limit: 1,048,577 instead of 1,048,576. The content is one long comment,
    // which would be valid, so the size alone can be the reason for the refusal.
    std::ofstream(scratch.Path("just over")) << std::string((1 << 20) + 1, '#');
    // /dev/zero is there because it has no end and reports no size. A check that trusts the
    // reported size would let it through, so the limit must also hold while reading.
    const struct {
        std::string file;
        std::string message;  // after "FILE: "
    } cases[] = {
        {scratch.Path("folder"), "a directory, not a file of timed commands"},
        {scratch.Path("huge"), "larger than 1 MiB"},
        {"/dev/zero", "larger than 1 MiB"},
        {scratch.Path("just over"), "larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        Cli cli({"--tcp", "0", "--scenario", c.file});
        // The limit is tighter than in the other tests, because the point is that the refusal
        // doesn't wait for gigabytes to be read.
        EXPECT_EQ(cli.Process().Wait(2s), 2) << c.file;
        EXPECT_EQ(cli.ErrorLine(1s), "simbalanza-cli: --scenario: " + c.file + ": " + c.message + " (see --help)");
    }
}

TEST_F(ProtocolProgram, AScenarioMayStartWithAByteOrderMark) {
    const Scratch scratch;
    // EF BB BF is the byte order mark of UTF-8, which some editors put in front of a text. The
    // literal is split so that the "0" of the time isn't taken into the hex escape. Only if the
    // mark is skipped can 0.1 be read as a time and quit end the program.
    std::ofstream(scratch.Path("marked")) << "\xEF\xBB\xBF" "0.1 quit\n";
    Cli cli({"--tcp", "0", "--scenario", scratch.Path("marked")});
    ASSERT_TRUE(cli.Ready()) << cli.ErrorLine(100ms).value_or("");
    EXPECT_EQ(cli.Process().Wait(5s), 0);
}

// What host drivers written from the manuals send, each answered as the
// manual has it; the scale made on the command line, loads in kilograms.
TEST_F(ProtocolProgram, WhatHostDriversSendFromTheManualsIsAnsweredAsTheManualsSay) {
    const std::vector<std::string> pounds = {"--unit", "lb", "--capacity", "30", "--division", "0.01"};
    // Again the exchanges build on each other. A name written with I10 is read back by the next
    // I10, and T00050 tares 0.50 lb, so 1.25 lb reads 000.75N. The clear is refused during motion,
    // and the same net afterwards shows that the tare was kept. By 20 kg, 12345 becomes 12340; by
    // 10 g, 12.343 kg becomes 12340 g.
    const struct {
        std::vector<std::string> args;
        ProtocolCase vectors;
    } cases[] = {
        {{"--set", "sics-type=XPR603S", "--set", "sics-version=2.10", "--set", "sics-serial=B021002593", "--set",
          "sics-software-id=12121306C", "--set", "sics-name=Bench 1", "--set", "sics-model=XPR603SDR"},
         {"sics",
          {{{}, "I2\r\n", "I2 A \"XPR603S 15.000 kg\"\r\n"},
           {{}, "I3\r\n", "I3 A \"2.10 1.0.0\"\r\n"},
           {{}, "I4\r\n", "I4 A \"B021002593\"\r\n"},
           {{}, "I5\r\n", "I5 A \"12121306C\"\r\n"},
           {{}, "I10\r\n", "I10 A \"Bench 1\"\r\n"},
           {{}, "I10 \"Scale01\"\r\n", "I10 A\r\n"},
           {{}, "I10\r\n", "I10 A \"Scale01\"\r\n"},
           {{}, "I11\r\n", "I11 A \"XPR603SDR\"\r\n"},
           {{}, "D \"HELLO\"\r\n", "D A\r\n"},
           {{}, "DW\r\n", "DW A\r\n"},
           {{}, "K 4\r\n", "K A\r\n"},
           {{}, "K 5\r\n", "K L\r\n"},
           {{"motion off", "load 1"}, "SR\r\n", "S S      1.000 kg\r\n"},
           {{}, "C\r\n", "C B\r\nC A\r\n"}}}},
        {pounds,
         {"ecr8217",
          {{{"motion off", "load 0"}, "T\r", "\x02?P\r"},
           {{}, "W", "\x02" "000.00\r"},
           {{"load 0.567"}, "T00050\r", "\x02?`\r"},
           {{}, "W", "\x02" "000.75N\r"},
           {{"load 0.1"}, "Z", "\x02?d\r"},
           {{"load 0.567", "motion on"}, "C", "\x02?a\r"},
           {{"motion off"}, "W", "\x02" "000.75N\r"},
           {{}, "A", "\x02\r"}}}},
        // The form of the manual's examples: no A, the net 9 characters wide.
        {{"--set", "sics-six1-a=off", "--set", "sics-six1-net-width=9"},
         {"sics",
          {{{"motion off", "load 1.5", "tare", "load 1"},
            "SIX1\r\n",
            "SIX1 S 0 N N C 0 0 0 1 M      1.000    -0.500      1.500 kg\r\n"}}}},
        {{"--unit", "lb", "--capacity", "30", "--division", "0.01", "--set", "ecr8217-width=5", "--set",
          "ecr8217-tare=off"},
         {"ecr8217",
          {{{"motion off", "load 0.567"}, "T\r", ""}, {{}, "T00050\r", ""}, {{}, "W", "\x02" "01.25\r"}}}},
        {pounds, {"nci", {{{"motion off", "load 0.567"}, "T\r", "\n0p4\r\x03"}, {{}, "W\r", "\n000.00lb\r\n0p4\r\x03"}}}},
        {{"--unit", "lb", "--capacity", "30", "--division", "0.005"},
         {"sma",
          {{{"motion off", "load 2.279"}, "\nUkg \r", "\n 1G       2.280kg \r"},
           {{}, "\nUst \r", "\n?\r"},
           {{}, "\nUlb \r", "\n 1G       5.025lb \r"}}}},
        // A truck scale by 20 kg, and a 60 kg by 10 g scale shown in grams.
        {{"--capacity", "60000", "--division", "20"},
         {"sics",
          {{{"motion off", "load 12345"}, "SI\r\n", "S S      12340 kg\r\n"},
           {{}, "I2\r\n", "I2 A \"SIMBALANZA 60000 kg\"\r\n"}}}},
        {{"--capacity", "60", "--division", "0.01"},
         {"sics", {{{"motion off", "load 12.343", "unit g"}, "SI\r\n", "S S      12340 g\r\n"}}}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--virtual", "--protocol", c.vectors.protocol};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Cli cli(args);
        const auto where = cli.Ready();
        // A case that doesn't start is noted together with its error line, and the loop goes on.
        // An assertion would end the test here and hide the results of the remaining cases.
        if (!where) {
            ADD_FAILURE() << c.vectors.protocol << ": " << cli.ErrorLine(1s).value_or("no start");
            continue;
        }
        Host host = Host::Terminal(*where);
        for (const Exchange& e : c.vectors.exchanges) {
            for (const std::string& command : e.setup)
                ASSERT_EQ(cli.Command(command).rfind("ok ", 0), 0u) << c.vectors.protocol << ": " << command;
            EXPECT_EQ(host.Ask(e.request, e.reply.size()), e.reply) << c.vectors.protocol << " " << e.request;
            // The expected text may hold two lines, as "C B" and "C A" for one SICS command. It
            // counts as one reply, and only what follows it is too much. Where the expected reply
            // is empty, this is the check that does the work.
            EXPECT_TRUE(Silent(host, 200ms)) << c.vectors.protocol << " " << e.request << ": one reply only";
        }
    }
}

// A host with a tare button on a streaming display keeps its stream.
TEST_F(ProtocolProgram, SirGoesOnThroughATareAndEndsOnlyOnTheManualsCommands) {
    // The counterpart to SI ending the stream: a T in the middle of it is carried out and
    // answered, and the values then go on as net weights. "@" does end it.
    Cli cli({"--virtual", "--protocol", "sics", "--weight", "1.5"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    Host host = Host::Terminal(*where);
    ASSERT_EQ(cli.Command("motion off").rfind("ok ", 0), 0u);
    const std::string gross = "S S      1.500 kg\r\n";
    const std::string net = "S S      0.000 kg\r\n";
    ASSERT_EQ(host.Ask("SIR\r\n", gross.size()), gross);
    ASSERT_TRUE(host.Send("T\r\n"));
    // This piece may begin with gross values that were on their way, then holds the answer to T,
    // then the net values. It is therefore searched and not compared as a whole.
    const std::string after = host.Receive(100 * net.size(), 700ms);
    const std::size_t tared = after.find("T S      1.500 kg\r\n");
    ASSERT_NE(tared, std::string::npos) << after;
    // The search starts at the answer to T, so only a net value after the tare can satisfy it.
    EXPECT_NE(after.find(net, tared), std::string::npos) << "the stream went on after the tare: " << after;
    ASSERT_TRUE(host.Send("@\r\n"));
    std::string tail;
    for (std::string got; !(got = host.Receive(1, 300ms)).empty();) tail += got;
    // The last streamed values may still stand in front of the answer, so it is looked for
    // anywhere in what came. The silence after it is several times longer than the gap between two
    // streamed values.
    EXPECT_NE(tail.find("I4 A \"0123456789\"\r\n"), std::string::npos) << tail;
    EXPECT_TRUE(Silent(host, 400ms));
}

// Toledo's status word A names the dummy zero of a 20 kg division.
TEST_F(ProtocolProgram, ATruckScaleStreamsToledoFramesWithItsDummyZero) {
    // 12345 kg is no multiple of the 20 kg division and is rounded to 12340. The digits in the
    // frame are then the same as for 12.34 kg on the small scale above, and only the status
    // characters, "10" here and "-0" there, tell the two apart.
    Cli cli({"--virtual", "--protocol", "toledo", "--capacity", "60000", "--division", "20"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    Host host = Host::Terminal(*where);
    ASSERT_EQ(cli.Command("motion off").rfind("ok ", 0), 0u);
    ASSERT_EQ(cli.Command("load 12345").rfind("ok ", 0), 0u);
    host.Receive(10000, 300ms);
    // 54 bytes hold a complete frame wherever the reading began. If the start byte is the last of
    // its 18 possible places, at index 17, 37 bytes are left from there on.
    const std::string got = host.Receive(18 * 3, 2s);
    const std::size_t at = got.find('\x02');
    ASSERT_NE(at, std::string::npos);
    // substr would return a shorter text without complaint if too little had arrived, and reading
    // index 17 of it would then go past the end.
    ASSERT_GE(got.size(), at + 18);
    const std::string frame = got.substr(at, 18);
    EXPECT_EQ(frame.substr(0, 17), "\x02" "10 012340000000\r");
    EXPECT_EQ(frame[17], ToledoChecksum(frame));
}

}  // namespace
