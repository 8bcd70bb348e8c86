#pragma once

#include <boost/system/error_code.hpp>

#include <string>

// What a socket's error says, in the system's words; in ours where the
// system has none (Wine has no text for Winsock's errors).
std::string SocketErrorText(const boost::system::error_code& error);
