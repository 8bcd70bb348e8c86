/*
 * Turns the errno of a failed port open into a hint on what to do; codes that share a remedy share
 * a text, others give an empty string.
 */
#include "OpenAdvice.h"

#include <cerrno>

std::string OpenAdvice(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO: return "no such port; --list-ports shows the ports there are";
        case EBUSY: return "another program holds it; end that program first";
        case EACCES:
        case EPERM:
            return "your user may not open it; add it to the port's group (usually dialout: "
                   "sudo usermod -aG dialout $USER) and log in again";
        default: return {};
    }
}
