#pragma once

// While one lives, this process's timers fire within a millisecond of
// their moment rather than at the system's next tick (15.6 ms by default on
// Windows), so paced bytes leave one by one and short delays keep their
// spread. It costs the system some sleep: hold one only while it matters.
class FineTimers {
public:
    FineTimers();
    ~FineTimers();
    FineTimers(const FineTimers&) = delete;
    FineTimers& operator=(const FineTimers&) = delete;
};
