// simbalanza-cli run as a test pipeline runs it: started, waited for, driven
// through its standard input and its host's end, and ended by a signal.
#include "CliProcess.h"
#include "Host.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Holds no state of its own. The tests below each make the scratch folders, terminals and programs
// they need, so none depends on what another left behind, and a test can be run alone or in any
// order.
class Program : public ::testing::Test {
protected:
    // By default SIGPIPE kills a process that writes to a pipe or socket whose reader is gone. The
    // tests do that on purpose, as when a host goes on sending after the program was told to end,
    // so the signal is ignored once for the suite. A failed write then returns an error instead of
    // ending the whole test run.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
};

// Finds out by connecting, and closes the connection again at once. Any std::exception from the
// constructor counts as "nobody listens", so false covers every way the connection can fail, not
// just a refused one. The tests below use it to show that a port is not open.
bool Listening(unsigned short port) {
    try {
        Host::Tcp("127.0.0.1:" + std::to_string(port));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Exit status 2 stands for a command line that is wrong in itself; what fails later, when
// something is opened, ends with 1 in the tests further down. The link path and the port are both
// usable, so their absence afterwards shows that the arguments were refused before anything was
// opened.
TEST_F(Program, ABadCommandLineIsRefusedInOneLineAndOpensNothing) {
    const Scratch scratch;
    const std::string link = scratch.Path("scale");
    // The number has to be known here, because Listening() probes it after every case. A port of 0
    // would let the system choose, and there would be nothing to probe.
    const unsigned short tcp = FreeTcpPort();
    const std::string port = std::to_string(tcp);
    const std::string weightRange = "0 to 15.000 kg, at most three decimals, '.' or ','";
    const std::string endpoint =
        "[ADDRESS:]PORT with an IP address (127.0.0.1, [::1]) or localhost and a port from 0 to 65535 (see --help)";
    // Besides values out of range, the table covers a value that is missing, empty or given twice,
    // and a choice of mode that is missing or doubled. "1\n2" must come back as 1<LF>2: printed
    // raw, the line end would split the message and break the rule of one line.
    const struct {
        std::vector<std::string> args;
        std::string message;  // the whole line, or its start when it ends in "..."
    } cases[] = {
        {{"--virtual", link, "--weight", "15.001"}, "--weight: 15.001 is not a weight of " + weightRange + " (see --help)"},
        {{"--virtual", link, "--weight", "1.2345"}, "--weight: 1.2345 is not a weight of " + weightRange + " (see --help)"},
        {{"--virtual", link, "--weight", "abc"}, "--weight: abc is not a weight of " + weightRange + " (see --help)"},
        {{"--virtual", link, "--weight="}, "--weight: takes one value, a weight of " + weightRange + " (see --help)"},
        {{"--virtual", link, "--weight", "1\n2"}, "--weight: 1<LF>2 is not a weight of " + weightRange + " (see --help)"},
        {{"--tcp", port, "--weight", "-1"}, "--weight..."},
        {{"--tcp", port, "--weight"}, "--weight: takes one value, a weight of " + weightRange + " (see --help)"},
        {{"--tcp", port, "--separator", "point", "--separator", "comma"}, "--separator: takes one value, point or comma (see --help)"},
        {{"--tcp", port, "--port"}, "--port: takes one value, a port name as --list-ports shows it (see --help)"},
        {{"--tcp", port, "--separator", "dot"}, "--separator: dot is neither point nor comma (see --help)"},
        {{"--tcp", port, "--log-format", "xml"}, "--log-format: xml is neither text nor json (see --help)"},
        {{"--tcp", port, "--control", "localhost"}, "--control: localhost is not " + endpoint},
        {{"--tcp", "70000"}, "--tcp: 70000 is not " + endpoint},
        // Addresses some systems read otherwise: refused before any warning.
        {{"--tcp", "127.1:" + port}, "--tcp: 127.1:" + port + " is not " + endpoint},
        {{"--tcp", "2130706433:" + port}, "--tcp: 2130706433:" + port + " is not " + endpoint},
        {{"--tcp", "0127.0.0.1:" + port}, "--tcp: 0127.0.0.1:" + port + " is not " + endpoint},
        {{"--tcp", "0x0:" + port}, "--tcp: 0x0:" + port + " is not " + endpoint},
        {{"--tcp", "[127.0.0.1]:" + port}, "--tcp: [127.0.0.1]:" + port + " is not " + endpoint},
        {{"--tcp", "scale-pc:" + port}, "--tcp: scale-pc:" + port + " is not " + endpoint},
        {{"--tcp", port, "--control", "0x7f.1:0"}, "--control: 0x7f.1:0 is not " + endpoint},
        {{"--tcp", port, "--control", "[fe80::1%eth0]:0"}, "--control: [fe80::1%eth0]:0 is not " + endpoint},
        {{"--tcp", port, "--virtual", link}, "give one of --port, --virtual, --tcp, --list-ports or --check-protocol (see --help)"},
        {{"--weight", "1"}, "give one of --port, --virtual, --tcp, --list-ports or --check-protocol (see --help)"},
        {{"--tcp", port, "--bogus"}, "..."},
        {{"--tcp", port, "extra"}, "..."},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        Cli cli(c.args);
        // Wait gives no value while the process still runs at the limit. The assertion on it has
        // to come before the dereference, and it stops the test instead of letting a hanging
        // program slow down every later case.
        const auto status = cli.Process().Wait(5s);
        ASSERT_TRUE(status) << shown;
        EXPECT_EQ(*status, 2) << shown;
        const std::string line = cli.ErrorLine(1s).value_or("(none)");
        const std::string expected = "simbalanza-cli: " + c.message;
        // "--weight..." makes the expected text "simbalanza-cli: --weight..."; the last three
        // characters are cut off and the line must begin with the rest, since rfind with position
        // 0 matches only at the start. A message of "..." alone leaves "simbalanza-cli: ", so just
        // the program's name is required there.
        if (expected.size() >= 3 && expected.compare(expected.size() - 3, 3, "...") == 0)
            EXPECT_EQ(line.rfind(expected.substr(0, expected.size() - 3), 0), 0u) << shown << ": " << line;
        else
            EXPECT_EQ(line, expected) << shown;
        // The process has ended by now, so anything it wrote is already in the pipes. The short
        // limits bound the read and don't race with the program.
        EXPECT_FALSE(cli.ErrorLine(200ms)) << shown << ": one line only";
        EXPECT_FALSE(cli.Process().ReadLine(100ms)) << shown << ": no ready";
        // symlink_status looks at the link itself. Following it would report a link to a vanished
        // terminal as missing, and a leftover link would go unnoticed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << shown;
        EXPECT_FALSE(Listening(tcp)) << shown;
    }
}

// Standard output is read until no more lines come, and only then is the exit awaited. In the
// other order a text longer than the pipe holds would block the program in its write, and the wait
// would run out.
TEST_F(Program, HelpAndVersionEndAtOnceWithStatusZero) {
    for (const char* option : {"--help", "--version"}) {
        Cli cli({option});
        bool named = false;
        while (const auto line = cli.Process().ReadLine(5s)) named = named || line->find("simbalanza-cli") != std::string::npos;
        EXPECT_TRUE(named) << option;
        EXPECT_EQ(cli.Process().Wait(5s), 0) << option;
    }
}

// A host that closes its end must not count as a lost port: the program keeps the same terminal,
// the link stays valid and nothing is reported on stderr. The weight is given with a comma, yet
// the reply has a point, because the way a weight is typed doesn't choose the separator.
TEST_F(Program, AnswersAVirtualHostThatClosesAndReopensItsEnd) {
    const Scratch scratch;
    const std::string link = scratch.Path("scale");
    Cli cli({"--virtual", link, "--weight", "1,234"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    EXPECT_EQ(where->rfind("/dev/pts/", 0), 0u) << *where;
    EXPECT_EQ(fs::read_symlink(link), *where);
    // The host is made anew inside the loop, so its end is closed as each round finishes and
    // opened again through the link in the next.
    for (int round = 0; round < 20; ++round) {
        Host host = Host::Terminal(link);
        EXPECT_EQ(host.Ask("$"), "001.234\r") << "round " << round;
    }
    // None of it was a lost port.
    EXPECT_FALSE(cli.ErrorLine(100ms));
    // 1,234 kg is kept as 1234 grams. Twenty rounds of one "$" each must count as exactly 20
    // requests and 20 replies, which also rules out a request that was lost or answered twice
    // while the host came and went.
    EXPECT_EQ(cli.Command("status"), "ok grams=1234 text=001.234 separator=point running=true where=" + *where +
                                         " requests=20 replies=20");
}

// Command returns once the program has answered, and the host asks only after that. The "ok" must
// therefore mean that the new weight is already in force, not just accepted for later; a reply
// with the previous weight fails the test.
TEST_F(Program, TheNextReplyAfterACommandsAnswerHasTheNewWeight) {
    const Scratch scratch;
    Cli cli({"--virtual", scratch.Path("scale")});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    Host host = Host::Terminal(*where);
    // Each step builds on the one before. "separator comma" sets no weight, so the reply is still
    // that of 0.001 kg, now as 000,001. The list returns to the point before it ends, so the next
    // round's first reply is 001.500 again.
    const struct {
        const char* command;
        const char* reply;
    } steps[] = {{"weight 1.5", "001.500\r"},       {"weight 0.001", "000.001\r"}, {"separator comma", "000,001\r"},
                 {"weight 15", "015,000\r"},        {"weight 7,25", "007,250\r"},  {"separator point", "007.250\r"},
                 {"weight 0", "000.000\r"},         {"weight 12.345", "012.345\r"}};
    for (int round = 0; round < 5; ++round)
        for (const auto& step : steps) {
            ASSERT_EQ(cli.Command(step.command).rfind("ok ", 0), 0u) << step.command;
            EXPECT_EQ(host.Ask("$"), step.reply) << step.command;
        }
}

// Without --quit-on-eof, a closed standard input ends nothing: the scale goes on serving its host.
// The second program shows the deliberate end, where quit is answered before the process exits and
// its link is removed.
TEST_F(Program, EndOfInputIsNoCommandAndQuitEnds) {
    const Scratch scratch;
    Cli cli({"--virtual", scratch.Path("scale")});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    cli.Process().CloseInput();
    // A program that took the end of input for an end would need a moment to exit. The pause gives
    // it that time, so the zero-length wait after it, which just asks whether the process has
    // ended, means something.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(cli.Process().Wait(0ms));
    EXPECT_EQ(Host::Terminal(*where).Ask("$"), "000.000\r");

    Cli second({"--virtual", scratch.Path("other")});
    ASSERT_TRUE(second.Ready());
    EXPECT_EQ(second.Command("quit"), "ok quit");
    EXPECT_EQ(second.Process().Wait(5s), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.Path("other"))));
}

// The end of input is acted on in its turn, after the commands sent before it. Both transports are
// tried, with the option once behind and once in front of the transport, which shows that it takes
// no value and doesn't swallow the argument after it.
TEST_F(Program, WithQuitOnEofTheEndOfInputEndsItAsQuitDoesAfterTheLastAnswer) {
    const Scratch scratch;
    const unsigned short tcp = FreeTcpPort();
    const std::vector<std::string> cases[] = {
        {"--virtual", scratch.Path("scale"), "--quit-on-eof"},
        {"--quit-on-eof", "--tcp", std::to_string(tcp)},
    };
    for (const auto& args : cases) {
        Cli cli(args);
        ASSERT_TRUE(cli.Ready()) << args[0];
        // The harness's last line, without its end, as a harness that dies leaves it.
        cli.Process().Send("weight 1.5\nweight 2");
        cli.Process().CloseInput();
        // The answers must come in the order sent. The second belongs to "weight 2", which has no
        // line end: what stands before the end of input still counts as a whole command.
        EXPECT_EQ(cli.Process().ReadLine().value_or("").rfind("ok grams=1500 ", 0), 0u) << args[0];
        EXPECT_EQ(cli.Process().ReadLine().value_or("").rfind("ok grams=2000 ", 0), 0u) << args[0];
        EXPECT_EQ(cli.Process().Wait(5s), 0) << args[0];
        // Both checks run for both cases. For the transport that a case doesn't use they hold
        // anyway, which spares a distinction between the two.
        EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.Path("scale")))) << args[0];
        EXPECT_FALSE(Listening(tcp)) << args[0];
    }
}

