// --control: the HTTP interface behind the program's control seam.
#include "ControlInterface.h"
#include "ControlServer.h"

namespace {

// Ties the server to the handle the caller holds: it is built with this object and goes with it.
// The controls, scales and pages are passed on without being owned, so the caller keeps them alive
// meanwhile.
class HttpControl final : public ControlInterface {
public:
    HttpControl(boost::asio::io_context& loop, const std::string& address, unsigned short port, Control& control,
                ControlPages* pages)
        : FServer(loop, address, port, control, {}, pages) {}
    HttpControl(boost::asio::io_context& loop, const std::string& address, unsigned short port, Control* control,
                ControlScales& scales, ControlPages* pages)
        : FServer(loop, address, port, control, scales, {}, pages) {}
    std::string Address() const override { return FServer.Address(); }

private:
    ControlServer FServer;
};

}  // namespace

std::unique_ptr<ControlInterface> StartControlInterface(boost::asio::io_context& loop, const std::string& address,
                                                        unsigned short port, Control& control, ControlPages* pages) {
    // An exception from the server's constructor passes straight through, so no half-started
    // handle is returned.
    return std::make_unique<HttpControl>(loop, address, port, control, pages);
}

// `control` is a pointer because a run of several scales may have none that answers paths without
// a scale's name.
std::unique_ptr<ControlInterface> StartControlInterface(boost::asio::io_context& loop, const std::string& address,
                                                        unsigned short port, Control* control, ControlScales& scales,
                                                        ControlPages* pages) {
    return std::make_unique<HttpControl>(loop, address, port, control, scales, pages);
}
