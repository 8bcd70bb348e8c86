#pragma once

#include <boost/asio/ip/tcp.hpp>

// Readies an open acceptor, before it binds, so that a program restarted at
// once can bind the same port again while no other program can take the port
// over as long as it listens. POSIX: SO_REUSEADDR (TIME_WAIT would block the
// bind otherwise). Windows: SO_EXCLUSIVEADDRUSE, since its SO_REUSEADDR lets
// another socket steal a bound port.
boost::system::error_code ReserveListeningPort(boost::asio::ip::tcp::acceptor& acceptor);
