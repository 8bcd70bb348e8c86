/*
 * Opens links on a test's own event loop and keeps what they report, deliveries and connection
 * changes, in order of arrival. A test has to run the loop before it looks at the lists. The
 * links' callbacks write into the fixture, so a link mustn't outlive it.
 */
#pragma once

#include "LoopLink.h"

#include "RecordingPort.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A loop link run on this thread's loop, over the system's ports counted.
class LoopLinkTest : public ::testing::Test {
protected:
    std::unique_ptr<Link> Open(SerialPort& port, const std::string& name, bool whole) {
        return LoopLinks(loop)(port, name, whole, LineSettings{},
                               {[this](const std::string& delivery) { deliveries.push_back(delivery); },
                                [this](bool connected) { connections.push_back(connected); }});
    }
    std::unique_ptr<Link> Open(const std::string& name, bool whole) { return Open(system, name, whole); }
    std::string Delivered() const {
        std::string all;
        for (const std::string& delivery : deliveries) all += delivery;
        return all;
    }

    boost::asio::io_context loop;
    RecordingPort system;
    std::vector<std::string> deliveries;
    std::vector<bool> connections;
};