// Status 1 and not 2: the command line is well formed, and what stands at the path is the
// obstacle. Each entry is of a kind that careless code would damage: a file to overwrite, a link
// to follow or replace, a folder, and a link to a terminal that someone else has.
TEST_F(Program, AnExistingPathIsLeftAsItIsAndRefused) {
    const Scratch scratch;
    const std::string file = scratch.Path("file");
    // The unnamed stream is destroyed at the end of the statement, so the text is written and the
    // file closed before the program starts.
    std::ofstream(file) << "keep me";
    fs::create_symlink("/etc/hostname", scratch.Path("elsewhere"));
    fs::create_directory(scratch.Path("folder"));
    // Another program's pseudo-terminal, in use.
    PtyPair other;
    fs::create_symlink(other.DevicePath(), scratch.Path("terminal"));
    for (const char* name : {"file", "elsewhere", "folder", "terminal"}) {
        const std::string path = scratch.Path(name);
        // Taken from the entry itself, without following links. If the program had replaced a link
        // by a file, or removed it, the type compared after the run would differ.
        const auto before = fs::symlink_status(path).type();
        Cli cli({"--virtual", path});
        EXPECT_EQ(cli.Process().Wait(5s), 1) << name;
        EXPECT_EQ(cli.ErrorLine(1s), "simbalanza-cli: " + path +
                                         " already exists; it is left as it is (remove it or choose another path)");
        EXPECT_FALSE(cli.Process().ReadLine(100ms)) << name;
        EXPECT_EQ(fs::symlink_status(path).type(), before) << name;
    }
    std::string content;
    std::getline(std::ifstream(file), content);
    EXPECT_EQ(content, "keep me");
    EXPECT_EQ(fs::read_symlink(scratch.Path("elsewhere")), "/etc/hostname");
}

