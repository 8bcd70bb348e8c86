// The loop link over a port that is always ready with nothing to read, or
// whose status query keeps failing without the port being lost: it looks
// again like a poll, every 10 ms, and never spins a core.
#include "LoopLinkFixture.h"

#include "LoopRuns.h"
#include "RestlessPort.h"

#include <chrono>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Always ready for the loop too: the read end of a pipe holding a byte nobody reads.
class ReadyPort final : public RestlessPort {
public:
    explicit ReadyPort(bool queryFails) : RestlessPort(WaitEnd::Readable, queryFails) {
        if (::pipe(FPipe) == 0) (void)::write(FPipe[1], "x", 1);
    }
    ~ReadyPort() override {
        ::close(FPipe[0]);
        ::close(FPipe[1]);
    }
    bool Watched(THandle, std::vector<THandle>& descriptors) override {
        descriptors.assign(1, FPipe[0]);
        return true;
    }

private:
    int FPipe[2] = {-1, -1};
};

TEST_F(LoopLinkTest, APortThatKeepsEndingItsWaitsForNothingIsLookedAtLikeAPoll) {
    const struct {
        const char* name;
        bool queryFails;
    } cases[] = {{"ready, nothing to read", false}, {"its status query failing in passing", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadyPort port(c.queryFails);
        const auto link = Open(port, "restless", false);
        RunFor(loop, 50ms);
        const int polls = port.polls.load();
        RunFor(loop, 500ms);
        // About 50 looks of 10 ms; a spin makes tens of thousands.
        EXPECT_LE(port.polls.load() - polls, 100);
        EXPECT_GE(port.polls.load() - polls, 5) << "it stopped looking";
        EXPECT_TRUE(connections.empty());
    }
}

}  // namespace
