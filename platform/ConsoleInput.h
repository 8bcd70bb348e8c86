#pragma once

#include "AsioContext.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// The lines of standard input, read on a thread of their own and handed to
// the loop. The next bytes are read only once every line handed over has
// been handled and its answer is out, so that a caller who writes faster
// than it reads is slowed down rather than piled up in memory. The end of
// input ends the reading, nothing else unless asked.
class ConsoleInput {
public:
    // Longer lines are cut here: the handler gets this many bytes and one
    // more, so it can tell, and the rest of that line is dropped.
    static constexpr std::size_t MaxLine = 4096;

    using LineHandler = std::function<void(const std::string& line)>;

    struct Handlers {
        // On the loop's thread, without the line's LF (or CR LF).
        LineHandler onLine;
        // On the reading thread: waits at most the time given for the
        // answers so far to be out; true when they are. None: never waits.
        std::function<bool(std::chrono::milliseconds)> answersOut;
        // On the loop's thread, after the last line, when the input ends
        // (not when it is interrupted).
        std::function<void()> onEnd;
    };

    ConsoleInput(boost::asio::io_context& loop, LineHandler onLine);
    ConsoleInput(boost::asio::io_context& loop, Handlers handlers);
    // No line is handed over and no answer waited for after this.
    ~ConsoleInput();
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    struct Shared;

private:
    std::shared_ptr<Shared> FShared;
};
