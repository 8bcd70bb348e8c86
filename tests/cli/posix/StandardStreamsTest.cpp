// simbalanza-cli under callers that treat its standard streams carelessly:
// closed at start, never read, or flooded.
#include "CliProcess.h"
#include "Host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class StandardStreams : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::signal(SIGPIPE, SIG_IGN);
        // Memory is measured here: an AddressSanitizer build would hold
        // every freed block in its quarantine, hundreds of MB of it.
        const char* given = std::getenv("ASAN_OPTIONS");
        const std::string options = std::string(given ? given : "") + (given && *given ? ":" : "") + "quarantine_size_mb=0";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
};

// A sanitizer's shadow memory grows with what the program touches: the
// bounds are looser there, still far below what a backlog without one takes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t ShadowFactor = 4;
#else
constexpr std::size_t ShadowFactor = 1;
#endif

// The program started by a shell that redirects its streams first.
std::vector<std::string> Redirected(const std::string& redirections, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirections, SIMBALANZA_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

bool AppearsWithin(const std::string& path, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(fs::symlink_status(path))) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::size_t ResidentBytesOf(int pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Connects as soon as the program listens.
std::optional<Host> Connect(const std::string& address, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        try {
            return Host::Tcp(address);
        } catch (const std::exception&) {
            std::this_thread::sleep_for(10ms);
        }
    }
    return std::nullopt;
}

// Status commands written as fast as the program takes them, until stopped.
class Flood {
public:
    explicit Flood(ChildProcess& process) : FThread([this, &process] {
        std::string lines;
        for (int i = 0; i < 200; ++i) lines += "status\n";
        while (FGoing.load()) FSent += process.SendWithin(lines, 50ms);
    }) {}
    ~Flood() {
        FGoing.store(false);
        FThread.join();
    }
    std::size_t Sent() const { return FSent.load(); }

private:
    std::atomic<bool> FGoing{true};
    std::atomic<std::size_t> FSent{0};
    std::thread FThread;
};

// The first answer to "$", asked again until one comes: the link may be
// there before the scale answers on it, and what a host sends before that is
// gone. Empty when none came within `limit`.
std::string FirstAnswer(const Host& host, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (!host.Send("$")) break;
        if (const std::string first = host.Receive(1, 200ms); !first.empty()) return first + host.Receive(7);
    }
    return {};
}

TEST_F(StandardStreams, TheScaleAnswersWhateverItsStreamsAreAtStart) {
    const Scratch scratch;
    const std::string file = scratch.Path("out");
    const std::string cases[] = {"<&-", ">&-", "2>&-", "<&- >&- 2>&-", "</dev/null", ">" + file + " 2>&1 </dev/null"};
    int round = 0;
    for (const std::string& redirections : cases) {
        for (const std::string& mode : {std::string("virtual"), std::string("tcp")}) {
            const std::string link = scratch.Path("scale" + std::to_string(round++));
            const std::string where = "127.0.0.1:" + std::to_string(FreeTcpPort());
            const std::vector<std::string> args =
                mode == "virtual" ? std::vector<std::string>{"--virtual", link} : std::vector<std::string>{"--tcp", where};
            ChildProcess cli(Redirected(redirections, args), true);
            std::optional<Host> host =
                mode == "tcp" ? Connect(where)
                              : AppearsWithin(link, 5s) ? std::optional<Host>(Host::Terminal(link)) : std::nullopt;
            ASSERT_TRUE(host) << redirections << " " << mode;
            EXPECT_EQ(FirstAnswer(*host, 5s), "000.000\r") << redirections << " " << mode;
            cli.Signal(SIGTERM);
            EXPECT_EQ(cli.Wait(5s), 0) << redirections << " " << mode;
        }
    }
}

// Asks for the weight again and again for `span`; the slowest answer, or
// nothing when one never came.
std::optional<std::chrono::milliseconds> SlowestAnswer(const Host& host, std::chrono::milliseconds span, int pid,
                                                        std::size_t& peakResident) {
    std::chrono::milliseconds slowest{0};
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        const auto asked = std::chrono::steady_clock::now();
        if (host.Ask("$") != "000.000\r") return std::nullopt;
        slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked));
        peakResident = std::max(peakResident, ResidentBytesOf(pid));
        // Enough to tell; a runaway must not take the machine with it.
        if (peakResident > (512u << 20)) break;
        std::this_thread::sleep_for(20ms);
    }
    return slowest;
}

TEST_F(StandardStreams, NeitherAStdoutNobodyReadsNorAFloodOfCommandsHoldsUpTheScale) {
    const struct {
        const char* name;
        std::string redirections;
        std::size_t flooded;            // bytes of commands it took at least
        std::chrono::milliseconds end;  // from the signal to the exit
    } cases[] = {
        // Its stdin is read no further once stdout is full; the end waits
        // for the answers half a second at most.
        {"stdout unread", "", 0, 3s},
        // More than its pipe holds (64 KiB): it was read on.
        {"stdout read at once", ">/dev/null", 72u << 10, 1s},
    };
    for (const auto& c : cases) {
        const std::string where = "127.0.0.1:" + std::to_string(FreeTcpPort());
        ChildProcess cli(Redirected(c.redirections, {"--tcp", where}), true);
        std::optional<Host> host = Connect(where);
        ASSERT_TRUE(host) << c.name;
        const std::size_t before = ResidentBytesOf(cli.Pid());
        std::size_t peak = before;
        std::optional<std::chrono::milliseconds> slowest;
        {
            Flood flood(cli);
            slowest = SlowestAnswer(*host, 3s, cli.Pid(), peak);
            EXPECT_GE(flood.Sent(), c.flooded) << c.name;
        }
        ASSERT_TRUE(slowest) << c.name << ": a request went unanswered";
        EXPECT_LT(slowest->count(), 500) << c.name;
        EXPECT_LT(peak - before, ShadowFactor * (16u << 20)) << c.name << ": memory grew from " << before << " to " << peak;
        cli.Signal(SIGTERM);
        EXPECT_EQ(cli.Wait(c.end), 0) << c.name;
    }
}

TEST_F(StandardStreams, TheLogOfAFloodThatStderrCantTakeStaysSmall) {
    const std::string where = "127.0.0.1:" + std::to_string(FreeTcpPort());
    // Its stderr is never read.
    ChildProcess cli(Redirected("", {"--tcp", where, "--log"}), true);
    std::optional<Host> host = Connect(where);
    ASSERT_TRUE(host);
    const std::size_t before = ResidentBytesOf(cli.Pid());
    std::size_t peak = before;
    // No line end ever comes: every read is logged as it is.
    const std::string flood(4096, '\xff');
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end && host->Send(flood)) {
        peak = std::max(peak, ResidentBytesOf(cli.Pid()));
        if (peak - before > (256u << 20)) break;
    }
    EXPECT_LT(peak - before, ShadowFactor * (8u << 20)) << "memory grew from " << before << " to " << peak;
    cli.Signal(SIGTERM);
    EXPECT_EQ(cli.Wait(3s), 0);
}

}  // namespace
