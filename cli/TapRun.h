#pragma once

#include "FaultControl.h"
#include "Options.h"
#include "RecordingWriter.h"
#include "ScaleControl.h"
#include "ScaleLine.h"
#include "ScaleRuntime.h"
#include "Tap.h"
#include "TrafficLog.h"

#include <chrono>
#include <memory>
#include <string>

// A tap as the program runs it: the real scale's line, the recording, and
// the runtime speaking through the tap. A scale that goes away is the
// host's line unplugged until it is back. Main thread only.
class TapRun {
public:
    // Opens the real scale's port and the recording; the runtime, stopped,
    // speaks through the tap from now on. Null, with `error` saying why,
    // when either won't open.
    static std::unique_ptr<TapRun> Start(const LinkFactory& links, const Options& options, ScaleRuntime& runtime,
                                         ScaleControl& commands, FaultControl& faults, TrafficLog& log,
                                         std::string& error);
    ~TapRun();

private:
    TapRun(const Options& options, ScaleRuntime& runtime, FaultControl& faults, TrafficLog& log);
    void Record(const RecordedChunk& chunk);
    void FromScale(const std::string& bytes);
    void Connection(bool connected);

    ScaleRuntime& FRuntime;
    FaultControl& FFaults;
    TrafficLog& FLog;
    std::string FPort;
    std::unique_ptr<RecordingWriter> FRecording;
    Tap FTap;
    std::unique_ptr<ScaleLine> FScale;
};
