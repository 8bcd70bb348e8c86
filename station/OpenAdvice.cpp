/*
 * Each kind of open failure maps to a hint for the user, which is joined to the system's own text.
 */
#include "OpenAdvice.h"

std::string OpenAdvice(PortError::Kind kind) {
    switch (kind) {
        case PortError::Kind::Missing: return "no such port; --list-ports shows the ports there are";
        case PortError::Kind::Busy: return "another program holds it; end that program first";
        case PortError::Kind::NoPermission:
            return "your user may not open it; add it to the port's group (usually dialout: "
                   "sudo usermod -aG dialout $USER) and log in again";
        case PortError::Kind::NotSerial: return "not a serial port; --list-ports shows the ports there are";
        case PortError::Kind::Other: break;
    }
    return {};
}

std::string OpenReasonWithAdvice(const PortError& why) {
    const std::string advice = OpenAdvice(why.kind);
    // A Busy port gives the text, then " (another program holds it; end that program first)"; kind
    // Other gives the text alone, without empty brackets.
    return advice.empty() ? why.text : why.text + " (" + advice + ")";
}
