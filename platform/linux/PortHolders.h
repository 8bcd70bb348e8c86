#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The other processes that have the terminal `device` (its stat) open, found
// through /proc/*/fd, as fuser finds them. This process is never one of them.
// A process that also holds the master of that pseudo-terminal is the pair's
// relay (socat keeps both ends open), not a holder. Processes and descriptors
// that can't be read (another user's, when not root) or that vanish while
// being read are skipped.
std::vector<pid_t> PortHolders(const struct stat& device);
