#pragma once

#include <memory>
#include <string>

// A display of the test's own in front of a real X server, whose clients
// it passes through, but which turns clients away as an X server does in
// its reset: Xvfb and Xorg reset when their last client leaves, and a
// client that connects meanwhile fails. A connection that leaves without a
// word (one that only looks whether a server listens) is no client: the
// server resets only when the last client that spoke has left.
class ResettingDisplay {
public:
    enum class Turns {
        AwayTheFirstAfterTheLastLeft,  // as a server that resets
        AwayAllButTheFirst,            // as a server that goes away after one client
        AwayTheSecond,                 // as a server whose reset catches a start's second connection
    };

    // `server`: the real one, ":N".
    ResettingDisplay(const std::string& server, Turns turns);
    ~ResettingDisplay();
    ResettingDisplay(const ResettingDisplay&) = delete;
    ResettingDisplay& operator=(const ResettingDisplay&) = delete;

    // ":M"; empty when it couldn't be made.
    const std::string& Name() const;

    struct Impl;

private:
    std::unique_ptr<Impl> FImpl;
};
