#include "FineTimers.h"

#include "WindowsApi.h"

#include <timeapi.h>

// Since Windows 10 2004 this raises the resolution for this process alone.
FineTimers::FineTimers() { ::timeBeginPeriod(1); }
FineTimers::~FineTimers() { ::timeEndPeriod(1); }
