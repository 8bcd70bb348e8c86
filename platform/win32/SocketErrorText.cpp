#include "SocketErrorText.h"

#include <winsock2.h>
#include <windows.h>

namespace {

struct Known {
    int code;
    const char* text;
};

// The errors a listening or connected socket gives, worded as on Linux.
constexpr Known Texts[] = {
    {WSAEACCES, "Permission denied"},
    {WSAEMFILE, "Too many open files"},
    {WSAEAFNOSUPPORT, "Address family not supported by protocol"},
    {WSAEADDRINUSE, "Address already in use"},
    {WSAEADDRNOTAVAIL, "Cannot assign requested address"},
    {WSAENETDOWN, "Network is down"},
    {WSAENETUNREACH, "Network is unreachable"},
    {WSAECONNABORTED, "Software caused connection abort"},
    {WSAECONNRESET, "Connection reset by peer"},
    {WSAENOBUFS, "No buffer space available"},
    {WSAESHUTDOWN, "Cannot send after transport endpoint shutdown"},
    {WSAETIMEDOUT, "Connection timed out"},
    {WSAECONNREFUSED, "Connection refused"},
};

bool SystemHasText(int code) {
    char text[512];
    return ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                            static_cast<DWORD>(code), 0, text, sizeof text, nullptr) != 0;
}

}  // namespace

std::string SocketErrorText(const boost::system::error_code& error) {
    if (error.category() == boost::system::system_category() && !SystemHasText(error.value()))
        for (const Known& known : Texts)
            if (known.code == error.value()) return std::string(known.text) + " (" + std::to_string(known.code) + ")";
    return error.message();
}