// The target doesn't exist, so no program can be using it and the link can be replaced without
// asking who made it. There is no owner file here; a link whose target does exist needs one, as
// the next test shows.
TEST_F(Program, ALinkLeftByAKilledRunIsTakenOver) {
    const Scratch scratch;
    const std::string link = scratch.Path("scale");
    fs::create_symlink("/dev/pts/999999", link);
    Cli cli({"--virtual", link});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    EXPECT_EQ(fs::read_symlink(link), *where);
    EXPECT_EQ(Host::Terminal(link).Ask("$"), "000.000\r");
}

// A pid that no process has now.
pid_t EndedPid() {
    // The child ends at once and is then waited for. Without the wait it would stay as a zombie,
    // and its pid would still count as existing.
    const pid_t child = ::fork();
    // _exit leaves out the exit handlers and the flushing of stdio buffers that the child
    // inherited from the test, so nothing of the test's output is written twice.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A target that exists doesn't tell who uses it, so the owner file decides. It holds a pid and a
// device path, and the link is taken over only if that pid has ended and the path is the one that
// the link points to now. Whatever falls short of both is refused.
TEST_F(Program, ALinkToATerminalInUseIsTakenOverOnlyWhenItsRunHasEnded) {
    // The killed run's terminal went to another program since.
    PtyPair other;
    const pid_t ended = EndedPid();
    // The test's own pid serves as the run that is still alive. In the case of /dev/pts/999999 the
    // pid has ended, but the record is about another terminal, so it proves nothing about this
    // link.
    const struct {
        const char* what;
        std::string owner;  // the file beside the link; empty: none
        bool takenOver;
    } cases[] = {
        {"its run ended", std::to_string(ended) + " " + other.DevicePath() + "\n", true},
        {"no owner file", "", false},
        {"its run still runs", std::to_string(::getpid()) + " " + other.DevicePath() + "\n", false},
        {"it pointed elsewhere then", std::to_string(ended) + " /dev/pts/999999\n", false},
        {"an owner file that says nothing", "scale\n", false},
    };
    for (const auto& c : cases) {
        const Scratch scratch;
        const std::string link = scratch.Path("scale");
        fs::create_symlink(other.DevicePath(), link);
        // The owner file's name is made from the link's: "scale" has ".scale.owner" in the same
        // folder. The hidden file must go together with the link when the program ends, which the
        // first case checks after quit.
        if (!c.owner.empty()) std::ofstream(scratch.Path(".scale.owner")) << c.owner;
        Cli cli({"--virtual", link});
        if (c.takenOver) {
            const auto where = cli.Ready();
            ASSERT_TRUE(where) << c.what << ": " << cli.ErrorLine(100ms).value_or("");
            EXPECT_EQ(fs::read_symlink(link), *where) << c.what;
            EXPECT_EQ(cli.Command("quit"), "ok quit") << c.what;
            EXPECT_EQ(cli.Process().Wait(5s), 0) << c.what;
            EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << c.what;
            EXPECT_FALSE(fs::exists(scratch.Path(".scale.owner"))) << c.what << ": the end removes both";
        } else {
            EXPECT_EQ(cli.Process().Wait(5s), 1) << c.what;
            EXPECT_EQ(fs::read_symlink(link), other.DevicePath()) << c.what;
        }
    }
}

// SIGKILL can't be caught, so the killed run cleans nothing up. If the next run is given the same
// pseudo-terminal number, the link it finds points to a terminal that exists, and the missing
// target can't give the leftover away. Several rounds make that likely to happen.
TEST_F(Program, TheNextRunTakesOverTheLinkOfARunKilledJustBefore) {
    const Scratch scratch;
    const std::string link = scratch.Path("scale");
    for (int round = 0; round < 5; ++round) {
        // The freed pseudo-terminal usually comes back to the next run.
        Cli cli({"--virtual", link});
        const auto where = cli.Ready();
        ASSERT_TRUE(where) << "round " << round << ": " << cli.ErrorLine(100ms).value_or("");
        EXPECT_EQ(fs::read_symlink(link), *where) << "round " << round;
        EXPECT_EQ(Host::Terminal(link).Ask("$"), "000.000\r") << "round " << round;
        cli.Process().Signal(SIGKILL);
        // Only the fact that it ended matters here, not the status, since the signal ended it.
        // Waiting also reaps the process, so that its pid is no longer in use when the next round
        // starts.
        ASSERT_TRUE(cli.Process().Wait(5s));
        ASSERT_TRUE(fs::is_symlink(link)) << "round " << round << ": a killed run leaves its link";
    }
}

// Each signal is tried on both kinds of port, because they leave different things behind: the
// virtual pair a link, the serial port a lock. All three must end with 0, as quit does.
TEST_F(Program, SignalsFreeThePortRemoveTheLinkAndEndWithZero) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const Scratch scratch;
        const std::string link = scratch.Path("scale");
        {
            Cli cli({"--virtual", link});
            ASSERT_TRUE(cli.Ready());
            cli.Process().Signal(signal);
            EXPECT_EQ(cli.Process().Wait(5s), 0) << signal;
            EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << signal;
        }
        PtyPair pty;
        Cli cli({"--port", pty.PortName()});
        ASSERT_TRUE(cli.Ready());
        pty.Send("$");
        // One exchange before the signal shows that the port was open and being served, so that
        // finding it free afterwards isn't empty proof. The reply is seven characters and a
        // carriage return, eight bytes in all.
        EXPECT_EQ(pty.ReceiveExactly(8), "000.000\r");
        cli.Process().Signal(signal);
        EXPECT_EQ(cli.Process().Wait(5s), 0) << signal;
        // Free for the next program's exclusive open.
        const int fd = ::open(pty.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // LOCK_NB makes a lock that is still held fail at once instead of blocking the test.
        // O_NOCTTY in the open above keeps the terminal from becoming the test's own controlling
        // terminal.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << signal;
        ::close(fd);
    }
}

