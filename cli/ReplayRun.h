#pragma once

#include "Options.h"
#include "ScaleControl.h"
#include "ScaleRuntime.h"
#include "TrafficLog.h"

// The runtime, stopped, answers like the scale in options.replay from now
// on; each unmatched request is a line of the log.
void UseReplay(const Options& options, ScaleRuntime& runtime, ScaleControl& commands, TrafficLog& log);
