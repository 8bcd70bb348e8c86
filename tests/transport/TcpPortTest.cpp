// The TCP port's side of a host that lags: what it writes reaches the host
// in whole replies, never a piece of one spliced onto the next.
#include "TcpPort.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <string>
#include <thread>

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

constexpr std::size_t ReplySize = 1000;

// Reply `n`: its number, then filler up to ReplySize, then a line end.
std::string Reply(int n) {
    std::string reply = std::to_string(n) + ":";
    reply.resize(ReplySize - 1, 'x');
    return reply + '\n';
}

TEST(TcpPort, AHostThatLagsGetsEachReplyWholeOrNotAtAll) {
    TcpPort port("127.0.0.1", 0);
    const std::string address = port.Address();
    asio::io_context io;
    tcp::socket host(io);
    host.open(tcp::v4());
    host.set_option(asio::socket_base::receive_buffer_size(2048));
    host.connect({asio::ip::make_address("127.0.0.1"),
                  static_cast<unsigned short>(std::stoi(address.substr(address.rfind(':') + 1)))});
    int error = 0;
    const THandle handle = port.Open("", error);
    std::size_t waiting = 0;
    // The link's poll takes the connection.
    port.BytesWaiting(handle, waiting);
    // Far more than the sockets hold, none of it read meanwhile.
    constexpr int Replies = 20000;
    for (int n = 0; n < Replies; ++n) port.Write(handle, Reply(n));

    std::string got;
    int last = -1;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (last < Replies && std::chrono::steady_clock::now() < deadline) {
        char buffer[65536];
        boost::system::error_code readError;
        host.non_blocking(true);
        const std::size_t n = host.read_some(asio::buffer(buffer), readError);
        if (readError && readError != asio::error::would_block) break;
        got.append(buffer, n);
        // Whatever the port still holds goes out as the link polls it, and
        // the last reply, numbered Replies, tells the end.
        port.BytesWaiting(handle, waiting);
        port.Write(handle, Reply(Replies));
        // The end mark may have gone out more than once: the first is the end.
        for (std::size_t end; last < Replies && (end = got.find('\n')) != std::string::npos; got.erase(0, end + 1)) {
            const std::string line = got.substr(0, end + 1);
            ASSERT_EQ(line.size(), ReplySize) << "after reply " << last << ": " << line.substr(0, 40);
            const int number = std::stoi(line);
            ASSERT_EQ(line, Reply(number));
            ASSERT_GT(number, last);
            last = number;
        }
        if (n == 0) std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(last, Replies);
    port.Close(handle);
}

}  // namespace
