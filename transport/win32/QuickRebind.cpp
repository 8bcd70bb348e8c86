#include "QuickRebind.h"

#include <winsock2.h>

void AllowQuickRebind(boost::asio::ip::tcp::acceptor& acceptor) {
    // Windows' SO_REUSEADDR would let another program bind the same port;
    // connections winding down never block a bind there anyway.
    using ExclusiveAddressUse = boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
    acceptor.set_option(ExclusiveAddressUse(true));
}
