#include "QuickRebind.h"

void AllowQuickRebind(boost::asio::ip::tcp::acceptor& acceptor) {
    // On POSIX this only passes over connections in TIME_WAIT.
    acceptor.set_option(boost::asio::socket_base::reuse_address(true));
}
