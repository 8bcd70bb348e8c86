#pragma once

#include "AsioContext.h"

#include <boost/asio/ip/tcp.hpp>

// Lets a new listener bind an address whose last connections are still
// winding down, without letting two listeners share it.
void AllowQuickRebind(boost::asio::ip::tcp::acceptor& acceptor);
