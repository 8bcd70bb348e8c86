// simbalanza-cli's control interface as clients reach it from outside: what
// bodies it takes, which origins, and what a flood of panel upgrades costs
// the rest of the program.
#include "CliProcess.h"
#include "Host.h"
#include "HttpClient.h"
#include "LiveSocket.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class ControlProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
};

struct Answer {
    unsigned status = 0;  // 0 when nothing came
    json body;
};

Answer Ask(const std::string& address, const std::string& request) {
    try {
        HttpClient client(address);
        if (!client.Send(request)) return {};
        const auto response = client.Receive();
        if (!response) return {};
        return {response->result_int(), json::parse(response->body(), nullptr, false)};
    } catch (const std::exception&) {
        return {};
    }
}

// "ready 127.0.0.1:5000 control 127.0.0.1:41234": the two addresses.
struct Ready {
    std::string where;
    std::string control;
};

std::optional<Ready> ReadyOf(Cli& cli) {
    const auto ready = cli.Ready();
    if (!ready) return std::nullopt;
    const auto at = ready->find(" control ");
    if (at == std::string::npos) return std::nullopt;
    std::string control = ready->substr(at + 9);
    control = control.substr(0, control.find(' '));
    return Ready{ready->substr(0, at), control};
}

std::string PortOf(const std::string& address) { return address.substr(address.rfind(':') + 1); }

TEST_F(ControlProgram, ABodyThatIsntExactlyOneJsonObjectIsRefusedWhateverBytesItHolds) {
    Cli cli({"--tcp", "127.0.0.1:0", "--control", "127.0.0.1:0"});
    const auto ready = ReadyOf(cli);
    ASSERT_TRUE(ready);
    using namespace std::string_literals;
    const struct {
        const char* route;
        std::string body;
        const char* error;
    } cases[] = {
        // A NUL ended the body for the reader: the first half was taken.
        {"PUT /weight", "{\"kg\":1.5}\0{\"kg\":9}"s, "the body is not valid JSON (at byte 11)"},
        {"PUT /weight", "{\"kg\":1.5}\0"s, "the body is not valid JSON (at byte 11)"},
        {"PUT /faults", "{\"drop\": 0.5}\0,\"drop\": 0.9}"s, "the body is not valid JSON (at byte 14)"},
        {"POST /unplug", "{\"seconds\": 1}\0junk"s, "the body is not valid JSON (at byte 15)"},
        {"PUT /state", "\0"s, "the body is not valid JSON (at byte 1)"},
        {"PUT /state", "{\"load\": \"1\u0000\"}"s, "the body is not valid JSON (at byte 12)"},
        // A value of the wrong form is told what it got and what form it takes.
        {"PUT /state", R"({"load": " 5 lb"})",
         R"(load must be 0 to 33.069 lb, a number then its unit, such as "5.025 lb"; got " 5 lb")"},
        {"PUT /state", R"({"load": "5\tkg"})",
         R"(load must be 0 to 15 kg, a number then its unit, such as "5.025 kg"; got "5<HT>kg")"},
        {"PUT /state", "{\"load\": \"\xEF\xBC\x95 kg\"}",
         R"(load must be 0 to 15 kg, a number then its unit, such as "5.025 kg"; got "<0xEF><0xBC><0x95> kg")"},
        {"PUT /state", "{\"load\": \"5 \xC2\xB5g\"}",
         R"(load must be 0 to 15000 g, a number then its unit, such as "5.025 g"; got "5 <0xC2><0xB5>g")"},
        {"PUT /state", R"({"load": "16 kg"})", R"(load must be 0 to 15 kg; got "16 kg")"},
        {"PUT /state", R"({"load": true})", "load must be 0 to 15.000 kg, at most three decimals, '.' or ','; got true"},
        {"PUT /weight", R"({"kg": "1.2345"})",
         R"(kg must be 0 to 15.000 kg, at most three decimals, '.' or ','; got "1.2345")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " " + c.body);
        const Answer answer = Ask(ready->control, HttpRequest(ready->control, c.route, c.body));
        EXPECT_EQ(answer.status, 400u);
        EXPECT_EQ(answer.body.value("error", ""), c.error);
    }
    const Answer state = Ask(ready->control, HttpRequest(ready->control, "GET /state"));
    ASSERT_EQ(state.status, 200u);
    EXPECT_EQ(state.body["grams"], 0);
    EXPECT_EQ(state.body["faults"]["drop"], 0.0);
    EXPECT_EQ(state.body["faults"]["plugged"], true);
}

TEST_F(ControlProgram, WordsSecondsAndSeparatorsAreReadOneWayOnStdinAndOverHttp) {
    Cli cli({"--tcp", "127.0.0.1:0", "--control", "127.0.0.1:0"});
    const auto ready = ReadyOf(cli);
    ASSERT_TRUE(ready);
    const std::string seconds = "seconds above 0 and at most 86400, at most three decimals";
    const struct {
        const char* line;
        std::string answer;  // its start
    } lines[] = {
        // Only spaces and tabs part words, in the scale's commands and the faults' alike.
        {"weight\v1", "error: unknown command \"weight<VT>1\""},
        {"drop\v0.5", "error: unknown command \"drop<VT>0.5\""},
        {"weight\t1", "ok "},
        {"drop\t0", "ok "},
        // Seconds as a scenario's times are written: at most three decimals.
        {"unplug 1.2345", "error: unplug takes nothing (until plug) or " + seconds},
        {"separator dot", "error: separator must be point or comma"},
    };
    for (const auto& l : lines) EXPECT_EQ(cli.Command(l.line).rfind(l.answer, 0), 0u) << l.line;
    const struct {
        const char* route;
        const char* body;
        std::string error;
    } bodies[] = {
        {"POST /unplug", R"({"seconds": 1.2345})", "seconds takes " + seconds},
        {"PUT /separator", R"({"separator": "dot"})", "separator must be point or comma"},
    };
    for (const auto& b : bodies) {
        const Answer answer = Ask(ready->control, HttpRequest(ready->control, b.route, b.body));
        EXPECT_EQ(answer.status, 400u) << b.body;
        EXPECT_EQ(answer.body.value("error", ""), b.error) << b.body;
    }
    const Answer state = Ask(ready->control, HttpRequest(ready->control, "GET /state"));
    EXPECT_EQ(state.body["faults"]["plugged"], true);
}

TEST_F(ControlProgram, AnUnknownPathIsToldEveryPathThereIs) {
    Cli cli({"--tcp", "127.0.0.1:0", "--control", "127.0.0.1:0"});
    const auto ready = ReadyOf(cli);
    ASSERT_TRUE(ready);
    const Answer answer = Ask(ready->control, HttpRequest(ready->control, "GET /weights"));
    EXPECT_EQ(answer.status, 404u);
    EXPECT_EQ(answer.body.value("error", ""),
              "no such path; there are /state, /weight, /separator, /key, /faults, /unplug, /plug, /start, /stop, "
              "/scenario, /scenario/play, /scenario/pause, /, /live");
}

TEST_F(ControlProgram, AZeroChanceIsShownAsZeroWhateverItsSign) {
    Cli cli({"--tcp", "127.0.0.1:0", "--control", "127.0.0.1:0"});
    const auto ready = ReadyOf(cli);
    ASSERT_TRUE(ready);
    const Answer answer = Ask(ready->control, HttpRequest(ready->control, "PUT /faults", R"({"drop": -0.0})"));
    ASSERT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.body["faults"]["drop"].dump(), "0.0");
    // The fault commands' answer shows the settings as stdin's user reads them.
    EXPECT_NE(cli.Command("delay 0").find(" drop=0.0 "), std::string::npos);
}

