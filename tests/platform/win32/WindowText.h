#pragma once

#include "WindowsApi.h"

#include <string>

inline std::string ClassOf(HWND window) {
    char name[64] = {};
    ::GetClassNameA(window, name, sizeof name);
    return name;
}

// With a time-out, so a window of another process that hangs can't hang the test.
inline std::string TextOf(HWND window) {
    char text[256] = {};
    DWORD_PTR length = 0;
    ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                          2000, &length);
    return text;
}
