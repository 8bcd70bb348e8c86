#pragma once

#include "LineSettings.h"
#include "Link.h"
#include "SerialPort.h"

#include <functional>
#include <memory>
#include <string>

// The real scale's end of a tap: every read handed over as it came, every
// write sent at once, a lost port opened again by name until it is back.
// Handlers run on the main thread, like the runtime's.
class ScaleLine {
public:
    struct Handlers {
        std::function<void(const std::string& bytes)> received;
        std::function<void(bool connected)> connection;  // lost (false), back (true)
    };

    virtual ~ScaleLine() = default;
    // Dropped while the port is lost.
    virtual void Write(const std::string& bytes) = 0;
};

// Opens `name` on `line` through `links`; raises ELinkOpen when it won't open.
std::unique_ptr<ScaleLine> OpenScaleLine(const LinkFactory& links, const std::string& name, SerialPort& system,
                                         const LineSettings& line, ScaleLine::Handlers handlers);