TEST_F(ControlProgram, AFeedCarriesWhatTheHostLastGotBoundedHoweverLargeItWas) {
    Cli cli({"--tcp", "127.0.0.1:0", "--control", "127.0.0.1:0"});
    const auto ready = ReadyOf(cli);
    ASSERT_TRUE(ready);
    Host host = Host::Tcp(ready->where);
    ASSERT_EQ(host.Ask("$"), "000.000\r");
    LiveSocket tab(ready->control, "/live");
    ASSERT_TRUE(tab.Upgraded());
    ASSERT_EQ(cli.Command("garbage 65536").rfind("ok", 0), 0u);
    ASSERT_EQ(cli.Command("weight 1").rfind("ok", 0), 0u);
    // Each state after the garbage: its size, until the one with the new weight.
    std::size_t largest = 0;
    bool seen = false;
    while (!seen) {
        const auto message = tab.Next();
        ASSERT_TRUE(message) << "no state with the new weight";
        const json parsed = json::parse(*message);
        if (parsed["type"] != "state" || parsed["link"]["sent_bytes"] != 65536) continue;
        largest = std::max(largest, message->size());
        seen = parsed["state"]["grams"] == 1000;
    }
    EXPECT_LT(largest, 4096u);
}

// What a browser's request from `origin` to a server on `bound` gets,
// sent to `address` with `host` as its Host: for each case a line when it
// differs from what is expected; none when all is well.
std::string OriginRefusals(const std::string& bound, const std::string& loopback) {
    Cli cli({"--tcp", "127.0.0.1:0", "--control", bound + ":0"});
    const auto ready = ReadyOf(cli);
    if (!ready) return "no ready line with --control " + bound + ":0\n";
    const std::string port = PortOf(ready->control);
    const std::string address = loopback + ":" + port;
    const std::string upgrade =
        "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    const struct {
        std::string origin;
        unsigned status;
    } cases[] = {
        {"http://" + address, 200},
        {"http://203.0.113.5:" + port, 403},
        {"http://[2001:db8::5]:" + port, 403},
        {"http://localhost:" + port, 403},
        {"http://scale-pc:" + port, 403},
        {"null", 403},
    };
    std::ostringstream wrong;
    for (const auto& c : cases) {
        const std::string headers = "Host: " + address + "\r\nOrigin: " + c.origin + "\r\n";
        const Answer stop = Ask(address, HttpRequest(address, "POST /stop", "", headers));
        if (stop.status != c.status)
            wrong << bound << ": POST /stop from " << c.origin << " got " << stop.status << "\n";
        const Answer live = Ask(address, HttpRequest(address, "GET /live", "", headers + upgrade));
        const unsigned upgraded = c.status == 200 ? 101 : c.status;
        if (live.status != upgraded)
            wrong << bound << ": GET /live from " << c.origin << " got " << live.status << "\n";
    }
    return wrong.str();
}

