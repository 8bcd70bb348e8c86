// Linux: the loop waits on the port's descriptors with Asio's stream
// descriptors, and the port reads them when they are ready.
#include "LoopPort.h"

#include <boost/asio/posix/stream_descriptor.hpp>

#include <memory>
#include <vector>

namespace asio = boost::asio;

namespace {

class DescriptorLoopPort final : public LoopPort {
public:
    using LoopPort::LoopPort;

private:
    // Stops waiting on every descriptor, before one is closed or changed;
    // the waits end as aborted and are ignored.
    void LetGo() override {
        ++FGeneration;
        for (auto& wait : FWaits) {
            boost::system::error_code ignored;
            wait->cancel(ignored);
            (void)wait->release();
        }
        FWaits.clear();
        FPending.clear();
        FWatched.clear();
    }

    void Arm() override {
        if (Gone()) return;
        std::vector<THandle> watched;
        if (!FSystem.Watched(FPort, watched)) {
            PollLater();
            return;
        }
        if (watched != FWatched) {
            LetGo();
            for (const THandle descriptor : watched) {
                auto wait = std::make_unique<asio::posix::stream_descriptor>(FLoop);
                boost::system::error_code error;
                wait->assign(static_cast<int>(descriptor), error);
                if (error) {
                    // Not one the loop can wait on: polled instead.
                    LetGo();
                    PollLater();
                    return;
                }
                FWaits.push_back(std::move(wait));
            }
            FWatched = std::move(watched);
            FPending.assign(FWaits.size(), false);
        }
        for (std::size_t i = 0; i < FWaits.size(); ++i) {
            if (FPending[i]) continue;
            FPending[i] = true;
            FWaits[i]->async_wait(asio::posix::descriptor_base::wait_read,
                                  [weak = WeakAs<DescriptorLoopPort>(), generation = FGeneration,
                                   i](boost::system::error_code) {
                                      const auto self = weak.lock();
                                      if (!self || self->FClosed || generation != self->FGeneration) return;
                                      self->FPending[i] = false;
                                      self->Turn();
                                  });
        }
    }

    // The descriptors waited on, as the port last named them, and which of
    // them has a wait pending.
    std::vector<std::unique_ptr<asio::posix::stream_descriptor>> FWaits;
    std::vector<bool> FPending;
};

}  // namespace

std::shared_ptr<LoopPort> NewLoopPort(asio::io_context& loop, SerialPort& system, const std::string& name, bool whole,
                                      const LineSettings& line, Link::Handlers handlers) {
    return std::make_shared<DescriptorLoopPort>(loop, system, name, whole, line, std::move(handlers));
}
