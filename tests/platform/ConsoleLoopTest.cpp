// The console program's loop serves the link's hand-offs as the window's
// loop does: on the main thread, among its own handlers, none left waiting.
#include "ConsoleLoop.h"
#include "Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>

namespace {

// A worker that hands `count` steps to the main thread, then asks the loop to end.
class Steps final : public TThread {
public:
    Steps(ConsoleLoop& loop, int count) : FLoop(loop), FCount(count) { Start(); }
    ~Steps() override {
        Terminate();
        WaitFor();
    }
    int done = 0;         // main thread only
    bool offMain = false;  // main thread only

protected:
    void Execute() override {
        for (int i = 0; i < FCount && !Terminated(); ++i)
            Synchronize([this] {
                offMain = offMain || !IsMainThread();
                ++done;
            });
        FLoop.Quit();
    }

private:
    ConsoleLoop& FLoop;
    int FCount;
};

TEST(ConsoleLoop, ServesEveryHandOffOnTheMainThreadBesideItsOwnHandlers) {
    ConsoleLoop loop;
    // A safety net, so a lost wake-up fails instead of hanging.
    boost::asio::steady_timer limit(loop.Context(), std::chrono::seconds(20));
    bool timedOut = false;
    limit.async_wait([&](const boost::system::error_code& error) {
        if (!error) {
            timedOut = true;
            loop.Quit();
        }
    });
    int ownHandlers = 0;
    boost::asio::post(loop.Context(), [&] { ++ownHandlers; });
    Steps steps(loop, 2000);
    loop.Run();
    limit.cancel();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(steps.done, 2000);
    EXPECT_FALSE(steps.offMain);
    EXPECT_EQ(ownHandlers, 1);
}

}  // namespace
