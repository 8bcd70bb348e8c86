// Serial ports on Win32: synchronous kernel32 communications calls.
#include "WindowsApi.h"

namespace {

// The DCB size that the settings are read and written with.
constexpr DWORD DcbLength = 28;
static_assert(sizeof(DCB) == DcbLength);

class Win32SerialPort final : public SerialPort {
public:
    THandle Open(const std::string& name) override {
        // The device prefix always goes in front, so "\\.\COM1" itself fails.
        const std::string path = "\\\\.\\" + name;
        return ToTHandle(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* exclusive */,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    bool Configure(THandle port) override {
        DCB dcb{};
        dcb.DCBlength = DcbLength;
        if (!::GetCommState(ToHandle(port), &dcb)) return false;
        dcb.BaudRate = CBR_9600;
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
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        // The XON/XOFF limits and the special characters keep what was read.
        return ::SetCommState(ToHandle(port), &dcb) != 0;
    }

    bool BytesWaiting(THandle port, std::size_t& count) override {
        // Also clears any pending line error; the flags themselves don't matter.
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(ToHandle(port), &errors, &status)) return false;
        count = status.cbInQue;
        return true;
    }

    bool Read(THandle port, char* buffer, std::size_t count, std::size_t& done) override {
        // No time-outs are set: the caller only asks for bytes already waiting.
        DWORD got = 0;
        const BOOL ok = ::ReadFile(ToHandle(port), buffer, static_cast<DWORD>(count), &got, nullptr);
        done = got;
        return ok != 0;
    }

    void Write(THandle port, const std::string& bytes) override {
        DWORD written = 0;
        ::WriteFile(ToHandle(port), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }

    void Close(THandle port) override { ::CloseHandle(ToHandle(port)); }

    void Pause(unsigned milliseconds) override { ::Sleep(milliseconds); }
};

}  // namespace

SerialPort& SystemSerialPort() {
    static Win32SerialPort port;
    return port;
}
