#pragma once

#include "Outcome.h"
#include "ScaleRuntime.h"

#include <memory>

class TcpPort;
class VirtualPair;

// The line between the scale and its host, as a test pulls it out and
// plugs it back. While it is out the runtime doesn't answer (the caller
// sees to that); what else happens depends on what the line is.
class Cable {
public:
    virtual ~Cable() = default;
    virtual Outcome Pull() = 0;
    virtual Outcome PlugBack() = 0;
    // A stop while pulled: the scale stays stopped when plugged back.
    virtual void StayStopped() {}
};

// A virtual pair: the host's end hangs up and its path goes, the same path
// comes back.
std::unique_ptr<Cable> VirtualCable(VirtualPair& pair, ScaleRuntime& runtime);
// TCP: the host is disconnected and every host refused until plugged.
std::unique_ptr<Cable> TcpCable(TcpPort& port);
// A real port: the far end is another machine's, so only our side goes
// quiet; nothing is answered or read.
std::unique_ptr<Cable> SerialCable();
