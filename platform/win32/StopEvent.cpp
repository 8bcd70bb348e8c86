// Stop events on Win32: a manual-reset event.
#include "StopEvent.h"

#include "Exception.h"
#include "WindowsApi.h"

StopEvent::StopEvent() : FHandle(ToTHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr))) {
    if (FHandle == 0) throw EThread("Can't make a stop event: error " + std::to_string(::GetLastError()));
}

StopEvent::~StopEvent() { ::CloseHandle(ToHandle(FHandle)); }

void StopEvent::Set() noexcept { ::SetEvent(ToHandle(FHandle)); }

void StopEvent::Reset() noexcept { ::ResetEvent(ToHandle(FHandle)); }

bool StopEvent::WaitFor(unsigned milliseconds) const noexcept {
    const DWORD timeout = milliseconds == NoLimit ? INFINITE : milliseconds;
    return ::WaitForSingleObject(ToHandle(FHandle), timeout) == WAIT_OBJECT_0;
}
