// simbalanza-cli.exe run as a user's test pipeline runs it, under Wine: its
// standard input and output as pipes, a COM port of the harness's pairs, a
// TCP host, the traffic log on stderr.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "ComPort.h"
#include "PairRelay.h"
#include "PtyPair.h"
#include "TcpHost.h"
#include "Wine.h"
#include "WindowsApi.h"
#include "WindowsPath.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// SIMBALANZA_CLI_EXE must be defined by the build. WindowsPath turns it into the form that Cli
// hands to CreateProcessA.
std::string ProgramPath() { return WindowsPath(SIMBALANZA_CLI_EXE); }

// One end of a pipe that is read line by line without blocking past a limit.
class LineReader {
public:
    // The handle is borrowed: Cli creates the pipe and closes it, so a reader must not be used
    // once its Cli is gone.
    explicit LineReader(HANDLE pipe) : FPipe(pipe) {}
    // Gives the next complete line without its line ending, or nullopt when the limit passes or
    // the pipe is broken. Text without a newline stays in FPending for the next call, so a line
    // split over two reads is joined, and one read that brings three lines serves three calls.
    std::optional<std::string> Line(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            if (const auto nl = FPending.find('\n'); nl != std::string::npos) {
                std::string line = FPending.substr(0, nl);
                FPending.erase(0, nl + 1);
                // Lets a test compare the text alone, whether the program ends its lines with CR
                // LF or with LF.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            DWORD available = 0;
            // ReadFile on an empty pipe would block with no limit, so the pipe is asked first. The
            // call fails once the other end is closed and the buffered data is used up, which is
            // why output can still be read after the program has ended.
            if (!::PeekNamedPipe(FPipe, nullptr, 0, nullptr, &available, nullptr)) return std::nullopt;
            if (available == 0) {
                // The clock is looked at only when the pipe is empty, so bytes that are already
                // there are taken even with the limit behind.
                if (Clock::now() > deadline) return std::nullopt;
                std::this_thread::sleep_for(2ms);
                continue;
            }
            char buffer[512];
            DWORD got = 0;
            // Asks for no more than the pipe has reported, and no more than the buffer holds. A
            // longer line takes several turns of the loop.
            if (!::ReadFile(FPipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)) return std::nullopt;
            FPending.append(buffer, got);
        }
    }

private:
    HANDLE FPipe;
    std::string FPending;
};

