// Socket waits on Win32: each socket's network events signal one event,
// waited on together with the stop.
#include "SocketWait.h"

#include <winsock2.h>

#include "WindowsApi.h"

SerialPort::WaitEnd WaitForSockets(std::initializer_list<std::intptr_t> sockets, const StopEvent& stop,
                                   const StopEvent& wake, unsigned milliseconds) {
    const WSAEVENT ready = ::WSACreateEvent();
    // Without an event to wait on, a poll's pause and a poll.
    if (ready == WSA_INVALID_EVENT)
        return stop.WaitFor(SerialPort::PollPause) ? SerialPort::WaitEnd::Quiet : SerialPort::WaitEnd::Readable;
    // A new selection records at once what already holds (bytes waiting, a
    // connection queued), so nothing that came before the wait is missed.
    for (const std::intptr_t s : sockets)
        if (s >= 0) ::WSAEventSelect(static_cast<SOCKET>(s), ready, FD_READ | FD_ACCEPT | FD_CLOSE);
    const HANDLE waited[] = {ToHandle(stop.Handle()), ToHandle(wake.Handle()), ready};
    const DWORD timeout = milliseconds == StopEvent::NoLimit ? INFINITE : milliseconds;
    const DWORD woke = ::WaitForMultipleObjects(3, waited, FALSE, timeout);
    // Selecting nothing leaves the sockets as the caller's plain non-blocking ones.
    for (const std::intptr_t s : sockets)
        if (s >= 0) ::WSAEventSelect(static_cast<SOCKET>(s), nullptr, 0);
    ::WSACloseEvent(ready);
    return woke == WAIT_OBJECT_0 + 2 ? SerialPort::WaitEnd::Readable : SerialPort::WaitEnd::Quiet;
}
