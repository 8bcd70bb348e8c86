#pragma once

// <windows.h> for our Win32 layers. Its INVALID_HANDLE_VALUE macro would
// rewrite the platform's constant of the same name and value (SerialPort.h),
// so it goes, and handles are compared as THandle.
#include <windows.h>
#undef INVALID_HANDLE_VALUE

#include "SerialPort.h"

inline THandle ToTHandle(HANDLE handle) { return reinterpret_cast<THandle>(handle); }
inline HANDLE ToHandle(THandle handle) { return reinterpret_cast<HANDLE>(handle); }
