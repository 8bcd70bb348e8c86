#pragma once

#include <chrono>
#include <string>

// A pseudo-terminal pair: the test holds the master as the host; the link
// opens the slave by its port name ("pts/N").
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& PortName() const { return FPortName; }  // "pts/N"
    std::string DevicePath() const { return "/dev/" + FPortName; }
    int Host() const { return FMaster; }

    void Send(const std::string& bytes) const;
    // Everything the link writes within `quiet` of the last byte, waiting at most `limit`.
    std::string Receive(std::chrono::milliseconds quiet = std::chrono::milliseconds(100),
                        std::chrono::milliseconds limit = std::chrono::seconds(3)) const;
    // Exactly `count` bytes, or fewer when `limit` passes first.
    std::string ReceiveExactly(std::size_t count,
                               std::chrono::milliseconds limit = std::chrono::seconds(3)) const;
    // The far end goes away, as when a host program ends.
    void CloseHost();

private:
    int FMaster = -1;
    std::string FPortName;
};
