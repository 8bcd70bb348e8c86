#include "ConsoleInput.h"

#include "InputChunks.h"

#include <boost/asio/post.hpp>
#include <mutex>
#include <thread>

struct ConsoleInput::Shared {
    std::mutex mutex;
    boost::asio::io_context* loop;  // none once the owner is gone
    LineHandler onLine;
    std::unique_ptr<InputChunks> input;
};

namespace {

void Hand(const std::shared_ptr<ConsoleInput::Shared>& shared, std::string line) {
    std::lock_guard lock(shared->mutex);
    if (!shared->loop) return;
    boost::asio::post(*shared->loop, [shared, line = std::move(line)] {
        // The owner may have gone between the post and now.
        if (shared->loop) shared->onLine(line);
    });
}

void ReadLines(std::shared_ptr<ConsoleInput::Shared> shared) {
    std::string line;
    bool dropping = false;  // inside the rest of a line that was too long
    char buffer[1024];
    while (std::size_t n = shared->input->Next(buffer, sizeof buffer)) {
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
}

}  // namespace

ConsoleInput::ConsoleInput(boost::asio::io_context& loop, LineHandler onLine)
    : FShared(std::make_shared<Shared>()) {
    FShared->loop = &loop;
    FShared->onLine = std::move(onLine);
    FShared->input = StandardInputChunks();
    // Detached: a read that the system can't interrupt must not hold up the
    // program's end. The thread keeps what it uses alive itself.
    std::thread(ReadLines, FShared).detach();
}

ConsoleInput::~ConsoleInput() {
    {
        std::lock_guard lock(FShared->mutex);
        FShared->loop = nullptr;
    }
    FShared->input->Interrupt();
}
