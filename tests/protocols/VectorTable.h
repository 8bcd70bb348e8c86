#pragma once

// A protocol's request/reply vectors as a table, run two ways: straight
// through the protocol over a scale at chosen moments, and through the real
// link on a pseudo-terminal, with a host that writes each request and reads
// the reply and a main thread that writes what the protocol sends unasked.

#include "MainThread.h"
#include "MassText.h"
#include "Protocol.h"
#include "PtyPair.h"
#include "Scale.h"
#include "SettingsIn.h"
#include "uEnlace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

using MakeProtocolFn = std::function<std::unique_ptr<Protocol>()>;

// The scale before the first request, built as an operator would: a zero
// with `zeroAt` on the platter, a tare with `tareAt`, then `load`.
struct ScaleState {
    const char* load = "0";
    MotionMode motion = MotionMode::Off;
    const char* zeroAt = nullptr;
    const char* tareAt = nullptr;
    bool zeroNotCaptured = false;

    void ApplyTo(Scale& scale, Scale::TimePoint now) const;
};

struct Step {
    std::string request;
    std::string reply;
    // The reply comes once the scale's stability time-out has passed.
    bool afterTimeout = false;
};

struct Vector {
    const char* name;
    ScaleSettings settings;
    ScaleState state;
    std::vector<Step> steps;
    MakeProtocolFn make = nullptr;  // the table's protocol when empty
};

// Through the protocol alone, at a fresh moment for each step.
void RunThroughProtocol(const std::vector<Vector>& table, const MakeProtocolFn& make);

// Through a link on a pseudo-terminal, the link cutting input as the
// protocol asks; one pair and one link for the whole table.
class ProtocolLink : public ::testing::Test {
protected:
    void Run(const std::vector<Vector>& table, const MakeProtocolFn& make);

    // Sends `request` and reads `count` bytes while the main thread serves the
    // link and writes what the protocol owes.
    std::string Exchange(const std::string& request, std::size_t count);
    void Start(Protocol::Framing framing, const LineSettings& line);
    // Plays the main thread for `span`, writing what the protocol owes.
    void Serve(std::chrono::milliseconds span);

    void WriteOwed();

    PtyPair pty;
    Scale scale;
    std::unique_ptr<Protocol> protocol;
    std::unique_ptr<TThreadEnlace> enlace;
    Protocol::Framing framing = Protocol::Framing::WholeReads;
    std::size_t deliveries = 0;
    std::size_t deliveredBytes = 0;
};

// Printable form of a byte string for failure messages: "\x02,0 001234\r+".
std::string Escaped(const std::string& bytes);
