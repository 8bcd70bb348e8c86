// Serial ports on Win32: kernel32 communications calls on a handle opened
// for overlapped I/O, so that a wait for bytes can end on a stop and an event
// loop can read the port on its completion port; every read and write made
// here still completes before it returns.
#include "Win32Pause.h"
#include "WindowsApi.h"

#include <map>
#include <mutex>

namespace {

BYTE ParityOf(LineSettings::Parity parity) {
    switch (parity) {
        case LineSettings::Parity::Even: return EVENPARITY;
        case LineSettings::Parity::Odd: return ODDPARITY;
        case LineSettings::Parity::Mark: return MARKPARITY;
        case LineSettings::Parity::Space: return SPACEPARITY;
        default: return NOPARITY;
    }
}

// The error of this thread's last failed poll or read, kept by the failing
// call itself: whatever runs between it and Lost (a wrapper's bookkeeping)
// may change the last error.
thread_local DWORD lastFailure = 0;

// A manual-reset event for one overlapped call, closed with it.
class CallEvent {
public:
    CallEvent() : FEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CallEvent() {
        if (FEvent) ::CloseHandle(FEvent);
    }
    CallEvent(const CallEvent&) = delete;
    CallEvent& operator=(const CallEvent&) = delete;
    bool Valid() const { return FEvent != nullptr; }
    HANDLE Get() const { return FEvent; }

private:
    HANDLE FEvent;
};

// Starts an overlapped call and waits for its end: true when it succeeded.
// The event's low bit keeps the end off a completion port the handle may be
// bound to (an event loop's, which reads it): this call is waited for here.
template <typename Call>
bool Complete(HANDLE port, Call call, DWORD& done) {
    CallEvent event;
    if (!event.Valid()) return false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(event.Get()) | 1);
    done = 0;
    if (!call(&overlapped)) {
        if (::GetLastError() != ERROR_IO_PENDING) return false;
        ::WaitForSingleObject(event.Get(), INFINITE);
    }
    return ::GetOverlappedResult(port, &overlapped, &done, FALSE) != 0;
}

// The byte a wait has read, per port, until the link reads it. A wait is a
// one-byte read rather than WaitCommEvent, which Wine ends for nothing.
class ReadAhead {
public:
    void Keep(HANDLE port, char byte) {
        std::lock_guard lock(FMutex);
        FBytes[port].push_back(byte);
    }
    std::size_t Size(HANDLE port) const {
        std::lock_guard lock(FMutex);
        const auto it = FBytes.find(port);
        return it == FBytes.end() ? 0 : it->second.size();
    }
    // Moves up to `count` kept bytes into `buffer`; how many it moved.
    std::size_t Take(HANDLE port, char* buffer, std::size_t count) {
        std::lock_guard lock(FMutex);
        const auto it = FBytes.find(port);
        if (it == FBytes.end()) return 0;
        const std::size_t n = std::min(count, it->second.size());
        it->second.copy(buffer, n);
        it->second.erase(0, n);
        if (it->second.empty()) FBytes.erase(it);
        return n;
    }
    void Forget(HANDLE port) {
        std::lock_guard lock(FMutex);
        FBytes.erase(port);
    }

private:
    mutable std::mutex FMutex;
    std::map<HANDLE, std::string> FBytes;
};

// The DCB size that the settings are read and written with.
constexpr DWORD DcbLength = 28;
static_assert(sizeof(DCB) == DcbLength);

