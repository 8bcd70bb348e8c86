// The poll's pause on Win32: 10 ms at the millisecond, also where the
// high-resolution timer is refused or fails.
#include "Win32Pause.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

// Each of `count` pauses of 10 ms, as measured, shortest first.
template <class Pause>
std::vector<double> Measure(Pause&& pause, int count = 15) {
    std::vector<double> spans;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pause(10);
        spans.push_back(Milliseconds(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

HANDLE Refused() { return nullptr; }
// A handle that is no timer: arming it fails.
HANDLE NotATimer() { return ::CreateEventA(nullptr, FALSE, FALSE, nullptr); }

TEST(PausaWin32, TenMillisecondsNeverShorterWhateverTheTimer) {
    const struct {
        const char* name;
        Win32Pause::TimerMaker make;
        bool highResolution;
    } cases[] = {
        {"high-resolution timer", Win32Pause::HighResolutionTimer, true},
        {"timer refused", Refused, false},
        {"timer that fails to arm", NotATimer, true},
    };
    for (const auto& c : cases) {
        Win32Pause pause(c.make);
        EXPECT_EQ(pause.HighResolution(), c.highResolution) << c.name;
        const std::vector<double> spans = Measure(pause);
        // The clocks' granularity aside, a pause is never short: the poll
        // would spin.
        EXPECT_GE(spans.front(), 9.9) << c.name;
        EXPECT_LE(spans[spans.size() / 2], 12.0) << c.name << ": median";
    }
}

TEST(PausaWin32, TheSerialPortPausesTenMilliseconds) {
    const std::vector<double> spans = Measure([](unsigned ms) { SystemSerialPort().Pause(ms); });
    EXPECT_GE(spans.front(), 9.9);
    EXPECT_LE(spans[spans.size() / 2], 12.0);
}

}  // namespace
