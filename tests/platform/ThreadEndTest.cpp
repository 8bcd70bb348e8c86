// The end of the program while workers wait for the main thread: every way
// out releases them, and exit() neither hangs nor touches a freed queue.
// The ending is for the whole process, so each case runs in a child of its own.
#include "Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

// A worker that exit() stopped is never joined, as its owner is never
// destroyed; that is the case under test, not a leak.
extern "C" const char* __tsan_default_options() { return "report_thread_leaks=0"; }

namespace {

using namespace std::chrono_literals;

std::atomic<int> waitingHandOffs{0};
void CountWaiting() { ++waitingHandOffs; }

// A worker whose body is given, with Synchronize within its reach.
class Worker : public TThread {
public:
    explicit Worker(std::function<void(Worker&)> body) : FBody(std::move(body)) { Start(); }
    ~Worker() override {
        Terminate();
        WaitFor();
    }
    using TThread::Synchronize;

protected:
    void Execute() override { FBody(*this); }

private:
    std::function<void(Worker&)> FBody;
};

// The child ends by force if the case hangs, so that it fails instead.
void Watchdog() {
    std::thread([] {
        std::this_thread::sleep_for(10s);
        std::fputs("hung\n", stderr);
        std::_Exit(99);
    }).detach();
}

void WaitForWaitingHandOff() {
    while (waitingHandOffs.load() == 0) std::this_thread::sleep_for(1ms);
}

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "failed: %s\n", what);
    std::_Exit(1);
}

class ThreadEnd : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        SetWakeMainThread(CountWaiting);
    }
    void TearDown() override { SetWakeMainThread(nullptr); }
};

TEST_F(ThreadEnd, ExitWhileAWorkerFloodsTheMainThreadWithHandOffsEndsTheProgram) {
    EXPECT_EXIT(
        {
            Watchdog();
            // Never destroyed, as the window and its link in main() when a toolkit calls exit().
            new Worker([](Worker& self) {
                while (!self.Terminated()) self.Synchronize([] {});
            });
            WaitForWaitingHandOff();
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(ThreadEnd, AWorkerBlockedInAHandOffIsReleasedWithoutItRunning) {
    EXPECT_EXIT(
        {
            Watchdog();
            std::atomic<bool> ran{false};
            std::atomic<bool> told{false};
            Worker worker([&](Worker& self) {
                try {
                    self.Synchronize([&] { ran = true; });
                } catch (const EProgramEnding&) {
                    told = true;
                }
                // Whatever else it asks for is refused at once.
                self.Synchronize([&] { ran = true; });
            });
            WaitForWaitingHandOff();
            EndThreads(5s);
            Check(worker.Finished(), "the worker still runs");
            Check(told, "Synchronize didn't raise EProgramEnding");
            Check(!ran, "a hand-off ran after the end");
            Check(worker.Terminated(), "the worker wasn't asked to stop");
            Check(ThreadsEnding(), "the end isn't seen");
            Check(!CheckSynchronize(), "a hand-off waited after the end");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ThreadEnd, ExitInsideAHandOffReleasesItsWorker) {
    // As a toolkit that calls exit() while the main thread runs a worker's hand-off.
    EXPECT_EXIT(
        {
            Watchdog();
            static std::atomic<Worker*> worker{nullptr};
            // Registered before the first worker starts, so it runs after exit() stopped them.
            std::atexit([] { Check(worker.load()->Finished(), "the worker waited for a hand-off that never ends"); });
            worker = new Worker([](Worker& self) {
                try {
                    self.Synchronize([] { std::exit(7); });
                } catch (const EProgramEnding&) {
                    return;
                }
                Check(false, "the hand-off returned");
            });
            WaitForWaitingHandOff();
            CheckSynchronize();
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(ThreadEnd, AWorkerStartedAfterTheEndDoesNotRun) {
    EXPECT_EXIT(
        {
            Watchdog();
            EndThreads(1s);
            std::atomic<bool> ran{false};
            Worker worker([&](Worker&) { ran = true; });
            worker.WaitFor();
            Check(!ran, "a body ran after the end");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