class Win32SerialPort final : public SerialPort {
public:
    THandle Open(const std::string& name, int& error) override {
        // The device prefix always goes in front, so "\\.\COM1" itself fails.
        const std::string path = "\\\\.\\" + name;
        const THandle h =
            ToTHandle(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* exclusive */, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr));
        if (h == INVALID_HANDLE_VALUE) error = static_cast<int>(::GetLastError());
        return h;
    }

    bool Configure(THandle port, const LineSettings& line, int& error) override {
        DCB dcb{};
        dcb.DCBlength = DcbLength;
        if (!::GetCommState(ToHandle(port), &dcb)) {
            error = static_cast<int>(::GetLastError());
            return false;
        }
        dcb.BaudRate = line.BaudRate;
        // The whole flags word becomes 1: binary mode and nothing else, so no
        // parity check, no flow control, DTR and RTS held off, no byte replaced
        // or stripped, no abort on line errors.
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fTXContinueOnXoff = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        dcb.fAbortOnError = FALSE;
        dcb.fDummy2 = 0;
        dcb.ByteSize = static_cast<BYTE>(line.DataBits);
        dcb.Parity = ParityOf(line.ParityMode);
        dcb.StopBits = line.StopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
        // The XON/XOFF limits and the special characters keep what was read.
        // A read returns what is waiting at once, or waits for the first byte
        // to come: that makes the wait.
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
        timeouts.ReadTotalTimeoutConstant = MAXDWORD - 1;
        if (!::SetCommState(ToHandle(port), &dcb) || !::SetCommTimeouts(ToHandle(port), &timeouts)) {
            error = static_cast<int>(::GetLastError());
            return false;
        }
        return true;
    }

    bool BytesWaiting(THandle port, std::size_t& count) override {
        // Also clears any pending line error; the flags themselves don't matter.
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(ToHandle(port), &errors, &status)) {
            lastFailure = ::GetLastError();
            return false;
        }
        count = status.cbInQue + FReadAhead.Size(ToHandle(port));
        return true;
    }

    bool Read(THandle port, char* buffer, std::size_t count, std::size_t& done) override {
        // The caller only asks for bytes already waiting, the wait's first.
        const HANDLE h = ToHandle(port);
        const std::size_t kept = FReadAhead.Take(h, buffer, count);
        done = kept;
        if (kept == count) return true;
        DWORD got = 0;
        const bool ok = Complete(
            h,
            [&](OVERLAPPED* o) {
                return ::ReadFile(h, buffer + kept, static_cast<DWORD>(count - kept), nullptr, o) != 0;
            },
            got);
        done = kept + got;
        if (!ok) lastFailure = ::GetLastError();
        return ok || kept > 0;
    }

    bool Lost(THandle) override {
        // What a removed device's handle answers from then on; Wine answers
        // ERROR_NOT_READY once the pseudo-terminal behind a COM port hangs up.
        switch (lastFailure) {
            case ERROR_NOT_READY:
            case ERROR_ACCESS_DENIED:
            case ERROR_BAD_COMMAND:
            case ERROR_DEVICE_REMOVED:
            case ERROR_DEV_NOT_EXIST:
            case ERROR_GEN_FAILURE:
            case ERROR_INVALID_HANDLE:
            case ERROR_OPERATION_ABORTED:
            case ERROR_FILE_NOT_FOUND: return true;
            default: return false;
        }
    }

    void Write(THandle port, const std::string& bytes) override {
        const HANDLE h = ToHandle(port);
        DWORD written = 0;
        Complete(
            h,
            [&](OVERLAPPED* o) { return ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, o) != 0; },
            written);
    }

    void Close(THandle port) override {
        FReadAhead.Forget(ToHandle(port));
        ::CloseHandle(ToHandle(port));
    }

    void Pause(unsigned milliseconds) override {
        // One timer per polling thread, since a timer serves one wait at a time.
        thread_local Win32Pause pause;
        pause(milliseconds);
    }

    WaitEnd Wait(THandle port, const StopEvent& stop, unsigned milliseconds) override {
        const HANDLE h = ToHandle(port);
        if (FReadAhead.Size(h) > 0) return WaitEnd::Readable;
        CallEvent event;
        if (!event.Valid()) return SerialPort::Wait(port, stop, milliseconds);
        OVERLAPPED overlapped{};
        overlapped.hEvent = event.Get();
        char byte = 0;
        DWORD got = 0;
        if (!::ReadFile(h, &byte, 1, nullptr, &overlapped) && ::GetLastError() != ERROR_IO_PENDING)
            return AfterFailedWait(h);
        const HANDLE waited[] = {ToHandle(stop.Handle()), event.Get()};
        const DWORD woke = ::WaitForMultipleObjects(2, waited, FALSE,
                                                    milliseconds == StopEvent::NoLimit ? INFINITE : milliseconds);
        // Only this thread's calls are cancelled: a write under way on the main thread goes on.
        if (woke != WAIT_OBJECT_0 + 1) ::CancelIo(h);
        // A byte that came as the wait was cancelled is kept all the same.
        const bool ok = ::GetOverlappedResult(h, &overlapped, &got, TRUE) != 0;
        if (got > 0) {
            FReadAhead.Keep(h, byte);
            return WaitEnd::Readable;
        }
        if (woke != WAIT_OBJECT_0 + 1) return WaitEnd::Quiet;
        return ok ? WaitEnd::Readable : AfterFailedWait(h);
    }

    // The handle itself: an event loop reads it on its completion port.
    bool Watched(THandle port, std::vector<THandle>& handles) override {
        handles.assign(1, port);
        return true;
    }

private:
    // A wait that fails says little about the port: only a port that no
    // longer answers ClearCommError is lost. Otherwise the link looks again,
    // and pauses if that recurs.
    static WaitEnd AfterFailedWait(HANDLE h) {
        DWORD errors = 0;
        COMSTAT status{};
        if (::ClearCommError(h, &errors, &status)) return WaitEnd::Readable;
        lastFailure = ::GetLastError();
        return WaitEnd::Failed;
    }

    ReadAhead FReadAhead;
};

}  // namespace

SerialPort& SystemSerialPort() {
    static Win32SerialPort port;
    return port;
}

std::string SystemErrorText(int error) {
    char* text = nullptr;
    const DWORD n = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = n ? std::string(text, n) : "error " + std::to_string(error);
    if (text) ::LocalFree(text);
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == '.'))
        result.pop_back();
    return result;
}
