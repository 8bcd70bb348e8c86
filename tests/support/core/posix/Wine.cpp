/*
 * A native POSIX build never runs on Wine, so the answer is fixed.
 */
#include "Wine.h"

bool UnderWine() { return false; }
