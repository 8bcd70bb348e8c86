#pragma once

// Asio's context. On Windows it brings in <windows.h>, whose
// INVALID_HANDLE_VALUE macro would rewrite the constant of that name in
// SerialPort.h: it goes, as in WindowsApi.h.
#include <boost/asio/io_context.hpp>
#undef INVALID_HANDLE_VALUE
