#pragma once

#include "AsioContext.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// The lines of standard input, read on a thread of their own and handed to
// the loop one at a time. The end of input ends the reading, nothing else.
class ConsoleInput {
public:
    // Longer lines are cut here: the handler gets this many bytes and one
    // more, so it can tell, and the rest of that line is dropped.
    static constexpr std::size_t MaxLine = 4096;

    using LineHandler = std::function<void(const std::string& line)>;

    // `onLine` runs on the loop's thread, without the line's LF (or CR LF).
    ConsoleInput(boost::asio::io_context& loop, LineHandler onLine);
    // No line is handed over after this.
    ~ConsoleInput();
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    struct Shared;

private:
    std::shared_ptr<Shared> FShared;
};
