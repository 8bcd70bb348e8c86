#include "Thread.h"

#include "Exception.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace {

struct HandOff {
    const std::function<void()>* method;
    std::exception_ptr error;
    bool done = false;
};

// One queue for the whole process, as the main thread drains it for every
// worker. The condition variable wakes both the workers waiting for their
// hand-off and a main thread waiting in WaitFor.
std::mutex queueMutex;
std::condition_variable queueChanged;
std::deque<HandOff*> pending;
std::atomic<TWakeMainThread> wakeMainThread{nullptr};
std::atomic<TWaitMainThread> waitMainThread{nullptr};
// A platform wait isn't woken by the worker's end, only by hand-offs: it
// looks again this often.
constexpr unsigned WaitSlice = 5;  // ms

const std::thread::id mainThreadId = std::this_thread::get_id();

}  // namespace

bool IsMainThread() noexcept { return std::this_thread::get_id() == mainThreadId; }

void SetWakeMainThread(TWakeMainThread hook) noexcept { wakeMainThread.store(hook); }

void SetWaitMainThread(TWaitMainThread hook) noexcept { waitMainThread.store(hook); }

bool CheckSynchronize() {
    std::deque<HandOff*> batch;
    {
        std::lock_guard lock(queueMutex);
        batch.swap(pending);
    }
    for (HandOff* handOff : batch) {
        try {
            (*handOff->method)();
        } catch (...) {
            handOff->error = std::current_exception();
        }
        {
            std::lock_guard lock(queueMutex);
            handOff->done = true;  // the worker may free it from here on
        }
        queueChanged.notify_all();
    }
    return !batch.empty();
}

TThread::~TThread() {
    if (FThread.joinable()) {
        // Derived destructors stop their worker first; this is only a net.
        Terminate();
        WaitFor();
    }
}

void TThread::Start() {
    try {
        FThread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        throw EThread("Thread creation error: " + e.code().message());
    }
}

void TThread::Run() noexcept {
    try {
        if (!Terminated()) Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    {
        std::lock_guard lock(queueMutex);
        FFinished.store(true);
    }
    queueChanged.notify_all();
}

void TThread::WaitFor() {
    if (!FThread.joinable()) return;
    while (!Finished()) {
        CheckSynchronize();
        if (TWaitMainThread wait = waitMainThread.load()) {
            bool idle;
            {
                std::lock_guard lock(queueMutex);
                idle = !Finished() && pending.empty();
            }
            if (idle) wait(WaitSlice);
            continue;
        }
        std::unique_lock lock(queueMutex);
        queueChanged.wait(lock, [this] { return Finished() || !pending.empty(); });
    }
    FThread.join();
}

std::exception_ptr TThread::FatalException() const noexcept {
    return Finished() ? FFatalException : nullptr;
}

void TThread::Synchronize(const std::function<void()>& method) {
    if (IsMainThread()) {
        method();
        return;
    }
    HandOff handOff{&method, nullptr};
    {
        std::lock_guard lock(queueMutex);
        pending.push_back(&handOff);
    }
    queueChanged.notify_all();
    if (TWakeMainThread wake = wakeMainThread.load()) wake();
    {
        std::unique_lock lock(queueMutex);
        queueChanged.wait(lock, [&handOff] { return handOff.done; });
    }
    if (handOff.error) std::rethrow_exception(handOff.error);
}