TEST_F(ControlProgram, AnOriginIsTakenOnlyWhenItIsTheHostTheRequestWasSentTo) {
    EXPECT_EQ(OriginRefusals("127.0.0.1", "127.0.0.1"), "");
    EXPECT_EQ(OriginRefusals("[::1]", "[::1]"), "");
}

// Runs `body` in a child process of its own network namespace, where only
// loopback is up, so that a server on every address is reached from nowhere
// else; what it returns (empty when all is well), or "skip: why".
std::string InANetworkOfItsOwn(const std::function<std::string()>& body) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return "can't make a pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe[0]);
        auto tell = [&](const std::string& text) {
            (void)!::write(pipe[1], text.data(), text.size());
            ::_exit(0);
        };
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            tell(std::string("skip: no network namespace of its own here: ") + std::strerror(errno));
        auto write = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0) ::close(fd);
            return ok;
        };
        // As `unshare -r` maps it: the same user, root inside.
        write("/proc/self/setgroups", "deny");
        if (!write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            tell("skip: can't map the user into the namespace");
        const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        std::strcpy(request.ifr_name, "lo");
        request.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
        if (socket < 0 || ::ioctl(socket, SIOCSIFFLAGS, &request) != 0) tell("skip: can't bring loopback up");
        ::close(socket);
        tell(body());
    }
    ::close(pipe[1]);
    if (pid < 0) {
        ::close(pipe[0]);
        return "can't fork";
    }
    std::string told;
    char chunk[1024];
    pollfd wait{pipe[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && ::poll(&wait, 1, 1000) >= 0) {
        if (!(wait.revents & (POLLIN | POLLHUP))) continue;
        const ssize_t n = ::read(pipe[0], chunk, sizeof chunk);
        if (n <= 0) break;
        told.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return told;
}

TEST_F(ControlProgram, OnEveryAddressAnOriginIsStillOnlyTheHostTheRequestWasSentTo) {
    const std::string wrong = InANetworkOfItsOwn(
        [] { return OriginRefusals("0.0.0.0", "127.0.0.1") + OriginRefusals("[::]", "[::1]"); });
    if (wrong.rfind("skip: ", 0) == 0) GTEST_SKIP() << wrong.substr(6);
    EXPECT_EQ(wrong, "");
}

// A connection that sends one request and reads nothing back.
class Silent {
public:
    explicit Silent(const std::string& address, const std::string& request) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<unsigned short>(std::stoi(PortOf(address))));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (FFd >= 0 && ::connect(FFd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
            WriteAll(FFd, request.data(), request.size());
    }
    Silent(Silent&& other) noexcept : FFd(other.FFd) { other.FFd = -1; }
    ~Silent() {
        if (FFd >= 0) ::close(FFd);
    }

private:
    int FFd = -1;
};

TEST_F(ControlProgram, AFloodOfPanelUpgradesLeavesTheHostAndTheInterfaceTheirDescriptors) {
    // Few descriptors, so that the flood would take them all in moments.
    ChildProcess program({"/usr/bin/prlimit", "--nofile=200", SIMBALANZA_CLI, "--tcp", "127.0.0.1:0", "--control",
                          "127.0.0.1:0"},
                         true);
    const auto line = program.ReadLine(5s);
    ASSERT_TRUE(line && line->rfind("ready ", 0) == 0) << line.value_or("(nothing)");
    const std::string where = line->substr(6, line->find(' ', 6) - 6);
    const std::string control = line->substr(line->rfind(' ') + 1);
    const std::string upgrade = HttpRequest(control, "GET /live", "",
                                            "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n");
    std::vector<Silent> flood;
    for (int i = 0; i < 400; ++i) flood.emplace_back(control, upgrade);

    const Answer state = Ask(control, HttpRequest(control, "GET /state"));
    EXPECT_EQ(state.status, 200u);
    Host host = Host::Tcp(where);
    EXPECT_EQ(host.Ask("$"), "000.000\r");
    host.Close();
    program.Send("unplug\n");
    EXPECT_EQ(program.ReadLine(5s).value_or("(no answer)").rfind("ok", 0), 0u);
    program.Send("plug\n");
    EXPECT_EQ(program.ReadLine(5s).value_or("(no answer)").rfind("ok", 0), 0u);
    EXPECT_EQ(Host::Tcp(where).Ask("$"), "000.000\r");
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(5s), 0);
}

}  // namespace
