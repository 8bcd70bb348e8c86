#pragma once

#include "WindowsApi.h"

#include <stdexcept>
#include <string>

// Opens a COM port as a host program would: 9600 8N1, binary, no flow
// control; reads return at once with what is there.
inline HANDLE OpenRawCom(const std::string& port) {
    const std::string path = "\\\\.\\" + port;
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ToTHandle(h) == INVALID_HANDLE_VALUE) throw std::runtime_error("can't open " + port);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ::GetCommState(h, &dcb);
    dcb.BaudRate = CBR_9600;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = FALSE;
    dcb.fOutX = dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    ::SetCommState(h, &dcb);
    // Reads return at once with what is there; writes block until done.
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};
    ::SetCommTimeouts(h, &timeouts);
    return h;
}
