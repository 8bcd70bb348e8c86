#include "PortError.h"

#include "WindowsApi.h"

PortError DescribePortError(int error) {
    PortError::Kind kind = PortError::Kind::Other;
    switch (static_cast<DWORD>(error)) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: kind = PortError::Kind::Missing; break;
        // A COM port that another program has open answers "access denied".
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: kind = PortError::Kind::Busy; break;
        // What the communications calls answer on a device that isn't a port.
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED: kind = PortError::Kind::NotSerial; break;
        default: break;
    }
    return {kind, SystemErrorText(error)};
}
