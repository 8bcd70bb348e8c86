// Builds without the HTTP server: --control is refused at start.
#include "ControlInterface.h"

#include <system_error>

std::unique_ptr<ControlInterface> StartControlInterface(boost::asio::io_context&, const std::string&, unsigned short,
                                                    Control&) {
    throw std::system_error(std::make_error_code(std::errc::function_not_supported),
                            "this build has no HTTP control interface");
}
