#include "OpenFileLimit.h"

// Windows limits handles by memory alone.
void RaiseOpenFileLimit() {}
