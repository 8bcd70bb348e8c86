// The console program's loop: what other threads post runs on the main
// thread among its own handlers, none left waiting, until one asks it to
// end. It serves no worker's hand-off: the program's ports are its own.
#include "ConsoleLoop.h"
#include "MainThread.h"
#include "Thread.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A safety net, so that a lost handler fails instead of hanging.
class Limit {
public:
    explicit Limit(ConsoleLoop& loop) : FTimer(loop.Context(), 20s) {
        FTimer.async_wait([this, &loop](const boost::system::error_code& error) {
            if (error) return;
            timedOut = true;
            loop.Quit();
        });
    }
    ~Limit() { FTimer.cancel(); }
    bool timedOut = false;

private:
    boost::asio::steady_timer FTimer;
};

TEST(ConsoleLoop, RunsWhatAnotherThreadPostsOnTheMainThreadUntilItAsksToEnd) {
    ConsoleLoop loop;
    Limit limit(loop);
    int ownHandlers = 0, done = 0;
    bool offMain = false;
    boost::asio::post(loop.Context(), [&] { ++ownHandlers; });
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i)
            boost::asio::post(loop.Context(), [&] {
                offMain = offMain || !IsMainThread();
                ++done;
            });
        boost::asio::post(loop.Context(), [&] { loop.Quit(); });
    });
    loop.Run();
    worker.join();
    EXPECT_FALSE(limit.timedOut);
    EXPECT_EQ(done, 2000);
    EXPECT_FALSE(offMain);
    EXPECT_EQ(ownHandlers, 1);
}

// A worker that hands one step to the main thread.
class OneStep final : public TThread {
public:
    OneStep() { Start(); }
    ~OneStep() override {
        Terminate();
        WaitFor();
    }
    bool done = false;  // main thread only

protected:
    void Execute() override {
        Synchronize([this] { done = true; });
    }
};

TEST(ConsoleLoop, LeavesAWorkersHandOffToTheMainThreadsOwnDrain) {
    ConsoleLoop loop;
    Limit limit(loop);
    boost::asio::steady_timer end(loop.Context(), 200ms);
    end.async_wait([&loop](const boost::system::error_code&) { loop.Quit(); });
    OneStep step;
    loop.Run();
    // The loop ran for a while without serving the step: nothing of it wakes for one.
    EXPECT_FALSE(limit.timedOut);
    EXPECT_FALSE(step.done);
    EXPECT_TRUE(PumpUntil([&] { return step.done; }));
}

}  // namespace
