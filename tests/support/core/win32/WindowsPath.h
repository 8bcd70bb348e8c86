#pragma once

#include <string>

// Wine runs the tests with the Linux paths of the programs they start; Z: is
// its root. Windows paths pass unchanged.
inline std::string WindowsPath(std::string path) {
    if (path.empty() || path.front() != '/') return path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return "Z:" + path;
}
