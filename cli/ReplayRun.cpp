/*
 * Switches a runtime over to replaying a recording, by handing it a maker of replay protocols.
 * `options.replay` must hold a value.
 */
#include "ReplayRun.h"

#include "ByteText.h"
#include "ReplayProtocol.h"

#include <memory>

void UseReplay(const Options& options, ScaleRuntime& runtime, ScaleControl& commands, TrafficLog& log) {
    const auto script = std::make_shared<const ReplayScript>(*options.replay, options.replaySettings.rules);
    const LineSettings line = runtime.State().Line();
    // Each protocol made shares the one script. The log is held by reference, so it must outlive
    // the maker and its protocols.
    runtime.UseProtocolMaker([script, settings = options.replaySettings, line, &log] {
        return std::make_unique<ReplayProtocol>(script, settings, line, [&log](const std::string& bytes) {
            log.Event("unmatched request: " + ReadableBytes(bytes.substr(0, 256)) + (bytes.size() > 256 ? "..." : ""));
        });
    });
    commands.UseFixedScale("a replay has no scale to change: it answers as " + options.replayPath + " recorded");
}
