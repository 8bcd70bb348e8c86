#include "Thread.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace {

struct HandOff {
    const std::function<void()>* method;
    std::exception_ptr error;
    bool done = false;      // the worker may leave, and free it, from here on
    bool released = false;  // left without running: the program is ending
};

// One queue for the whole process, as the main thread drains it for every
// worker. The condition variable wakes the workers waiting for their
// hand-off, a main thread waiting in WaitFor and one waiting in EndThreads.
struct HandOffQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<HandOff*> pending;
    // Taken by the main thread and not yet done; several when a hand-off
    // runs a loop that serves hand-offs again.
    std::vector<HandOff*> running;
    // Every body that is running, with its thread.
    std::vector<std::pair<TThread*, std::thread::id>> working;
    bool ending = false;
};

// Never destroyed: exit() destroys statics while a worker may still be
// waiting on them, and a destroyed condition variable never lets it go.
HandOffQueue& Queue() {
    static auto* queue = new HandOffQueue;
    return *queue;
}

void Release(HandOff* handOff) {
    handOff->released = true;
    handOff->done = true;
}

bool Contains(const std::vector<HandOff*>& handOffs, const HandOff* handOff) {
    return std::find(handOffs.begin(), handOffs.end(), handOff) != handOffs.end();
}

void Forget(std::vector<HandOff*>& handOffs, const HandOff* handOff) {
    handOffs.erase(std::find(handOffs.begin(), handOffs.end(), handOff));
}

std::atomic<TWakeMainThread> wakeMainThread{nullptr};
std::atomic<TWaitMainThread> waitMainThread{nullptr};
// A platform wait isn't woken by the worker's end, only by hand-offs: it
// looks again this often.
constexpr unsigned WaitSlice = 5;  // ms
// How long exit() waits for the workers it stops; they end within one poll.
constexpr std::chrono::seconds ExitLimit{1};

const std::thread::id mainThreadId = std::this_thread::get_id();

void EndThreadsAtExit() { EndThreads(ExitLimit); }

}  // namespace

bool IsMainThread() noexcept { return std::this_thread::get_id() == mainThreadId; }

void SetWakeMainThread(TWakeMainThread hook) noexcept { wakeMainThread.store(hook); }

void SetWaitMainThread(TWaitMainThread hook) noexcept { waitMainThread.store(hook); }

bool CheckSynchronize() {
    HandOffQueue& queue = Queue();
    std::deque<HandOff*> batch;
    {
        std::lock_guard lock(queue.mutex);
        batch.swap(queue.pending);
        queue.running.insert(queue.running.end(), batch.begin(), batch.end());
    }
    for (HandOff* handOff : batch) {
        {
            std::lock_guard lock(queue.mutex);
            // Released by an end on this thread: its worker may be gone.
            if (!Contains(queue.running, handOff)) continue;
            if (queue.ending) {
                Release(handOff);
                Forget(queue.running, handOff);
                queue.changed.notify_all();
                continue;
            }
        }
        std::exception_ptr error;
        try {
            (*handOff->method)();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(queue.mutex);
            if (!Contains(queue.running, handOff)) continue;
            handOff->error = error;
            handOff->done = true;
            Forget(queue.running, handOff);
        }
        // Woken after the unlock, the worker doesn't sleep again on the mutex.
        queue.changed.notify_all();
    }
    return !batch.empty();
}

void EndThreads(std::chrono::milliseconds limit) noexcept {
    HandOffQueue& queue = Queue();
    std::unique_lock lock(queue.mutex);
    queue.ending = true;
    for (HandOff* handOff : queue.pending) Release(handOff);
    queue.pending.clear();
    // Only this thread could finish what it was running, and it won't now.
    if (IsMainThread()) {
        for (HandOff* handOff : queue.running) Release(handOff);
        queue.running.clear();
    }
    for (const auto& [thread, id] : queue.working) thread->Terminate();
    queue.changed.notify_all();
    // A worker that calls exit() can't wait for itself.
    const auto noOtherWorker = [&queue] {
        const std::thread::id self = std::this_thread::get_id();
        return std::none_of(queue.working.begin(), queue.working.end(),
                            [self](const auto& w) { return w.second != self; });
    };
    queue.changed.wait_for(lock, limit, noOtherWorker);
}

bool ThreadsEnding() noexcept {
    HandOffQueue& queue = Queue();
    std::lock_guard lock(queue.mutex);
    return queue.ending;
}

TThread::~TThread() {
    if (FThread.joinable()) {
        // Derived destructors stop their worker first; this is only a net.
        Terminate();
        WaitFor();
    }
}

void TThread::Start() {
    // Registered once a worker's port and the rest it uses exist, so that it
    // runs before their destructors.
    static const bool stopsAtExit = std::atexit(EndThreadsAtExit) == 0;
    (void)stopsAtExit;
    try {
        FThread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        throw EThread("Thread creation error: " + e.code().message());
    }
}

void TThread::Run() noexcept {
    HandOffQueue& queue = Queue();
    bool ending;
    {
        std::lock_guard lock(queue.mutex);
        ending = queue.ending;
        if (!ending) queue.working.emplace_back(this, std::this_thread::get_id());
    }
    if (ending) Terminate();
    try {
        if (!Terminated()) Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    {
        std::lock_guard lock(queue.mutex);
        auto& working = queue.working;
        working.erase(std::remove_if(working.begin(), working.end(), [this](const auto& w) { return w.first == this; }),
                      working.end());
        FFinished.store(true);
    }
    queue.changed.notify_all();
}

void TThread::WaitFor() {
    if (!FThread.joinable()) return;
    HandOffQueue& queue = Queue();
    while (!Finished()) {
        CheckSynchronize();
        // Once the program is ending the platform's windows may be half gone.
        if (TWaitMainThread wait = waitMainThread.load(); wait && !ThreadsEnding()) {
            bool idle;
            {
                std::lock_guard lock(queue.mutex);
                idle = !Finished() && queue.pending.empty();
            }
            if (idle) wait(WaitSlice);
            continue;
        }
        std::unique_lock lock(queue.mutex);
        queue.changed.wait(lock, [this, &queue] { return Finished() || !queue.pending.empty(); });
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
    HandOffQueue& queue = Queue();
    HandOff handOff{&method, nullptr};
    {
        std::lock_guard lock(queue.mutex);
        if (queue.ending) throw EProgramEnding("The program is ending");
        queue.pending.push_back(&handOff);
    }
    queue.changed.notify_all();
    if (TWakeMainThread wake = wakeMainThread.load()) wake();
    {
        std::unique_lock lock(queue.mutex);
        queue.changed.wait(lock, [&handOff] { return handOff.done; });
    }
    if (handOff.released) throw EProgramEnding("The program is ending");
    if (handOff.error) std::rethrow_exception(handOff.error);
}