// Requests and log lines are under way when the signal arrives, so the program has to stop with
// work in every direction. Between the start of the flood thread and its join only EXPECT may be
// used: a failed ASSERT returns from the test, and destroying a thread that wasn't joined ends the
// whole process.
TEST_F(Program, ASignalInTheMiddleOfAFloodStillEndsCleanly) {
    for (int round = 0; round < 5; ++round) {
        const Scratch scratch;
        const std::string link = scratch.Path("scale");
        Cli cli({"--virtual", link, "--log"});
        const auto where = cli.Ready();
        ASSERT_TRUE(where);
        Host host = Host::Terminal(*where);
        std::atomic<bool> flooding{true};
        std::thread flood([&] {
            while (flooding.load() && host.Send("$$$$")) std::this_thread::sleep_for(100us);
        });
        // The signal comes after 50, 80, 110, 140 and 170 ms in the five rounds, so that it
        // doesn't strike the program at the same point each time.
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + 30 * round));
        cli.Process().Signal(SIGTERM);
        // Its stderr is read meanwhile, so a full pipe can't be what holds it.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline && cli.ErrorLine(100ms)) {
        }
        EXPECT_EQ(cli.Process().Wait(5s), 0) << "round " << round;
        // The thread uses both the flag and the host by reference. It is stopped and joined before
        // either of them goes out of scope.
        flooding.store(false);
        flood.join();
        EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "round " << round;
    }
}

