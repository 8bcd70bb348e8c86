// The stderr backlog: whoever adds a line never waits for a slow reader;
// what can't be held is counted and said where it went missing.
#include "LineBacklog.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A reader that takes nothing until released, and says when it is waiting.
struct HeldSink {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool waiting = false;
    std::vector<std::string> lines;

    void Take(const std::string& line) {
        std::unique_lock lock(mutex);
        waiting = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        lines.push_back(line);
        changed.notify_all();
    }
    void AwaitLines(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return lines.size() >= count; });
    }
    void AwaitFirstLine() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return waiting; });
    }
    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

std::string Notice(std::uint64_t n) { return "dropped " + std::to_string(n); }

TEST(LineBacklog, DropsWhatItCannotHoldAndSaysHowManyWhereTheyWent) {
    HeldSink sink;
    {
        LineBacklog backlog([&sink](const std::string& line) { sink.Take(line); }, Notice, 3);
        backlog.Add("first");  // taken by the writer, which then waits
        sink.AwaitFirstLine();
        for (const char* line : {"a", "b", "c", "lost 1", "lost 2"}) backlog.Add(line);
        sink.Release();
        // Once there is room again: the notice comes before what follows the gap.
        sink.AwaitLines(4);
        backlog.Add("after");
    }
    EXPECT_EQ(sink.lines,
              (std::vector<std::string>{"first\n", "a\n", "b\n", "c\n", "dropped 2\n", "after\n"}));
}

TEST(LineBacklog, ANoticeStillComesWhenNothingFollowsTheGap) {
    HeldSink sink;
    {
        LineBacklog backlog([&sink](const std::string& line) { sink.Take(line); }, Notice, 1);
        backlog.Add("first");
        sink.AwaitFirstLine();
        backlog.Add("held");
        backlog.Add("lost");
        sink.Release();
    }
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"first\n", "held\n", "dropped 1\n"}));
}

}  // namespace
