#include "ConsoleInput.h"

#include "InputChunks.h"

#include <boost/asio/post.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

struct ConsoleInput::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    boost::asio::io_context* loop;  // none once the owner is gone
    Handlers handlers;
    std::size_t handed = 0;         // lines posted and not handled yet
    bool waitingForAnswers = false; // inside handlers.answersOut
    std::unique_ptr<InputChunks> input;
};

namespace {

using namespace std::chrono_literals;

void Hand(const std::shared_ptr<ConsoleInput::Shared>& shared, std::string line) {
    std::lock_guard lock(shared->mutex);
    if (!shared->loop) return;
    ++shared->handed;
    boost::asio::post(*shared->loop, [shared, line = std::move(line)] {
        // The owner may have gone between the post and now.
        if (shared->loop) shared->handlers.onLine(line);
        std::lock_guard handled(shared->mutex);
        --shared->handed;
        shared->changed.notify_all();
    });
}

// Until the lines handed over are handled and answered; false once the
// owner is gone.
bool AwaitAnswers(const std::shared_ptr<ConsoleInput::Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->changed.wait(lock, [&] { return !shared->loop || shared->handed == 0; });
        if (!shared->loop) return false;
        if (!shared->handlers.answersOut) return true;
        // In short waits, so that the owner's end never waits long for this one.
        shared->waitingForAnswers = true;
        lock.unlock();
        const bool out = shared->handlers.answersOut(50ms);
        lock.lock();
        shared->waitingForAnswers = false;
        shared->changed.notify_all();
        if (out) return shared->loop != nullptr;
    }
}

void ReadLines(std::shared_ptr<ConsoleInput::Shared> shared) {
    std::string line;
    bool dropping = false;  // inside the rest of a line that was too long
    char buffer[1024];
    while (AwaitAnswers(shared)) {
        const std::size_t n = shared->input->Next(buffer, sizeof buffer);
        if (n == 0) break;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                if (!dropping) {
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    Hand(shared, std::move(line));
                }
                line.clear();
                dropping = false;
            } else if (!dropping) {
                line.push_back(c);
                if (line.size() > ConsoleInput::MaxLine) {
                    Hand(shared, std::move(line));
                    line.clear();
                    dropping = true;
                }
            }
        }
    }
    // A last line without its end still counts.
    if (!line.empty() && !dropping) Hand(shared, std::move(line));
    std::lock_guard lock(shared->mutex);
    if (shared->loop && shared->handlers.onEnd)
        boost::asio::post(*shared->loop, [shared] {
            if (shared->loop) shared->handlers.onEnd();
        });
}

}  // namespace

ConsoleInput::ConsoleInput(boost::asio::io_context& loop, LineHandler onLine)
    : ConsoleInput(loop, Handlers{std::move(onLine), {}, {}}) {}

ConsoleInput::ConsoleInput(boost::asio::io_context& loop, Handlers handlers) : FShared(std::make_shared<Shared>()) {
    FShared->loop = &loop;
    FShared->handlers = std::move(handlers);
    FShared->input = StandardInputChunks();
    // Detached: a read that the system can't interrupt must not hold up the
    // program's end. The thread keeps what it uses alive itself.
    std::thread(ReadLines, FShared).detach();
}

ConsoleInput::~ConsoleInput() {
    {
        std::unique_lock lock(FShared->mutex);
        FShared->loop = nullptr;
        FShared->changed.notify_all();
        // What answersOut waits on may go with the owner.
        FShared->changed.wait(lock, [this] { return !FShared->waitingForAnswers; });
    }
    FShared->input->Interrupt();
}
