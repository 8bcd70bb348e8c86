#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// A pseudo-terminal pair: the test holds one end as the host; the link opens
// the other by its port name. On Linux that is the slave ("pts/N") of a pty
// whose master the test holds; under Wine the harness maps both ends of a
// socat pair to COM ports and the test opens the host's one.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // The link's end, as the link is given it ("pts/N", "COM20").
    const std::string& PortName() const { return FPortName; }
    // The same end with the system's device prefix in front.
    std::string DevicePath() const;
    // The host's descriptor, for tests that poll it themselves (a Windows
    // handle's value fits too: only its low 32 bits count).
    int Host() const { return static_cast<int>(FHost); }

    void Send(const std::string& bytes) const;
    // Everything the link writes within `quiet` of the last byte, waiting at most `limit`.
    std::string Receive(std::chrono::milliseconds quiet = std::chrono::milliseconds(100),
                        std::chrono::milliseconds limit = std::chrono::seconds(3)) const;
    // Exactly `count` bytes, or fewer when `limit` passes first.
    std::string ReceiveExactly(std::size_t count,
                               std::chrono::milliseconds limit = std::chrono::seconds(3)) const;
    // Sends `bytes` before the link is there and returns once they wait in
    // the link end's input queue (held open, raw, until the pair goes).
    void QueueForLink(const std::string& bytes);
    // The far end goes away, as when a host program ends.
    void CloseHost();

private:
    std::intptr_t FHost = -1;
    std::intptr_t FLinkEnd = -1;
    std::string FPortName;
};
