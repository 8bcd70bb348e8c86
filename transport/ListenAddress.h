#pragma once

#include <boost/asio/ip/address.hpp>

#include <string>
#include <string_view>

// Addresses as a user or a peer writes them, read the same way on every
// platform. The systems' own parsers differ: some take "127.1", "2130706433",
// "0x7f.1", or "0127.0.0.1" as octal; none of that is taken here.

// An IP literal in its usual form: four decimal parts of 0 to 255 without
// leading zeros, or, with `v6`, IPv6 text (hex groups, one "::", a dotted
// quad at the end, no zone).
bool ParseAddressLiteral(std::string_view text, bool v6, boost::asio::ip::address& address);

// An address to listen on: an IP literal (IPv6 with or without brackets) or
// "localhost", which is 127.0.0.1. An IPv4 address written as IPv6
// ("::ffff:127.0.0.1") is that IPv4 address. False for anything else: names
// are not looked up.
bool ParseListenAddress(const std::string& text, boost::asio::ip::address& address);

// An address and port as every message and ready line writes them:
// "127.0.0.1:5000", "[::1]:5000".
std::string EndpointText(const boost::asio::ip::address& address, unsigned short port);

// Whether `address`, as ParseListenAddress takes it, can only be reached
// from this machine.
bool IsLoopback(const std::string& address);
