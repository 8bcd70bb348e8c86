#include "FineTimers.h"

// Timers here already wake at the moment asked for.
FineTimers::FineTimers() = default;
FineTimers::~FineTimers() = default;
