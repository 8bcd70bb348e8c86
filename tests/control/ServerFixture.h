#pragma once

#include "ControlServer.h"
#include "FakeControl.h"
#include "HttpClient.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

// A control server on 127.0.0.1 with a free port, over a FakeControl, its
// io_context running on a thread of its own as the program's main thread.
class ServerFixture : public ::testing::Test {
protected:
    void Listen(const ControlLimits& limits = {}, const std::string& address = "127.0.0.1",
                ControlPages* pages = nullptr) {
        server = std::make_unique<ControlServer>(io, address, 0, control, limits, pages);
        addr = server->Address();
        loop = std::thread([this] { io.run(); });
    }

    void SetUp() override { Listen(); }

    // Runs `action` on the server's thread and waits for it: the only safe
    // way to look at or change the FakeControl while the server runs.
    template <class Action>
    auto OnLoop(Action action) {
        std::packaged_task<decltype(action())()> task(std::move(action));
        auto result = task.get_future();
        boost::asio::post(io, [&task] { task(); });
        return result.get();
    }

    std::vector<std::string> RecordedCalls() {
        return OnLoop([this] { return control.calls; });
    }

    void TearDown() override {
        if (server) OnLoop([this] { server.reset(); });
        work.reset();
        io.stop();
        if (loop.joinable()) loop.join();
    }

    // One request on a connection of its own.
    std::optional<HttpResponse> Exchange(const std::string& request) {
        HttpClient client(addr);
        if (!client.Send(request)) return std::nullopt;
        return client.Receive();
    }

    boost::asio::io_context io;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work =
        std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(io.get_executor());
    FakeControl control;
    std::unique_ptr<ControlServer> server;
    std::string addr;
    std::thread loop;
};
