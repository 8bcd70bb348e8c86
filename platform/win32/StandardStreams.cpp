#include "StandardStreams.h"

void OpenClosedStandardStreams() {
    // A handle that was never given is null, and no later open takes its
    // place: reads of it end at once and writes go nowhere.
}
