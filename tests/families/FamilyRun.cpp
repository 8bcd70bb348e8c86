/*
 * Plays scripted dialogues against the program: each case starts its own Cli, connects a Host to
 * the place it reports, and walks the exchanges in order. Loads, tares and modes carry over from
 * one exchange to the next, so a step's reply can depend on all steps before it. How a reply is
 * read and compared follows from the exchange's `comes`.
 */
#include "FamilyRun.h"

#include "ByteText.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;

// Reads until `wanted` has come or `limit` is up; what came.
std::string ReadUntil(const Host& host, const std::string& wanted, std::chrono::milliseconds limit) {
    // One deadline covers all the reads, so a stream that keeps sending can't stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string got;
    while (got.find(wanted) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        const std::string more = host.Receive(1, left);
        if (more.empty()) break;
        got += more;
    }
    return got;
}

}  // namespace

void RunFamilyCases(const std::vector<FamilyCase>& cases, bool overTcp) {
    // Writing to a program that has exited would otherwise kill the whole test process, and no
    // failure would be reported.
    std::signal(SIGPIPE, SIG_IGN);
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.name + (overTcp ? " over TCP" : " on the virtual pair"));
        std::vector<std::string> args = overTcp ? std::vector<std::string>{"--tcp", "0"} : std::vector<std::string>{"--virtual"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Cli cli(args);
        const auto where = cli.Ready();
        // A failed ASSERT leaves the function and skips the remaining cases too; a failed EXPECT
        // goes on.
        ASSERT_TRUE(where) << cli.ErrorLine(1s).value_or("(no error)");
        Host host = overTcp ? Host::Tcp(*where) : Host::Terminal(*where);
        for (std::size_t i = 0; i < c.exchanges.size(); ++i) {
            const Exchange& e = c.exchanges[i];
            SCOPED_TRACE("exchange " + std::to_string(i) + ": " + ReadableBytes(e.request));
            for (const std::string& command : e.setup) ASSERT_EQ(cli.Command(command).rfind("ok", 0), 0u) << command;
            if (e.comes == Exchange::Comes::Last) {
                if (!e.request.empty()) {
                    ASSERT_TRUE(host.Send(e.request));
                }
                std::string got;
                const auto deadline = std::chrono::steady_clock::now() + 3s;
                // Reads until 300 ms pass in silence; the deadline stops it if the stream never
                // pauses.
                for (std::string more; !(more = host.Receive(1, 300ms)).empty() && std::chrono::steady_clock::now() < deadline;)
                    got += more;
                // The size is checked first, because the subtraction would wrap around on a
                // shorter text.
                EXPECT_TRUE(got.size() >= e.reply.size() && got.compare(got.size() - e.reply.size(), e.reply.size(), e.reply) == 0)
                    << "wanted it to end in " << ReadableBytes(e.reply) << ", got " << ReadableBytes(got);
                continue;
            }
            if (e.comes == Exchange::Comes::InStream) {
                if (!e.request.empty()) {
                    ASSERT_TRUE(host.Send(e.request));
                }
                const std::string got = ReadUntil(host, e.reply, 2s);
                EXPECT_NE(got.find(e.reply), std::string::npos) << "wanted " << ReadableBytes(e.reply) << ", got " << ReadableBytes(got);
                continue;
            }
            if (!e.request.empty()) {
                ASSERT_TRUE(host.Send(e.request));
            }
            if (e.reply.empty()) {
                EXPECT_EQ(ReadableBytes(host.Receive(1, 150ms)), "") << "nothing was to come";
                continue;
            }
            const std::string got = host.Receive(e.reply.size(), e.comes == Exchange::Comes::Later ? 5s : 2s);
            EXPECT_EQ(ReadableBytes(got), ReadableBytes(e.reply));
            // The read above asks for no more than the reply's length, so surplus bytes show up
            // here.
            EXPECT_EQ(ReadableBytes(host.Receive(1, 60ms)), "") << "one reply only";
        }
    }
}
