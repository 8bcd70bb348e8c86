#pragma once

#include <cstdio>
#include <cstdlib>

// A fuzz target's invariant: when it doesn't hold, says which and aborts, so
// libFuzzer keeps the input that broke it.
inline void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}
