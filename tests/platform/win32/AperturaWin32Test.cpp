// Opening a link on Win32: the settings the port is left with, read back, and
// the system's reason for a refusal.
#include "PortError.h"
#include "PtyPair.h"
#include "RecordingPort.h"
#include "Wine.h"
#include "WindowsApi.h"
#include "uEnlace.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

DCB ReadSettings(HANDLE port) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    EXPECT_TRUE(::GetCommState(port, &dcb));
    return dcb;
}

DWORD FlagsWord(const DCB& dcb) {
    DWORD flags = 0;
    std::memcpy(&flags, reinterpret_cast<const char*>(&dcb) + offsetof(DCB, BaudRate) + sizeof dcb.BaudRate,
                sizeof flags);
    return flags;
}

TEST(AperturaWin32, TheLineIsSet9600EightNoneOneBinaryOnlyKeepingTheRest) {
    PtyPair pty;
    const std::string path = pty.DevicePath();
    HANDLE antes = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(ToTHandle(antes), INVALID_HANDLE_VALUE);
    // Unusual characters beforehand, so that settings rebuilt from scratch show.
    DCB inusual = ReadSettings(antes);
    inusual.XonChar = 5;
    inusual.XoffChar = 6;
    inusual.EofChar = 7;
    ASSERT_TRUE(::SetCommState(antes, &inusual));
    const DCB previo = ReadSettings(antes);
    ::CloseHandle(antes);
    ASSERT_EQ(previo.XonChar, 5);

    RecordingPort sistema;
    TThreadEnlace enlace(pty.PortName(), true, sistema);
    const DCB dcb = ReadSettings(ToHandle(sistema.lastHandle.load()));
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    // Wine reads DTR and RTS control back as "enabled" from a pseudo-terminal,
    // which has no modem lines; every other flag must be off but binary mode.
    DWORD modemLines = 0;
    if (UnderWine()) {
        DCB lines{};
        lines.fDtrControl = 3;
        lines.fRtsControl = 3;
        modemLines = FlagsWord(lines);
    }
    EXPECT_EQ(FlagsWord(dcb) & ~modemLines, 1u) << std::hex << FlagsWord(dcb);
    EXPECT_EQ(dcb.XonLim, previo.XonLim);
    EXPECT_EQ(dcb.XoffLim, previo.XoffLim);
    EXPECT_EQ(dcb.XonChar, previo.XonChar);
    EXPECT_EQ(dcb.XoffChar, previo.XoffChar);
    EXPECT_EQ(dcb.ErrorChar, previo.ErrorChar);
    EXPECT_EQ(dcb.EofChar, previo.EofChar);
    EXPECT_EQ(dcb.EvtChar, previo.EvtChar);
}

}  // namespace

TEST(AperturaWin32, ARefusalKeepsTheSystemsReason) {
    struct Row {
        const char* port;
        DWORD expected;  // 0: any reason, as systems differ
        PortError::Kind kind;
    };
    const Row rows[] = {
        {"COM42", ERROR_FILE_NOT_FOUND, PortError::Kind::Missing},
        {"noexiste", ERROR_FILE_NOT_FOUND, PortError::Kind::Missing},
        {"NUL", 0, PortError::Kind::Other},  // opens, but is no serial line: Wine says ERROR_INVALID_HANDLE
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.port);
        try {
            TThreadEnlace enlace(row.port, true);
            ADD_FAILURE() << "opened";
        } catch (const EThreadEnlace& e) {
            const DWORD error = static_cast<DWORD>(e.SystemError());
            EXPECT_NE(error, 0u);
            if (row.expected) {
                EXPECT_EQ(error, row.expected) << SystemErrorText(e.SystemError());
                EXPECT_EQ(DescribePortError(e.SystemError()).kind, row.kind);
            }
        }
    }
}
