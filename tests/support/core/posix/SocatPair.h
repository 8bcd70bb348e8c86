#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>

// A null-modem pair as users make one: socat relaying two pseudo-terminals,
// reached through links of fixed names in /dev/shm, so that socat can be
// killed and started again under the same names.
class SocatPair {
public:
    SocatPair();
    ~SocatPair();
    SocatPair(const SocatPair&) = delete;
    SocatPair& operator=(const SocatPair&) = delete;

    // Starts socat (again) and returns once both links lead to its ends.
    void Start();
    // Ends socat as `kill` does: its pseudo-terminals hang up.
    void Kill();

    // The link's end as a port name ("shm/…") and the host's end as a path.
    std::string LinkPort() const { return "shm/" + FName + "-link"; }
    std::string HostPath() const { return "/dev/shm/" + FName + "-host"; }

private:
    std::string FName;
    std::unique_ptr<ChildProcess> FSocat;
};
