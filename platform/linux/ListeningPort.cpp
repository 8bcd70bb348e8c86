/*
 * Lets the acceptor bind a port whose old connections still linger in TIME_WAIT; must run before
 * the bind.
 */
#include "ListeningPort.h"

boost::system::error_code ReserveListeningPort(boost::asio::ip::tcp::acceptor& acceptor) {
    boost::system::error_code error;
    acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
    return error;
}
