/*
 * Wraps a LoopPort as a Link whose lifetime is the time the port is in use: construction opens it,
 * destruction closes it.
 */
#include "LoopLink.h"

#include "LoopPort.h"

namespace {

class LoopLink final : public Link {
public:
    // When Open throws, no link exists and its destructor doesn't run; the shared pointer alone
    // releases the port.
    explicit LoopLink(std::shared_ptr<LoopPort> port) : FPort(std::move(port)) { FPort->Open(); }
    // Pending loop handlers may still share the port, so releasing the pointer isn't enough: Close
    // marks it closed for them.
    ~LoopLink() override { FPort->Close(); }
    LoopLink(const LoopLink&) = delete;
    LoopLink& operator=(const LoopLink&) = delete;

    void Write(const std::string& bytes) override { FPort->Write(bytes); }

private:
    std::shared_ptr<LoopPort> FPort;
};

}  // namespace

LinkFactory LoopLinks(boost::asio::io_context& loop) {
    // The loop is captured by reference and must outlive the factory and its links.
    return [&loop](SerialPort& system, const std::string& name, bool whole, const LineSettings& line,
                   Link::Handlers handlers) -> std::unique_ptr<Link> {
        return std::make_unique<LoopLink>(NewLoopPort(loop, system, name, whole, line, std::move(handlers)));
    };
}