// The message has to carry the port's name, the system's reason and a hint at what to do, and the
// status is 1. Nothing may appear on standard output, where a harness waits for the ready line.
TEST_F(Program, APortThatCantBeOpenedEndsWithItsNameAndTheReason) {
    PtyPair held;
    // Plays the other program that has the port. The descriptor has to stay open until the loop is
    // done, because closing it gives up the lock; O_CLOEXEC keeps the programs started below from
    // inheriting it.
    const int holder = ::open(held.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    PtyPair rootOnly;  // a new pseudo-terminal is its owner's alone (0600)
    // "null" is a device that does open but isn't a terminal, so it is refused at a later point
    // than a name that doesn't exist, and with a reason of its own.
    const struct {
        std::string port;
        std::string message;
        bool asAnotherUser;
    } cases[] = {
        {"ttyNoSuchPort7", "can't open ttyNoSuchPort7: No such file or directory (no such port; --list-ports shows "
                           "the ports there are)", false},
        {"null", "can't open null: Inappropriate ioctl for device (not a serial port; --list-ports shows the "
                 "ports there are)", false},
        {held.PortName(), "can't open " + held.PortName() + ": Device or resource busy (another program holds it; "
                          "end that program first)", false},
        {rootOnly.PortName(), "can't open " + rootOnly.PortName() + ": Permission denied (your user may not open it; "
                              "add it to the port's group (usually dialout: sudo usermod -aG dialout $USER) and log "
                              "in again)", true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--port", c.port};
        if (c.asAnotherUser) {
            // Root opens anything: only another user sees the refusal, and
            // only where that user may run the program at all.
            const std::vector<std::string> nobody = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                                     "--clear-groups"};
            // Changing the user takes root and the setpriv tool. Where either is missing the case
            // is left out instead of failing.
            if (::geteuid() != 0 || !fs::exists(nobody[0])) continue;
            std::vector<std::string> check = nobody;
            check.insert(check.end(), {"/usr/bin/test", "-x", SIMBALANZA_CLI});
            // The other user must be able to reach and run the program's file. If not, the refusal
            // would come from starting it and would say nothing about the port.
            if (ChildProcess(check).Wait(5s) != 0) continue;
            args = nobody;
            args.insert(args.end(), {SIMBALANZA_CLI, "--port", c.port});
        }
        // The setpriv command line already names the program, after the options that drop the
        // rights, so it is used as it stands. The other cases hold just the program's arguments
        // and go through Cli::Argv.
        ChildProcess cli(c.asAnotherUser ? args : Cli::Argv(args), true);
        EXPECT_EQ(cli.Wait(5s), 1) << c.port;
        EXPECT_EQ(cli.ReadErrorLine(1s), "simbalanza-cli: " + c.message);
        EXPECT_FALSE(cli.ReadLine(100ms)) << c.port;
    }
    ::close(holder);
}

// Port 0 lets the system choose a free one for the first program, and the second is then sent to
// the same number. The warning is printed before the attempt to listen, so the second program
// gives two lines and the error is the later one.
TEST_F(Program, AnAddressInUseEndsWithTheReasonAndAnOpenAddressIsWarnedOf) {
    Cli first({"--tcp", "0.0.0.0:0"});
    EXPECT_EQ(first.ErrorLine(), "simbalanza-cli: warning: --tcp listens on 0.0.0.0: anyone who can reach it can read the scale");
    const auto where = first.Ready();
    ASSERT_TRUE(where);
    const std::string port = where->substr(where->rfind(':') + 1);
    Cli second({"--tcp", "0.0.0.0:" + port});
    EXPECT_EQ(second.Process().Wait(5s), 1);
    second.ErrorLine();  // the warning
    EXPECT_EQ(second.ErrorLine(), "simbalanza-cli: can't listen on 0.0.0.0:" + port + ": Address already in use");
    EXPECT_FALSE(second.Process().ReadLine(100ms));
}

// The warning depends on the address that is meant, not on how it is written. Capital letters and
// an IPv4 loopback address wrapped in IPv6 must be known as local, for the scale's port and for
// the control port alike.
TEST_F(Program, LoopbackAddressesHoweverWrittenAreServedWithoutAWarning) {
    const std::vector<std::string> cases[] = {
        {"--tcp", "localhost:0"},
        {"--tcp", "LOCALHOST:0"},
        {"--tcp", "[::ffff:127.0.0.1]:0"},
        {"--tcp", "0", "--control", "localhost:0"},
        {"--tcp", "0", "--control", "[::ffff:127.0.0.1]:0"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        Cli cli(args);
        const auto where = cli.Ready();
        ASSERT_TRUE(where) << shown << ": " << cli.ErrorLine(100ms).value_or("");
        EXPECT_FALSE(cli.ErrorLine(200ms)) << shown << ": no warning";
        // With --control the ready text goes on after a space, and the scale's address is the part
        // in front. Without a space find returns npos, and substr then takes the whole text.
        const std::string tcp = where->substr(0, where->find(' '));
        EXPECT_EQ(Host::Tcp(tcp).Ask("$"), "000.000\r") << shown;
    }
}

// Each host is destroyed at the end of its round and the next connects straight away. The program
// may still have the old connection on its books then, and must not refuse the new one because of
// it.
TEST_F(Program, AHostThatLeavesNeverTurnsAwayTheOneRightAfterIt) {
    Cli cli({"--tcp", "0"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    for (int round = 0; round < 20; ++round) {
        // Connected the moment the previous one has closed, before the poll can notice.
        Host host = Host::Tcp(*where);
        EXPECT_EQ(host.Ask("$"), "000.000\r") << "round " << round;
    }
}

TEST_F(Program, TheLogShowsEveryByteAsTextOrJson) {
    const struct {
        const char* format;
        std::regex rx;
        std::regex tx;
    } cases[] = {
        {"text", std::regex(R"(\d+ rx <NUL>\$<0xFF><CR> \| 00 24 ff 0d)"),
         std::regex(R"(\d+ tx 000\.250<CR> \| 30 30 30 2e 32 35 30 0d)")},
        {"json", std::regex(R"(\{"ms":\d+,"dir":"rx","text":"<NUL>\$<0xFF><CR>","hex":"00 24 ff 0d"\})"),
         std::regex(R"(\{"ms":\d+,"dir":"tx","text":"000\.250<CR>","hex":"30 30 30 2e 32 35 30 0d"\})")},
    };
    for (const auto& c : cases) {
        const Scratch scratch;
        Cli cli({"--virtual", scratch.Path("scale"), "--weight", "0.25", "--log", "--log-format", c.format});
        const auto where = cli.Ready();
        ASSERT_TRUE(where);
        Host host = Host::Terminal(*where);
        // The length of 4 is needed: without it the string would end at the leading zero byte and
        // be empty. Of the four bytes only "$" is a request, so one line for what came in and one
        // for the answer are expected, in that order.
        EXPECT_EQ(host.Ask(std::string("\0$\xff\r", 4)), "000.250\r");
        const std::string rx = cli.ErrorLine().value_or("");
        const std::string tx = cli.ErrorLine().value_or("");
        // regex_match demands that the whole line fits, so extra text before or after fails too.
        // Only the time at the front is left open, as any number.
        EXPECT_TRUE(std::regex_match(rx, c.rx)) << rx;
        EXPECT_TRUE(std::regex_match(tx, c.tx)) << tx;
    }
}

// Each exchange logs a line for the request and one for the reply, about 6000 that nobody reads
// while the host is asking. The program may drop log lines but must not hold up an answer, and it
// has to say how many it dropped.
TEST_F(Program, AnswersNeverWaitForAStderrThatNobodyReads) {
    Cli cli({"--tcp", "0", "--log"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    Host host = Host::Tcp(*where);
    // Far more lines than the pipe and the backlog hold together.
    constexpr int Exchanges = 3000;
    int answered = 0;
    for (int i = 0; i < Exchanges; ++i)
        if (host.Ask("$") == "000.000\r") ++answered;
    EXPECT_EQ(answered, Exchanges);
    bool noticed = false;
    // Up to 6010 lines are read: two for each of the 3000 exchanges and ten to spare. The search
    // ends early when the notice turns up or when nothing comes for 2 s.
    for (int lines = 0; lines < 2 * Exchanges + 10 && !noticed; ++lines) {
        const auto line = cli.ErrorLine(2s);
        if (!line) break;
        noticed = std::regex_match(*line, std::regex(R"(log: dropped [1-9]\d* lines that stderr couldn't take in time)"));
    }
    EXPECT_TRUE(noticed);
}

// A port is one line of name, tab and device path, which scripts can split without guessing. The
// test's own pseudo-terminal is made before the program starts, so at least one entry is known
// exactly, whatever ports the machine has.
TEST_F(Program, ListsThePortsTheWindowWouldOffer) {
    PtyPair pty;
    Cli cli({"--list-ports"});
    bool ours = false;
    int lines = 0;
    while (const auto line = cli.Process().ReadLine(5s)) {
        ++lines;
        const auto tab = line->find('\t');
        ASSERT_NE(tab, std::string::npos) << *line;
        EXPECT_EQ(line->find('\t', tab + 1), std::string::npos) << *line;
        EXPECT_GT(tab, 0u) << *line;
        ours = ours || *line == pty.PortName() + "\t" + pty.DevicePath();
    }
    EXPECT_GT(lines, 0);
    EXPECT_TRUE(ours);
    EXPECT_EQ(cli.Process().Wait(5s), 0) << cli.ErrorLine(100ms).value_or("");
}

}  // namespace
