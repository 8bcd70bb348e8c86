#include "OpenAdvice.h"

#include "WindowsApi.h"

std::string OpenAdvice(int error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "no such port; --list-ports shows the ports there are";
        // A COM port that another program has open answers "access denied".
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return "another program holds it; end that program first";
        default: return {};
    }
}
