/*
 * Counts this process's descriptors by listing its /proc entries.
 */
#include "OpenFiles.h"

#include <filesystem>

int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}
