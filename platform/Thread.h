#pragma once

#include "Exception.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>

// A worker thread in the manner of the desktop toolkits: a stop flag that the
// body polls, a blocking hand-off of work to the main thread, and a wait for
// the end that keeps serving those hand-offs.
class TThread {
public:
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    virtual ~TThread();

    void Terminate() noexcept {
        FTerminated.store(true);
        TerminatedSet();
    }
    bool Terminated() const noexcept { return FTerminated.load(); }
    // True once the body has returned or raised.
    bool Finished() const noexcept { return FFinished.load(); }
    // Main thread: blocks until the body has ended, running the hand-offs
    // that workers request meanwhile and nothing else.
    void WaitFor();
    // The error that ended the body, if any. Kept, never shown.
    std::exception_ptr FatalException() const noexcept;

protected:
    TThread() = default;

    // Creates the worker, which starts running Execute at once. The most
    // derived constructor calls it as its last step, so the worker only ever
    // sees a complete object. Raises EThread when the system refuses.
    void Start();
    virtual void Execute() = 0;
    // Runs on whichever thread asks for the stop, right after the flag is
    // set: a body that blocks on something other than the flag wakes itself
    // here. Never blocks.
    virtual void TerminatedSet() noexcept {}
    // Worker: runs `method` on the main thread and blocks until it returns.
    // An error raised by `method` is raised again here; once the program is
    // ending, EProgramEnding is raised instead and `method` never runs.
    void Synchronize(const std::function<void()>& method);

private:
    void Run() noexcept;

    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::exception_ptr FFatalException;
};

// Raised by Synchronize in a worker once the program is ending: the main
// thread runs no more hand-offs, so the worker can only stop.
class EProgramEnding : public EThread {
public:
    using EThread::EThread;
};

// Main thread: runs every hand-off that is waiting. True when it ran any.
bool CheckSynchronize();

// The program is ending by a way out that doesn't come back to the loop
// (exit() from anywhere, a lost display). From here on no hand-off runs:
// those waiting are released, and so is every one to come; on the main
// thread also those it is running, which must then not go on (the program
// ends from inside them). Every worker is asked to stop, and
// this waits up to `limit` for their bodies to end. Also runs by itself at
// exit(), so that no worker outlives what it uses.
void EndThreads(std::chrono::milliseconds limit) noexcept;
// True once EndThreads has been called.
bool ThreadsEnding() noexcept;

// Called on the worker each time a hand-off starts waiting, so that an event
// loop can schedule CheckSynchronize on the main thread. Set it before any
// worker starts; null means the main thread polls by itself.
using TWakeMainThread = void (*)();
void SetWakeMainThread(TWakeMainThread hook) noexcept;

// How the main thread waits inside WaitFor, up to `milliseconds` or until
// woken for a hand-off, serving meanwhile what the platform's windows must
// (messages other threads send them) but no user input. Null means a plain
// wait on the hand-off queue.
using TWaitMainThread = void (*)(unsigned milliseconds);
void SetWaitMainThread(TWaitMainThread hook) noexcept;

// True on the thread that started the program.
bool IsMainThread() noexcept;
