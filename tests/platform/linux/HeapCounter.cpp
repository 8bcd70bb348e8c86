// Replaces the global allocation functions of the binary it is linked into.
#include "HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Initialised at compile time, so it is ready for allocations made while other globals are being
// built.
std::atomic<std::ptrdiff_t> live{0};

void* Allocate(std::size_t size) noexcept {
    // operator new must return a real pointer even for size 0, where malloc may return null.
    void* p = std::malloc(size ? size : 1);
    // Counts the usable size, not the requested one, because Release gets only the pointer and has
    // to subtract the same amount. Relaxed order is enough for a plain sum.
    if (p) live.fetch_add(static_cast<std::ptrdiff_t>(::malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void Release(void* p) noexcept {
    if (!p) return;
    // Must come before free, after which the block's size can't be asked.
    live.fetch_sub(static_cast<std::ptrdiff_t>(::malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

void* AllocateOrThrow(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}

}  // namespace

std::ptrdiff_t LiveHeapBytes() { return live.load(); }

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
// The size passed in is ignored, so that both forms subtract what was added.
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
