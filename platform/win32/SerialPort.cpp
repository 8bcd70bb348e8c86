// Serial ports on Win32: synchronous kernel32 communications calls.
#include "Win32Pause.h"
#include "WindowsApi.h"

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

// The DCB size that the settings are read and written with.
constexpr DWORD DcbLength = 28;
static_assert(sizeof(DCB) == DcbLength);

class Win32SerialPort final : public SerialPort {
public:
    THandle Open(const std::string& name, int& error) override {
        // The device prefix always goes in front, so "\\.\COM1" itself fails.
        const std::string path = "\\\\.\\" + name;
        const THandle h =
            ToTHandle(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* exclusive */,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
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
        if (!::SetCommState(ToHandle(port), &dcb)) {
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
        count = status.cbInQue;
        return true;
    }

    bool Read(THandle port, char* buffer, std::size_t count, std::size_t& done) override {
        // No time-outs are set: the caller only asks for bytes already waiting.
        DWORD got = 0;
        const BOOL ok = ::ReadFile(ToHandle(port), buffer, static_cast<DWORD>(count), &got, nullptr);
        done = got;
        if (!ok) lastFailure = ::GetLastError();
        return ok != 0;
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
        DWORD written = 0;
        ::WriteFile(ToHandle(port), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }

    void Close(THandle port) override { ::CloseHandle(ToHandle(port)); }

    void Pause(unsigned milliseconds) override {
        // One timer per polling thread, since a timer serves one wait at a time.
        thread_local Win32Pause pause;
        pause(milliseconds);
    }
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
