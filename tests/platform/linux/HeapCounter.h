#pragma once

#include <cstddef>

// Bytes the program holds on the heap through operator new right now. Counted
// by the test binary's own operator new and delete (HeapCounter.cpp), so the
// figure is the program's and not the allocator's or a sanitizer's.
std::ptrdiff_t LiveHeapBytes();
