#pragma once

#include <string>

// Why a port didn't open or configure: a kind that a program can act on,
// and the system's own words. Each platform maps its error codes once.
struct PortError {
    enum class Kind {
        Missing,       // no such port
        Busy,          // another program holds it
        NoPermission,  // this user may not open it
        NotSerial,     // it opens, but is no serial line (a file, /dev/null)
        Other,
    };
    Kind kind = Kind::Other;
    std::string text;
};

// The error that SerialPort::Open or Configure reported (errno,
// GetLastError), as EThreadEnlace::SystemError() carries it.
PortError DescribePortError(int error);
