/*
 * Sorts errno values into the kinds of refusal a port can meet; one without a case stays Other,
 * and the system's text goes along either way.
 */
#include "PortError.h"

#include "SerialPort.h"

#include <cerrno>

PortError DescribePortError(int error) {
    PortError::Kind kind = PortError::Kind::Other;
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO: kind = PortError::Kind::Missing; break;
        case EBUSY: kind = PortError::Kind::Busy; break;
        case EACCES:
        case EPERM: kind = PortError::Kind::NoPermission; break;
        case ENOTTY: kind = PortError::Kind::NotSerial; break;
        default: break;
    }
    return {kind, SystemErrorText(error)};
}
