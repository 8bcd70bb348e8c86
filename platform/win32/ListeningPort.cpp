/*
 * Claims the acceptor's port exclusively, so that no other socket can share it; this has to happen
 * before binding.
 */
#include "ListeningPort.h"

#include <winsock2.h>

boost::system::error_code ReserveListeningPort(boost::asio::ip::tcp::acceptor& acceptor) {
    const BOOL on = TRUE;
    if (setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                   reinterpret_cast<const char*>(&on), sizeof on) != 0)
        return {WSAGetLastError(), boost::system::system_category()};
    return {};
}