// The program with its three standard handles as pipes; ended at the end.
class Cli {
public:
    // Makes the three pipes, starts the program on them and sets up the readers. A failed start
    // doesn't throw: it shows in Started(), or as nullopt from the first read.
    explicit Cli(const std::vector<std::string>& args) {
        // Makes both ends of each pipe inheritable, because CreatePipe takes one setting for the
        // pair. The ends this process keeps lose it again below.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE inRead, outWrite, errWrite;
        ::CreatePipe(&inRead, &FIn, &inherit, 0);
        ::CreatePipe(&FOut, &outWrite, &inherit, 0);
        ::CreatePipe(&FErr, &errWrite, &inherit, 0);
        // If the program inherited these too, it would itself hold the writing end of its standard
        // input, and closing FIn here would never show it the end of input.
        for (HANDLE own : {FIn, FOut, FErr}) ::SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inRead;
        startup.hStdOutput = outWrite;
        startup.hStdError = errWrite;
        const std::string path = ProgramPath();
        // Just the program's path gets quotes. Arguments are joined with a space and nothing more,
        // so a caller whose argument may hold spaces, such as a file in the temporary folder,
        // quotes it itself.
        std::string commandLine = "\"" + path + "\"";
        for (const std::string& a : args) commandLine += " " + a;
        // Handle inheritance has to be on (the TRUE) for the standard handles in `startup` to
        // reach the program. The command line goes in as a writable buffer, as the call's
        // signature asks.
        FStarted = ::CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                    &startup, &FInfo) != 0;
        // The program has its own copies by now. Were these kept open, the reading ends would
        // never break when the program ends, and a read after its last line would wait out its
        // whole limit.
        for (HANDLE theirs : {inRead, outWrite, errWrite}) ::CloseHandle(theirs);
        FOutLines.emplace(FOut);
        FErrLines.emplace(FErr);
    }
    // Ends the program in steps: nothing if it has ended already, else "quit" and up to 5 s, else
    // it is killed. This way a failed assertion doesn't leave a process behind that holds a COM
    // port or a TCP address the next test needs. After CloseInput no "quit" can be sent, so a
    // program still running is killed once the 5 s are over.
    ~Cli() {
        if (FStarted) {
            // A wait of zero merely asks whether the process still runs.
            if (::WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT) {
                Send("quit\n");
                if (::WaitForSingleObject(FInfo.hProcess, 5000) == WAIT_TIMEOUT) ::TerminateProcess(FInfo.hProcess, 99);
            }
            ::CloseHandle(FInfo.hThread);
            ::CloseHandle(FInfo.hProcess);
        }
        for (HANDLE own : {FIn, FOut, FErr})
            if (own) ::CloseHandle(own);
    }

    bool Started() const { return FStarted; }
    DWORD Id() const { return FInfo.dwProcessId; }
    // Blocks while the pipe is full and the program isn't reading. A failed write is ignored, so
    // text sent to an ended program is dropped and the test notices by the missing answer.
    void Send(const std::string& text) {
        DWORD written = 0;
        ::WriteFile(FIn, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    void CloseInput() {
        ::CloseHandle(FIn);
        // Keeps the destructor from closing the same handle twice.
        FIn = nullptr;
    }
    std::optional<std::string> Line(std::chrono::milliseconds limit = 10s) { return FOutLines->Line(limit); }
    std::optional<std::string> ErrorLine(std::chrono::milliseconds limit = 10s) { return FErrLines->Line(limit); }
    // Takes one line from standard output and returns what follows "ready ", so "ready COM5" gives
    // "COM5". Any other line is used up too and gives nullopt.
    std::optional<std::string> Ready() {
        const auto line = Line();
        if (!line || line->rfind("ready ", 0) != 0) return std::nullopt;
        return line->substr(6);
    }
    // Pairs one command with the next line of standard output. This holds only while each earlier
    // line has been read: one line left over would shift every later answer by one.
    std::string Command(const std::string& line) {
        Send(line + "\n");
        // A missing answer becomes text that no test expects, so the comparison fails with a
        // readable message instead of an exception.
        return Line().value_or("(no answer)");
    }
    // The exit code 99 differs from the 0 and 1 that the tests expect of the program itself.
    void Terminate() { ::TerminateProcess(FInfo.hProcess, 99); }
    // The exit code once it ended within `limit`; -1 otherwise.
    long EndsWithin(std::chrono::milliseconds limit) {
        // A program that is still running is an expected result for some callers, so it is
        // reported as -1 and not as a test failure.
        if (::WaitForSingleObject(FInfo.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(FInfo.hProcess, &code);
        return static_cast<long>(code);
    }

private:
    // FInfo holds handles to wait on and to close only when this is true.
    bool FStarted = false;
    PROCESS_INFORMATION FInfo{};
    // Null means there is nothing to close, either because the pipe was never made or because
    // CloseInput has closed it.
    HANDLE FIn = nullptr, FOut = nullptr, FErr = nullptr;
    // Optional because a reader needs its pipe's handle, which exists only once the constructor's
    // body has run that far.
    std::optional<LineReader> FOutLines, FErrLines;
};

// Winsock has to be started in the test's own process before a TcpHost can open a socket. One
// start and one matching cleanup serve the whole suite.
class ProgramWin32 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    static void TearDownTestSuite() { ::WSACleanup(); }
};

TEST_F(ProgramWin32, AnswersOnAComPortAndFollowsStandardInput) {
    PtyPair pair;
    // The weight is given with a comma here and comes back with a point below: the separator typed
    // doesn't set the separator sent.
    Cli cli({"--port", pair.PortName(), "--weight", "1,5"});
    ASSERT_TRUE(cli.Started());
    ASSERT_EQ(cli.Ready(), pair.PortName());
    pair.Send("$");
    EXPECT_EQ(pair.ReceiveExactly(8), "001.500\r");
    EXPECT_EQ(cli.Command("separator comma").rfind("ok ", 0), 0u);
    pair.Send("$");
    EXPECT_EQ(pair.ReceiveExactly(8), "001,500\r");
    // The refused command must change nothing. The status after it still has grams=1500, and its
    // two requests are the two "$" sent so far.
    EXPECT_EQ(cli.Command("weight 99"),
              "error: weight must be 0 to 15.000 kg, at most three decimals, '.' or ','; got \"99\"");
    EXPECT_EQ(cli.Command("status"), "ok grams=1500 text=001,500 separator=comma running=true where=" +
                                         pair.PortName() + " requests=2 replies=2");
    // The end of input is no command.
    cli.CloseInput();
    // Here -1 is the wanted result: the program is still running 300 ms after its input closed,
    // and the exchange below shows that it still answers.
    EXPECT_EQ(cli.EndsWithin(300ms), -1);
    pair.Send("$");
    EXPECT_EQ(pair.ReceiveExactly(8), "001,500\r");
}

TEST_F(ProgramWin32, QuitFreesTheComPortAndEndsWithZero) {
    PtyPair pair;
    {
        Cli cli({"--port", pair.PortName()});
        ASSERT_EQ(cli.Ready(), pair.PortName());
        EXPECT_EQ(cli.Command("quit"), "ok quit");
        // Waits for the process to be gone before the port is opened again. A COM port has one
        // owner at a time, so the second start can succeed only if the first let go of it.
        EXPECT_EQ(cli.EndsWithin(5s), 0);
    }
    Cli again({"--port", pair.PortName()});
    EXPECT_EQ(again.Ready(), pair.PortName());
}

TEST_F(ProgramWin32, APortThatCantBeOpenedEndsWithItsNameAndTheReason) {
    Cli cli({"--port", "COM251"});
    // The exit is awaited first and the message read after it, which works because the pipe keeps
    // what was written until it is read.
    EXPECT_EQ(cli.EndsWithin(10s), 1);
    const std::string line = cli.ErrorLine().value_or("");
    EXPECT_EQ(line.rfind("simbalanza-cli: can't open COM251: ", 0), 0u) << line;
    EXPECT_NE(line.find("(no such port; --list-ports shows the ports there are)"), std::string::npos) << line;
    // The message belongs on standard error alone; standard output must stay empty.
    EXPECT_FALSE(cli.Line(100ms));
}

TEST_F(ProgramWin32, VirtualIsRefusedWithWhatToUseInstead) {
    Cli cli({"--virtual"});
    EXPECT_EQ(cli.EndsWithin(10s), 1);
    EXPECT_EQ(cli.ErrorLine(),
              "simbalanza-cli: --virtual needs pseudo-terminals, which Windows doesn't have: install a virtual "
              "null-modem pair driver (such as com0com) and use --port with one of its ports, or use --tcp");
}

TEST_F(ProgramWin32, OneTcpHostAtATimeAndTheLog) {
    // Port 0 lets the system pick a free port, so runs side by side don't collide. The real one is
    // known only from the ready line.
    Cli cli({"--tcp", "0", "--weight", "2.25", "--log"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    // The first digit may not be 0, so an answer that merely repeats the requested port 0 fails.
    EXPECT_TRUE(std::regex_match(*where, std::regex(R"(127\.0\.0\.1:[1-9][0-9]*)"))) << *where;
    {
        TcpHost first(*where);
        ASSERT_TRUE(first.Connected());
        EXPECT_EQ(first.Ask("$"), "002.250\r");
        // The three log lines are read in the order they are written: the connection, the request,
        // the reply. Each ErrorLine call uses one up, so these checks can't change places.
        EXPECT_TRUE(std::regex_match(cli.ErrorLine().value_or(""), std::regex(R"(\d+ tcp: host 127\.0\.0\.1:\d+ connected)")));
        EXPECT_TRUE(std::regex_match(cli.ErrorLine().value_or(""), std::regex(R"(\d+ rx \$ \| 24)")));
        EXPECT_TRUE(std::regex_match(cli.ErrorLine().value_or(""),
                                     std::regex(R"(\d+ tx 002\.250<CR> \| 30 30 32 2e 32 35 30 0d)")));
        // While the first host is connected, a second gets no byte and is closed. The first must
        // not notice, hence its repeated request after that.
        TcpHost second(*where);
        EXPECT_EQ(second.Receive(8, 5s), "");
        EXPECT_TRUE(second.ClosedByPeer());
        EXPECT_EQ(first.Ask("$"), "002.250\r");
    }
    // The scope above has closed the first host, so its place is free for this one.
    TcpHost next(*where);
    EXPECT_EQ(next.Ask("$"), "002.250\r");
}

// A protocol file read by path, and one of the families built in as files.
TEST_F(ProgramWin32, LoadsAProtocolFileAndSpeaksIt) {
    const std::string example = WindowsPath(EXAMPLES_DIR "/protocols/acme.toml");
    {
        Cli cli({"--tcp", "0", "--protocol", example, "--weight", "1.25"});
        const auto where = cli.Ready();
        // If the program refused the protocol file, its reason is on standard error and goes into
        // the failure message.
        ASSERT_TRUE(where) << cli.ErrorLine(1s).value_or("");
        ASSERT_EQ(cli.Command("motion off").rfind("ok ", 0), 0u);
        TcpHost host(*where);
        ASSERT_TRUE(host.Connected());
        std::string body = "GS +001.250 kg";
        unsigned check = 0;
        // The checksum is the XOR of the bytes between STX and "*", neither included. For this
        // body it comes to 0x1B, so the line ends in "*1B" and CR LF.
        for (const char c : body) check ^= static_cast<unsigned char>(c);
        // Two hexadecimal digits and the terminating zero.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", check);
        const std::string line = "\x02" + body + "*" + hex + "\r\n";
        EXPECT_EQ(host.Ask("P\r\n", line.size()), line);
        EXPECT_EQ(host.Ask("T\r\n", 4), "OK\r\n");
    }
    // This mode prints a description and ends by itself, with no ready line, so its output is read
    // with Line.
    Cli check({"--check-protocol", example});
    EXPECT_EQ(check.Line().value_or("").rfind("acme (9600,8N1): ACME C-100", 0), 0u);
    EXPECT_EQ(check.EndsWithin(10s), 0);

    // Here the protocol is given by its name, not by a path.
    Cli sbi({"--tcp", "0", "--protocol", "sbi", "--unit", "g", "--capacity", "220", "--division", "0.01"});
    const auto where = sbi.Ready();
    ASSERT_TRUE(where);
    ASSERT_EQ(sbi.Command("load 123.56 g").rfind("ok ", 0), 0u);
    ASSERT_EQ(sbi.Command("motion off").rfind("ok ", 0), 0u);
    TcpHost host(*where);
    // The reply is 22 bytes long with its padding and CR LF, and the spaces are part of what is
    // compared.
    EXPECT_EQ(host.Ask("\x1BP\r\n", 22), "N     +   123.56 g  \r\n");
}

TEST_F(ProgramWin32, NeitherAStdoutNobodyReadsNorAFloodOfCommandsHoldsUpTheHost) {
    Cli cli({"--tcp", "0"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    // From here stdout is never read; stdin gets commands as fast as it takes them.
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const std::string lines = [] {
            std::string text;
            // One call writes 7000 bytes, 1000 times the 7 of "status" and its newline, so the
            // pipe stays full and the writer spends its time blocked.
            for (int i = 0; i < 1000; ++i) text += "status\n";
            return text;
        }();
        while (!stop) cli.Send(lines);
    });
    TcpHost host(*where);
    EXPECT_TRUE(host.Connected());
    const auto end = Clock::now() + 3s;
    int answered = 0;
    while (host.Connected() && Clock::now() < end) {
        const std::string reply = host.Ask("$", 8);
        if (reply != "000.000\r") {
            ADD_FAILURE() << "after " << answered << " answers: \"" << reply << "\"";
            // Leaves the loop and not the test: returning while the thread is still joinable would
            // end the whole test program. For the same reason no ASSERT is used after the thread
            // has started.
            break;
        }
        ++answered;
    }
    // The writer's pipe breaks once the program is gone.
    stop = true;
    // The order matters: the writer may be blocked inside Send on a full pipe, where it can't see
    // `stop`. Only the end of the program makes that write fail, so joining before it could wait
    // for ever. A "quit" would not do, as it would queue behind the flood.
    cli.Terminate();
    flood.join();
}

TEST_F(ProgramWin32, AnAddressInUseIsRefusedInWords) {
    Cli first({"--tcp", "0", "--control", "127.0.0.1:0"});
    const auto ready = first.Ready();
    ASSERT_TRUE(ready);
    const std::string tcp = ready->substr(0, ready->find(' '));
    const std::string control = ready->substr(ready->rfind(' ') + 1);
    // The scale's address and the control address are each tried while `first` holds them. In the
    // second case the scale gets a free port, so the control address alone is in conflict.
    const struct {
        std::vector<std::string> args;
        std::string address;
    } cases[] = {{{"--tcp", tcp}, tcp}, {{"--tcp", "0", "--control", control}, control}};
    for (const auto& c : cases) {
        Cli second(c.args);
        const std::string said = second.ErrorLine().value_or("");
        EXPECT_NE(said.find("can't listen on " + c.address + ": "), std::string::npos) << said;
        // "Unknown error" is what the C runtime says for codes outside its own table, Winsock's
        // among them. Its absence shows that the system's own text was used.
        EXPECT_EQ(said.find("Unknown error"), std::string::npos) << said;
        EXPECT_EQ(second.EndsWithin(5s), 1) << said;
    }
}

// What arrives within `limit` until `needle` is among it (or the peer closes).
std::string ReceiveUntil(TcpHost& peer, const std::string& needle, std::chrono::milliseconds limit = 5s) {
    const auto deadline = Clock::now() + limit;
    std::string got;
    // The search runs over everything received so far, so a needle cut in two by a packet border
    // is still found. Waiting in slices of 200 ms lets the loop look at the deadline and at a
    // closed connection between them.
    while (got.find(needle) == std::string::npos && !peer.ClosedByPeer() && Clock::now() < deadline)
        got += peer.Receive(4096, 200ms);
    // What was received is returned even without the needle, so the caller can show it in its
    // failure message.
    return got;
}

TEST_F(ProgramWin32, ServesThePanelAndItsLiveFeed) {
    Cli cli({"--tcp", "0", "--control", "0"});
    const auto ready = cli.Ready();
    ASSERT_TRUE(ready);
    std::smatch words;
    // The two groups are the scale's address and the control address, which are used separately
    // below.
    ASSERT_TRUE(std::regex_match(*ready, words, std::regex(R"((\S+) control (\S+))"))) << *ready;
    const std::string where = words[1], control = words[2];

    TcpHost page(control);
    ASSERT_TRUE(page.Connected());
    // Expecting 0 bytes leaves the response unread, so ReceiveUntil gets it from its status line
    // on.
    page.Ask("GET / HTTP/1.1\r\nHost: " + control + "\r\nConnection: close\r\n\r\n", 0);
    const std::string html = ReceiveUntil(page, "</html>");
    EXPECT_EQ(html.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << html.substr(0, 200);
    EXPECT_NE(html.find("Content-Security-Policy: default-src 'self'"), std::string::npos);
    EXPECT_NE(html.find("<!DOCTYPE html>"), std::string::npos);

    // A raw handshake: the key and its answer from RFC 6455's own example.
    TcpHost tab(control);
    ASSERT_TRUE(tab.Connected());
    tab.Ask("GET /live HTTP/1.1\r\nHost: " + control + "\r\nOrigin: http://" + control +
                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                "Sec-WebSocket-Version: 13\r\n\r\n",
            0);
    // Waiting for the state message also checks the order: "hello" must have come by then. The
    // JSON can be searched in the raw bytes because a server's WebSocket frames are unmasked, and
    // the handshake offered no compression.
    const std::string joined = ReceiveUntil(tab, "\"type\":\"state\"");
    EXPECT_EQ(joined.rfind("HTTP/1.1 101", 0), 0u) << joined.substr(0, 200);
    EXPECT_NE(joined.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="), std::string::npos);
    EXPECT_NE(joined.find("\"type\":\"hello\""), std::string::npos);
    EXPECT_NE(joined.find("\"type\":\"state\""), std::string::npos);

    TcpHost host(where);
    ASSERT_TRUE(host.Connected());
    EXPECT_EQ(host.Ask("$"), "000.000\r");
    // The hex digits are the reply "000.000" and its CR, as the feed shows them.
    std::string live = ReceiveUntil(tab, "\"hex\":\"30 30 30 2e 30 30 30 0d\"");
    // The host's arrival comes from the listener, the traffic from the link: either may come first.
    if (live.find("\"kind\":\"host-connected\"") == std::string::npos)
        live += ReceiveUntil(tab, "\"kind\":\"host-connected\"");
    EXPECT_NE(live.find("\"kind\":\"host-connected\""), std::string::npos) << live;
    EXPECT_NE(live.find("\"kind\":\"request\""), std::string::npos) << live;
    EXPECT_NE(live.find("\"hex\":\"30 30 30 2e 30 30 30 0d\""), std::string::npos) << live;

    // A fault set on standard input reaches the tab too.
    EXPECT_EQ(cli.Command("delay 25").rfind("ok ", 0), 0u);
    // ReceiveUntil starts with an empty text, so the delay is found in what arrives from now on
    // and not in an earlier state message.
    live = ReceiveUntil(tab, "\"delay_ms\":25");
    EXPECT_NE(live.find("\"delay_ms\":25"), std::string::npos) << live;
}

TEST_F(ProgramWin32, ListsThePortsTheWindowWouldOffer) {
    Cli cli({"--list-ports"});
    int lines = 0;
    // Ends when the program exits and its pipe breaks, or after 5 s without a line.
    while (const auto line = cli.Line(5s)) {
        ++lines;
        const auto tab = line->find('\t');
        ASSERT_NE(tab, std::string::npos) << *line;
        EXPECT_EQ(line->rfind("COM", 0), 0u) << *line;
    }
    // Without this, an empty list would pass, since the checks in the loop would never run. At
    // least one COM port has to exist on the machine.
    EXPECT_GT(lines, 0);
    EXPECT_EQ(cli.EndsWithin(5s), 0);
}

// One exchange per protocol for the command-line program's scale (15 kg by 1 g).
struct ProtocolExchange {
    const char* protocol;
    // Commands for standard input, sent in order before the host connects; each must be answered
    // with "ok ".
    std::vector<std::string> setup;
    std::string request;
    // Compared byte for byte, and its length also tells the test how many bytes to wait for.
    std::string reply;
};

// The "nci" row loads 16 kg on the 15 kg scale, so carets stand where the digits would be. The
// "ecr" row has motion on and gets a status with no weight. The "ecr8217" row shows the net
// weight, 1.250 - 0.75 = 0.500. Where a digit follows a byte such as \x02 the literal is split,
// because a hexadecimal escape would swallow the digit.
const ProtocolExchange Exchanges[] = {
    {"dollar", {"load 1.250"}, "$", "001.250\r"},
    {"sics", {"motion off", "load 1.250"}, "S\r\n", "S S      1.250 kg\r\n"},
    {"nci", {"motion off", "load 16"}, "W\r", "\n^^^^^^kg\r\n02\r\x03"},
    {"ecr", {"motion on", "load 1.250"}, "W\r", "\nS10\r\x03"},
    {"ecr8217", {"motion off", "load 1.250", "tare 0.75"}, "W", "\x02" "00.500N\r"},
    {"sma", {"motion off", "load 1.250"}, "\nW\r", "\n 1G       1.250kg \r"},
};

TEST_F(ProgramWin32, EachProtocolAnswersOverTcp) {
    for (const ProtocolExchange& e : Exchanges) {
        // A fresh program for each protocol, so no load, tare or motion setting carries over from
        // the row before.
        Cli cli({"--tcp", "0", "--protocol", e.protocol});
        const auto where = cli.Ready();
        ASSERT_TRUE(where) << e.protocol;
        for (const std::string& command : e.setup)
            ASSERT_EQ(cli.Command(command).rfind("ok ", 0), 0u) << e.protocol << ": " << command;
        TcpHost host(*where);
        ASSERT_TRUE(host.Connected());
        EXPECT_EQ(host.Ask(e.request, e.reply.size()), e.reply) << e.protocol;
        // A surplus byte after the expected reply would otherwise go unnoticed, as Ask was told
        // how many bytes to expect.
        EXPECT_EQ(host.Receive(1, 100ms), "") << e.protocol << ": one reply only";
    }
}

// A till at a Dialog 06 counter over TCP: the checksums (the test
// polynomial, Z fixed), a result, a second refused until the load moves.
TEST_F(ProgramWin32, ADialogTillWeighsOverTcp) {
    Cli cli({"--tcp", "0", "--protocol", "dialog", "--division", "0.005", "--set", "dialog06-z=0x47", "--set",
             "dialog06-polynomial=0x18005"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    for (const char* command : {"motion off", "load 1.235"}) ASSERT_EQ(cli.Command(command).rfind("ok ", 0), 0u);
    TcpHost host(*where);
    ASSERT_TRUE(host.Connected());
    // The unit price 12.99 as six digits. The literals are split so that the digits don't run into
    // the escapes before them.
    const std::string price = "\x04\x02" "01\x1B" "001299\x1B\x03";
    // The load 1.235, the price 12.99 and their product: 1.235 x 12.99 = 16.04265, sent as 001604.
    const std::string result = "\x02" "02\x1B" "3\x1B" "01235\x1B" "001299\x1B" "001604\x03";
    // The same price is sent twice in this test. Before the checksum exchange it is refused with a
    // record that ends in the 47 set for dialog06-z; after the exchange, below, it is acknowledged
    // with \x06.
    EXPECT_EQ(host.Ask(price, 8), "\x02" "11\x1B" "247\x03");
    EXPECT_EQ(host.Ask("\x04\x02" "10\x1B" "234177D9\x03", 1), "\x06");
    EXPECT_EQ(host.Ask("\x04\x05", 6), "\x02" "11\x1B" "1\x03");
    EXPECT_EQ(host.Ask(price, 1), "\x06");
    EXPECT_EQ(host.Ask("\x04\x05", 26), result);
    // The load hasn't changed since the result above, so asking again gets \x15 and not the same
    // result once more.
    EXPECT_EQ(host.Ask("\x04\x05", 1), "\x15");
    EXPECT_EQ(host.Ask("\x04\x02" "08\x03", 7), "\x02" "09\x1B" "21\x03");
    // Taking the load off and putting another on makes a new result possible. The price is kept
    // without being sent again: 0.500 x 12.99 = 6.495, rounded up to 000650.
    for (const char* command : {"load 0", "load 0.500"}) ASSERT_EQ(cli.Command(command).rfind("ok ", 0), 0u);
    EXPECT_EQ(host.Ask("\x04\x05", 26), "\x02" "02\x1B" "3\x1B" "00500\x1B" "001299\x1B" "000650\x03");
    const std::string status = cli.Command("status");
    EXPECT_NE(status.find(" article_price=12.99 "), std::string::npos) << status;
    EXPECT_EQ(status.find("18005"), std::string::npos) << "the polynomial is never shown";
}

// The 7-bit two's complement of the sum of every byte before it.
char ToledoChecksum(const std::string& frame) {
    unsigned sum = 0;
    // Leaves out the last byte, the place of the checksum itself, so a complete 18-byte frame can
    // be passed in. Writing i + 1 on the left keeps an empty frame from wrapping below zero.
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) sum += static_cast<unsigned char>(frame[i]);
    // The sum and the checksum together are a multiple of 128. The frame in the test below sums to
    // 726, whose low seven bits are 86, so the checksum is 128 - 86 = 42. The outer mask turns 128
    // into 0 when those bits are all zero.
    return static_cast<char>((0x80 - (sum & 0x7F)) & 0x7F);
}

TEST_F(ProgramWin32, ToledoFramesFlowOverTcpAndAComPort) {
    // The 17 bytes before the checksum; 012340 is the weight 12.34 with three decimals.
    const std::string frame = "\x02-0 012340000000\r";
    {
        Cli cli({"--tcp", "0", "--protocol", "toledo", "--weight", "12.34"});
        const auto where = cli.Ready();
        ASSERT_TRUE(where);
        TcpHost host(*where);
        ASSERT_TRUE(host.Connected());
        // Nothing is sent first: in this protocol the frames come without a request. Five of 18
        // bytes each must arrive within 3 s.
        const std::string got = host.Receive(18 * 5, 3s);
        // Has to stop the test when it fails, because the loop below cuts at fixed positions and
        // would run past the end of a shorter text.
        ASSERT_EQ(got.size(), 18u * 5);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(got.substr(18 * i, 17), frame) << i;
            EXPECT_EQ(got[18 * i + 17], ToledoChecksum(got.substr(18 * i, 18))) << i;
        }
    }
    PtyPair pair;
    Cli cli({"--port", pair.PortName(), "--protocol", "toledo", "--weight", "12.34"});
    ASSERT_EQ(cli.Ready(), pair.PortName());
    std::string got = pair.ReceiveExactly(18 * 3);
    const std::size_t stx = got.find('\x02');
    ASSERT_NE(stx, std::string::npos);
    // On the COM port the first byte read may lie in the middle of a frame. What comes before the
    // first STX is cut off and as many bytes are read after it: with STX at 5, 49 of the 54 bytes
    // stay and 5 more follow. The checksum of this frame is 42, so a \x02 can only be a frame's
    // start.
    got = got.substr(stx) + pair.ReceiveExactly(stx);
    EXPECT_EQ(got.substr(0, 17), frame);
    EXPECT_EQ(got[17], ToledoChecksum(got.substr(0, 18)));
}

TEST_F(ProgramWin32, SicsOnAComPortSwitchedFromDollarWhileRunning) {
    PtyPair pair;
    Cli cli({"--port", pair.PortName(), "--weight", "2"});
    ASSERT_EQ(cli.Ready(), pair.PortName());
    pair.Send("$");
    EXPECT_EQ(pair.ReceiveExactly(8), "002.000\r");
    // The protocol changes without the port being opened anew, and the load of 2.000 is carried
    // over.
    EXPECT_NE(cli.Command("protocol sics").find(" protocol=sics line=9600,8N1 load=2.000 "), std::string::npos);
    pair.Send("SI\r\n");
    EXPECT_EQ(pair.ReceiveExactly(19), "S S      2.000 kg\r\n");
    // Takes the present 2.000 as tare, so the same load then reads 0.000.
    EXPECT_EQ(cli.Command("tare").rfind("ok ", 0), 0u);
    pair.Send("SI\r\n");
    EXPECT_EQ(pair.ReceiveExactly(19), "S S      0.000 kg\r\n");
}

// The space is part of the test, so a longer word that begins with "ok" doesn't count.
bool Ok(const std::string& answer) { return answer.rfind("ok ", 0) == 0; }

TEST_F(ProgramWin32, ADelayedReplyOverTcpComesNoSooner) {
    Cli cli({"--tcp", "0", "--weight", "1", "--set", "delay-ms=150"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    TcpHost host(*where);
    ASSERT_TRUE(host.Connected());
    for (int i = 0; i < 3; ++i) {
        const auto sent = Clock::now();
        EXPECT_EQ(host.Ask("$"), "001.000\r");
        // The clock starts before the request is sent, so travel time can only lengthen what is
        // measured. One millisecond is granted for rounding, and there is no upper bound that a
        // slow machine could break.
        EXPECT_GE(Clock::now() - sent, 149ms);
    }
}

// A count from a status answer: "requests=3" and the like.
long long Counted(const std::string& status, const std::string& name) {
    // The space before and the "=" after the name keep it from matching inside a longer one. Those
    // two characters are the 2 added below, and stoll stops by itself at the space after the
    // number. A missing name gives -1, less than any real count.
    const std::size_t at = status.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::stoll(status.substr(at + name.size() + 2));
}

TEST_F(ProgramWin32, DroppedRepliesOverTcpAreNeverSentLater) {
    Cli cli({"--tcp", "0", "--weight", "1", "--seed", "3"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    TcpHost host(*where);
    ASSERT_TRUE(host.Connected());
    // Each request once the program has read the one before; whether it
    // answered is its own count, so a slow machine can't blur the two.
    auto ask = [&](long long request) {
        // Sends without waiting for a reply, since there may be none. The status is then asked
        // again and again until it counts this request.
        host.Send("$");
        std::string status;
        for (auto deadline = Clock::now() + 10s; Clock::now() < deadline;) {
            status = cli.Command("status");
            if (Counted(status, "requests") >= request) break;
        }
        // EXPECT and not ASSERT, because an ASSERT returns without a value and this lambda has to
        // return the count.
        EXPECT_EQ(Counted(status, "requests"), request) << status;
        return Counted(status, "replies");
    };
    ASSERT_TRUE(Ok(cli.Command("drop next 2")));
    long long request = 0, replies = 0;
    std::vector<std::string> got;
    for (int i = 0; i < 3; ++i) {
        const long long now = ask(++request);
        // The socket is read only when the count of replies has gone up. A dropped reply therefore
        // costs no waiting time, and if it did arrive late it would be left over for the check at
        // the end.
        got.push_back(now > replies ? host.Receive(8) : "");
        replies = now;
    }
    EXPECT_EQ(got, (std::vector<std::string>{"", "", "001.000\r"}));

    // Seeded: the same count on every run; the bounds only guard the sampling.
    ASSERT_TRUE(Ok(cli.Command("drop 0.5")));
    int answered = 0;
    for (int i = 0; i < 60; ++i) {
        const long long now = ask(++request);
        if (now > replies) {
            EXPECT_EQ(host.Receive(8), "001.000\r");
            ++answered;
        }
        replies = now;
    }
    // Half of 60 requests is 30 on average, and the bounds leave 15 on either side.
    EXPECT_GE(answered, 15);
    EXPECT_LE(answered, 45);
    // Nothing withheld comes later.
    EXPECT_EQ(host.Receive(1, 500ms), "");
}

TEST_F(ProgramWin32, APacedReplyOverTcpLeavesByteByByteAtTheLinesSpeed) {
    // 1200 baud 8N1: 8.3 ms a byte, well above a system timer's tick of old.
    Cli cli({"--tcp", "0", "--weight", "1", "--line", "1200", "--set", "pace=on"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    // The ready line goes on after the address here, so it is cut at the first space.
    TcpHost host(where->substr(0, where->find(' ')));
    ASSERT_TRUE(host.Connected());
    host.Send("$");
    std::string got;
    std::vector<double> gaps;
    auto last = Clock::now();
    while (got.size() < 8) {
        // Reading one byte at a time shows when each came; a reply sent in one piece would show
        // gaps near zero.
        const std::string byte = host.Receive(1, 2s);
        if (byte.empty()) break;
        const auto now = Clock::now();
        // The first byte has none before it, so 8 bytes give 7 gaps and the time until the reply
        // starts isn't among them.
        if (!got.empty()) gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        got += byte;
    }
    // Also makes sure that `gaps` isn't empty before its middle is taken.
    ASSERT_EQ(got, "001.000\r");
    std::sort(gaps.begin(), gaps.end());
    // The fourth of seven sorted gaps. A single pause of the machine lengthens one gap and may
    // shorten the next, which hardly moves the median.
    const double median = gaps[gaps.size() / 2];
    // A byte is 10 bits with its start and stop bit, so 10 / 1200 s = 8.33 ms. The limits are
    // about 5.8 and 10.8 ms.
    EXPECT_GT(median, 8.33 * 0.7);
    EXPECT_LT(median, 8.33 * 1.3);
}

TEST_F(ProgramWin32, UnpluggedTcpDisconnectsAndRefusesUntilPlugged) {
    Cli cli({"--tcp", "0", "--weight", "1"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    TcpHost host(*where);
    ASSERT_TRUE(host.Connected());
    EXPECT_EQ(host.Ask("$"), "001.000\r");
    ASSERT_TRUE(Ok(cli.Command("unplug")));
    // Gives the disconnection up to 3 s to arrive, and shows that no byte comes before it.
    EXPECT_EQ(host.Receive(1, 3s), "");
    EXPECT_TRUE(host.ClosedByPeer());
    EXPECT_FALSE(TcpHost(*where).Connected());
    ASSERT_TRUE(Ok(cli.Command("plug")));
    // Uses the address from the first ready line: plugging in again must bring back the same port,
    // although the system chose it.
    TcpHost back(*where);
    ASSERT_TRUE(back.Connected());
    EXPECT_EQ(back.Ask("$"), "001.000\r");
}

}  // namespace

namespace {

// A file name of its own in the temporary folder, removed at the end.
class TemporaryFile {
public:
    // With 0 as its number GetTempFileNameA also creates the file, which reserves the name. The
    // program thus finds an empty file there and has to write over it or append to it.
    TemporaryFile() {
        char folder[MAX_PATH], name[MAX_PATH];
        ::GetTempPathA(MAX_PATH, folder);
        ::GetTempFileNameA(folder, "rec", 0, name);
        FPath = name;
    }
    ~TemporaryFile() { ::DeleteFileA(FPath.c_str()); }
    const std::string& Path() const { return FPath; }
    // Reads the file anew at each call, and in binary mode so that line ends stay as written. The
    // tap test calls it while the program still runs, so the recording has to be on disk by then.
    std::string Text() const {
        std::ifstream file(FPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::string FPath;
};

}  // namespace

TEST_F(ProgramWin32, TheTapPassesBothWaysBetweenAComPortAndATcpHostAndRecordsThem) {
    PtyPair scale;  // the test holds the real scale's end
    // Declared before the Cli and so destroyed after it: Windows doesn't normally delete a file
    // that a running program holds open.
    TemporaryFile recording;
    Cli cli({"--tap", scale.PortName(), "--tcp", "0", "--record", "\"" + recording.Path() + "\"", "--log"});
    const auto where = cli.Ready();
    ASSERT_TRUE(where);
    TcpHost host(*where);
    ASSERT_TRUE(host.Connected());
    host.Send("$\r");
    EXPECT_EQ(scale.ReceiveExactly(2), "$\r");
    // The length is given because the text holds a zero byte, where a plain literal would end. The
    // zero and the 0xFF check that bytes which aren't text pass through unchanged.
    scale.Send(std::string("001.500\r\0\xff", 10));
    EXPECT_EQ(host.Receive(10), std::string("001.500\r\0\xff", 10));
    // A fault acts on what reaches the host; the recording keeps what the scale said.
    EXPECT_EQ(cli.Command("drop next 1").rfind("ok ", 0), 0u);
    host.Send("$\r");
    EXPECT_EQ(scale.ReceiveExactly(2), "$\r");
    scale.Send("001.600\r");
    // The dropped reply must not reach the host, while the recording, read below, must still have
    // its 001.600.
    EXPECT_EQ(host.Receive(8, 300ms), "");
    EXPECT_EQ(cli.Command("weight 1").rfind("error: a tap has no scale of its own", 0), 0u);
    const std::string text = recording.Text();
    for (const char* line : {R"({"dir":"rx","us":)", R"("text":"$<CR>","hex":"24 0d"})",
                             R"("text":"001.500<CR><NUL><0xFF>","hex":"30 30 31 2e 35 30 30 0d 00 ff"})",
                             R"("text":"001.600<CR>")"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    // The recording has to open with its format line, ahead of any traffic.
    EXPECT_EQ(text.rfind(R"({"format":"simbalanza-recording","version":1,)", 0), 0u) << text;
}

namespace {

TEST_F(ProgramWin32, RunsAScalesFileOfComAndTcpScales) {
    PtyPair pair;
    char folder[MAX_PATH];
    ASSERT_GT(::GetTempPathA(MAX_PATH, folder), 0u);
    // The process number in the name keeps test programs that run at the same time from sharing a
    // file.
    const std::string path = std::string(folder) + "simbalanza-scales-" + std::to_string(::GetCurrentProcessId()) + ".toml";
    {
        std::ofstream file(path, std::ios::binary);
        // Two entries make three scales: the second has a count of 2, and {n} in its name becomes
        // 1 and 2. Port 0 gives each of them a port of its own.
        file << "[[scale]]\nname = \"counter\"\nport = \"" << pair.PortName() << "\"\nweight = 1.5\n"
             << "[[scale]]\nname = \"lane{n}\"\ncount = 2\ntcp = \"127.0.0.1:0\"\nweight = 2\n";
    }
    {
        Cli cli({"--scales", "\"" + path + "\""});
        ASSERT_TRUE(cli.Started());
        std::vector<std::string> where;
        // The ready lines come in the order of the file, each with the scale's name before its
        // address. A last one, "ready all 3", closes the list.
        for (const char* name : {"counter", "lane1", "lane2"}) {
            const auto line = cli.Ready();
            ASSERT_TRUE(line) << name;
            ASSERT_EQ(line->rfind(std::string(name) + " ", 0), 0u) << *line;
            where.push_back(line->substr(std::string(name).size() + 1));
        }
        EXPECT_EQ(cli.Ready().value_or("").rfind("all 3", 0), 0u);
        EXPECT_EQ(where[0], pair.PortName());
        pair.Send("$");
        EXPECT_EQ(pair.ReceiveExactly(8), "001.500\r");
        EXPECT_EQ(TcpHost(where[1]).Ask("$"), "002.000\r");
        // The name before the colon picks the scale, and the answer carries it too. The checks
        // below show that lane2 has changed and lane1 has not.
        EXPECT_EQ(cli.Command("lane2: weight 3").rfind("lane2: ok ", 0), 0u);
        EXPECT_EQ(TcpHost(where[2]).Ask("$"), "003.000\r");
        EXPECT_EQ(TcpHost(where[1]).Ask("$"), "002.000\r");
        // Although addressed to one scale, this ends the whole program.
        EXPECT_EQ(cli.Command("counter: quit"), "counter: ok quit");
        EXPECT_EQ(cli.EndsWithin(5s), 0);
    }
    ::DeleteFileA(path.c_str());
}

}  // namespace

namespace {

// A scales file of its own in the temporary folder, removed at the end.
class ScalesFile {
public:
    explicit ScalesFile(const std::string& text) {
        char folder[MAX_PATH];
        ::GetTempPathA(MAX_PATH, folder);
        // Counts the files made in this process, so two of them never get the same name; the
        // process number keeps other processes apart.
        static int made = 0;
        FPath = std::string(folder) + "simbalanza-scales-" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(++made) + ".toml";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before a program is started on it.
        std::ofstream(FPath, std::ios::binary) << text;
    }
    ~ScalesFile() { ::DeleteFileA(FPath.c_str()); }
    // Quoted here because Cli joins its arguments without quotes.
    std::string Argument() const { return "\"" + FPath + "\""; }

private:
    std::string FPath;
};

int ThreadsOf(DWORD process) {
    // A thread snapshot covers the whole system whatever process number is passed, hence the
    // comparison with the owner below.
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is filled in.
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == process) ++count;
    ::CloseHandle(snapshot);
    // A failed snapshot gives 0, which the caller rules out with its own check.
    return count;
}

// Each COM port is read by the program's loop: a second scale adds no thread.
TEST_F(ProgramWin32, ComScalesTakeNoThreadOfTheirOwn) {
    PtyPair first, second;
    const auto threadsServing = [](const std::vector<PtyPair*>& pairs) {
        std::string text;
        for (std::size_t i = 0; i < pairs.size(); ++i)
            text += "[[scale]]\nname = \"s" + std::to_string(i) + "\"\nport = \"" + pairs[i]->PortName() + "\"\n";
        const ScalesFile file(text);
        Cli cli({"--scales", file.Argument()});
        // One round more than there are scales, for the closing "all" line. Leaving it unread
        // would put it in the place of a later answer.
        for (std::size_t i = 0; i <= pairs.size(); ++i) EXPECT_TRUE(cli.Ready()) << i;
        // Each port has to answer before the threads are counted, so the count is taken with every
        // port in service.
        for (PtyPair* pair : pairs) {
            pair->Send("$");
            EXPECT_EQ(pair->ReceiveExactly(8), "000.000\r");
        }
        const int threads = ThreadsOf(cli.Id());
        EXPECT_EQ(cli.Command("all: quit").rfind("s0: ok quit", 0), 0u);
        EXPECT_EQ(cli.EndsWithin(5s), 0);
        return threads;
    };
    const int one = threadsServing({&first});
    // Two failed counts would be equal as well, at 0, and the comparison below would prove
    // nothing.
    EXPECT_GT(one, 0);
    EXPECT_EQ(threadsServing({&first, &second}), one);
}

}  // namespace

namespace {

// The first line of standard error within `limit` that holds `text`.
bool ErrorLineWith(Cli& cli, const std::string& text, std::chrono::milliseconds limit) {
    // Lines that don't match are used up on the way, so several texts must be looked for in the
    // order in which they are logged.
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
        if (const auto line = cli.ErrorLine(100ms); line && line->find(text) != std::string::npos) return true;
    return false;
}

TEST_F(ProgramWin32, AComPortThatGoesAwayIsLostAndAnsweredAgainOnceItIsBack) {
    if (!UnderWine()) GTEST_SKIP() << "needs the Wine harness's pairs; real Windows: unplug a USB adapter";
    PtyPair pair;
    Cli cli({"--port", pair.PortName(), "--weight", "1.5", "--log"});
    ASSERT_EQ(cli.Ready(), pair.PortName());
    pair.Send("$");
    EXPECT_EQ(pair.ReceiveExactly(8), "001.500\r");
    PairRelayAgain relay;
    ASSERT_TRUE(relay.Started());
    pair.CloseHost();
    EXPECT_TRUE(ErrorLineWith(cli, "port lost: " + pair.PortName(), 5s));
    EXPECT_TRUE(ErrorLineWith(cli, "port back: " + pair.PortName(), 5s));
    const std::string pairs = HarnessWords("SIMBALANZA_PTY_PAIRS")[0];
    HANDLE host = OpenRawCom(pairs.substr(pairs.find(':') + 1));
    std::string answer;
    // The request is repeated until it is answered, because one sent before the program serves the
    // port again may be lost.
    for (const auto deadline = Clock::now() + 5s; answer != "001.500\r" && Clock::now() < deadline;) {
        DWORD n = 0;
        ::WriteFile(host, "$", 1, &n, nullptr);
        // Each round starts empty, so part of an earlier reply can't be joined to a new one.
        answer.clear();
        for (const auto wait = Clock::now() + 300ms; answer.size() < 8 && Clock::now() < wait;) {
            char buffer[16];
            DWORD got = 0;
            // A read may return at once with nothing, and the short sleep then keeps the loop from
            // using a whole processor.
            if (::ReadFile(host, buffer, sizeof buffer, &got, nullptr) && got > 0)
                answer.append(buffer, got);
            else
                std::this_thread::sleep_for(2ms);
        }
    }
    ::CloseHandle(host);
    EXPECT_EQ(answer, "001.500\r") << "answers never resumed";
    EXPECT_NE(cli.Command("status").find(" running=true "), std::string::npos);
}

}  // namespace
