// SimBalanza.exe itself, run as a user runs it: its resources, its window
// over the system's serial map, one exchange with a host, a failed start and
// the end of the program with its window.
#include "PtyPair.h"
#include "RegistryDeviceMap.h"
#include "Wine.h"
#include "WindowText.h"
#include "WindowsPath.h"
#include "uEnlace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string ProgramPath() { return WindowsPath(SIMBALANZA_EXE); }

// Looks at direct children only and returns the first match, or null. An empty text matches any,
// which is enough where a class occurs once; buttons are told apart by their text.
HWND Child(HWND parent, const std::string& className, const std::string& text = {}) {
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == className && (text.empty() || TextOf(child) == text)) return child;
    return nullptr;
}

// The first visible top-level window of `process` of that class, waiting up to `limit`.
HWND WindowOf(DWORD process, const std::string& className, std::chrono::milliseconds limit = 10s) {
    // EnumWindows takes a plain function, so the lambda can't capture and gets its input and
    // result through this struct. The reference stays valid because the enumeration ends before
    // the call returns.
    struct Search {
        DWORD process;
        const std::string& className;
        HWND found;
    };
    const auto deadline = Clock::now() + limit;
    // A program just started has no window yet, so the whole enumeration is repeated until one
    // turns up or the time is over.
    while (Clock::now() < deadline) {
        Search search{process, className, nullptr};
        ::EnumWindows(
            [](HWND w, LPARAM p) {
                auto* s = reinterpret_cast<Search*>(p);
                DWORD owner = 0;
                ::GetWindowThreadProcessId(w, &owner);
                // TRUE goes on to the next window and FALSE ends the enumeration, so the first
                // match is kept.
                if (owner != s->process || !::IsWindowVisible(w) || ClassOf(w) != s->className) return TRUE;
                s->found = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        std::this_thread::sleep_for(10ms);
    }
    return nullptr;
}

// The condition is asked before the clock, so one that already holds succeeds whatever the limit.
template <class Pred>
bool WaitUntil(Pred done, std::chrono::milliseconds limit = 3s) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Values of the system's serial map for the time of the test. Wine rebuilds
// HKLM\HARDWARE when its server starts; the harness keeps one running.
class SerialMapValues {
public:
    SerialMapValues() {
        // An existing key is simply opened; one created here is volatile and isn't kept on disk.
        // Without the right to write, Open() stays false and the tests skip.
        FOpen = ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, SerialCommKey, 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &FKey, nullptr) == ERROR_SUCCESS;
    }
    ~SerialMapValues() {
        // Takes back just the values Put() wrote; the key and the system's own entries stay.
        for (const std::string& name : FNames) ::RegDeleteValueA(FKey, name.c_str());
        if (FOpen) ::RegCloseKey(FKey);
    }
    bool Open() const { return FOpen; }
    // Needs Open() to be true. The size counts the closing zero, as REG_SZ data does: COM42 takes
    // 6 bytes.
    void Put(const std::string& name, const std::string& port) {
        ::RegSetValueExA(FKey, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
                         static_cast<DWORD>(port.size() + 1));
        FNames.push_back(name);
    }

private:
    HKEY FKey = nullptr;
    bool FOpen = false;
    std::vector<std::string> FNames;
};

// The program's process, ended by force if the test leaves it running.
class Program {
public:
    explicit Program(const std::string& path) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // Quoted so that a path with blanks stays one argument.
        std::string commandLine = "\"" + path + "\"";
        FStarted = ::CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                    nullptr, &startup, &FInfo) != 0;
    }
    ~Program() {
        if (!FStarted) return;
        // A wait of 0 only asks whether the process still runs. Tests that close the program find
        // it ended here.
        if (::WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(FInfo.hProcess, 99);
        ::CloseHandle(FInfo.hThread);
        ::CloseHandle(FInfo.hProcess);
    }
    bool Started() const { return FStarted; }
    DWORD Id() const { return FInfo.dwProcessId; }
    // The exit code once the program has ended within `limit`; -1 otherwise.
    long EndsWithin(std::chrono::milliseconds limit) {
        // The code is read only after the end, since for a running process the system reports
        // STILL_ACTIVE, a number that could pass for an exit code.
        if (::WaitForSingleObject(FInfo.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(FInfo.hProcess, &code);
        return static_cast<long>(code);
    }

private:
    PROCESS_INFORMATION FInfo{};
    bool FStarted = false;
};

// The screen density for programs started meanwhile, as Wine reads it at
// each program's start; the earlier setting comes back afterwards.
class ScreenDpi {
public:
    // Has to be constructed before the Program it is meant for, because a program already running
    // keeps the density it started with.
    explicit ScreenDpi(DWORD dpi) {
        FOpen = ::RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &FKey, nullptr) == ERROR_SUCCESS;
        if (!FOpen) return;
        DWORD size = sizeof FBefore;
        // Fails when the user has no such value, and FHadOne then tells the destructor to delete
        // the one written here rather than restore a 0.
        FHadOne = ::RegQueryValueExA(FKey, "LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&FBefore),
                                     &size) == ERROR_SUCCESS;
        ::RegSetValueExA(FKey, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }
    ~ScreenDpi() {
        if (!FOpen) return;
        if (FHadOne)
            ::RegSetValueExA(FKey, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&FBefore), sizeof FBefore);
        else
            ::RegDeleteValueA(FKey, "LogPixels");
        ::RegCloseKey(FKey);
    }

private:
    HKEY FKey = nullptr;
    bool FOpen = false;
    bool FHadOne = false;
    DWORD FBefore = 0;
};

SIZE ClientSize(HWND window) {
    RECT r{};
    ::GetClientRect(window, &r);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    return {r.right, r.bottom};
}

TEST(Programa, CarriesItsIconVersionAndManifest) {
    // Loaded as data: the resources can be read but none of the program's code runs.
    HMODULE exe = ::LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(exe) << ProgramPath();
    EXPECT_TRUE(::FindResourceA(exe, "MAINICON", MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */));
    EXPECT_TRUE(::FindResourceA(exe, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24) /* RT_MANIFEST */));
    HRSRC version = ::FindResourceA(exe, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16) /* RT_VERSION */);
    ASSERT_TRUE(version);
    const auto* data = static_cast<const char*>(::LockResource(::LoadResource(exe, version)));
    // Copied by size, as the resource contains zero bytes that would end a C string early.
    const std::string bytes(data, ::SizeofResource(exe, version));
    // Version strings are stored in UTF-16.
    auto wide = [](const std::string& s) {
        std::string w;
        // For ASCII text, UTF-16 in little-endian order is each character followed by a zero byte:
        // "Si" becomes S, 0, i, 0.
        for (char c : s) w += {c, '\0'};
        return w;
    };
    EXPECT_NE(bytes.find(wide("SimBalanza.exe")), std::string::npos);
    EXPECT_NE(bytes.find(wide("Simulador de balanza (Protocolo $)")), std::string::npos);
    ::FreeLibrary(exe);
}

TEST(Programa, AnswersAHostReportsAFailedStartAndEndsWithItsWindow) {
    PtyPair pty;
    // Declared before the program, so the values are there when it reads the map and go only after
    // it has ended.
    SerialMapValues mapa;
    if (!mapa.Open()) GTEST_SKIP() << "needs the right to write HKEY_LOCAL_MACHINE";
    mapa.Put("\\Device\\SimbalanzaPrueba0", pty.PortName());
    // A port that the map lists but that can't be opened, for the failed start further on.
    mapa.Put("\\Device\\SimbalanzaPrueba1", "COM42");

    Program programa(ProgramPath());
    ASSERT_TRUE(programa.Started()) << ProgramPath();
    HWND ventana = WindowOf(programa.Id(), "TfrmMain");
    ASSERT_TRUE(ventana);
    EXPECT_EQ(TextOf(ventana), "Simulador de balanza (Protocolo $)");
    // Found by its starting text; the handle stays good when the text changes.
    HWND display = Child(ventana, "Static", " 00.000 KG");
    HWND slider = Child(ventana, "msctls_trackbar32");
    HWND combo = Child(ventana, "ComboBox");
    HWND boton = Child(ventana, "Button", "Iniciar");
    ASSERT_TRUE(display && slider && combo && boton);

    // The drop-down offers the system's map, our two ports among them.
    ASSERT_NE(::SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(pty.PortName().c_str())),
              CB_ERR);
    ::PostMessageA(slider, WM_KEYDOWN, VK_END, 1);
    ::PostMessageA(slider, WM_KEYUP, VK_END, 0xC0000001);
    // The End key takes the slider to its maximum, 15000. Posted messages are handled in the
    // program's own time, so the result is waited for.
    EXPECT_TRUE(WaitUntil([&] { return TextOf(display) == " 15.000 KG"; }));
    ::PostMessageA(boton, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(boton) == "Parar"; }));
    pty.Send("$\r");
    // The program answers from its own message loop, so the test can simply block here.
    EXPECT_EQ(pty.ReceiveExactly(8), "015.000\r");
    ::PostMessageA(boton, BM_CLICK, 0, 0);
    // The same button stops the link. The next press has to be a start, so the change of caption
    // is awaited first.
    ASSERT_TRUE(WaitUntil([&] { return TextOf(boton) == "Iniciar"; }));

    // The search begins at the first entry, and the system carries the string into the other
    // process. The message raises no selection event, so the start must take the port from the
    // list itself.
    ASSERT_NE(::SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("COM42")),
              CB_ERR);
    ::PostMessageA(boton, BM_CLICK, 0, 0);
    // The click was posted because a sent one wouldn't return until the message box closed, and
    // the test is what closes it.
    HWND caja = WindowOf(programa.Id(), "#32770", 5s);
    ASSERT_TRUE(caja);
    EXPECT_EQ(TextOf(caja), "Simbalanza");  // SimBalanza.exe's title
    // A message box gives its text the control id 0xFFFF.
    EXPECT_EQ(TextOf(::GetDlgItem(caja, 0xFFFF)), "Error en COM42.");
    // The box is modal to the main window, which takes no input meanwhile.
    EXPECT_FALSE(::IsWindowEnabled(ventana));
    ::PostMessageA(caja, WM_COMMAND, IDOK, 0);
    // A modal box enables its owner before it is destroyed, so both are waited for.
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(ventana) && !::IsWindow(caja); }));
    EXPECT_EQ(TextOf(boton), "Iniciar");

    ::PostMessageA(ventana, WM_CLOSE, 0, 0);
    EXPECT_EQ(programa.EndsWithin(5s), 0);
}

// The task bar's button: the application's window, with the program's
// title and MAINICON, not the window's caption; closing it there ends the program.
TEST(Programa, TheTaskBarShowsSimbalanzaWithItsIcon) {
    Program programa(ProgramPath());
    ASSERT_TRUE(programa.Started());
    HWND ventana = WindowOf(programa.Id(), "TfrmMain");
    ASSERT_TRUE(ventana);
    // An owned window gets no task bar button of its own by default. The button belongs to the
    // owner, which must therefore be visible and have no owner itself.
    HWND aplicacion = ::GetWindow(ventana, GW_OWNER);
    ASSERT_TRUE(aplicacion);
    EXPECT_EQ(TextOf(aplicacion), "Simbalanza");
    EXPECT_TRUE(::IsWindowVisible(aplicacion));
    EXPECT_EQ(::GetWindow(aplicacion, GW_OWNER), nullptr);

    // The icon is compared in the window tests: Wine answers class queries
    // only in the window's own process.
    if (!UnderWine()) {
        EXPECT_TRUE(::GetClassLongPtrA(aplicacion, GCLP_HICON));
    }

    ::PostMessageA(aplicacion, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(programa.EndsWithin(5s), 0);
}

TEST(Programa, TheEndOfTheSessionStopsTheLinkAndFreesThePort) {
    PtyPair pty;
    SerialMapValues mapa;
    if (!mapa.Open()) GTEST_SKIP() << "needs the right to write HKEY_LOCAL_MACHINE";
    mapa.Put("\\Device\\SimbalanzaPrueba0", pty.PortName());
    // Nothing here closes the window, so if the program is still running at the end the destructor
    // ends it by force.
    Program programa(ProgramPath());
    ASSERT_TRUE(programa.Started()) << ProgramPath();
    HWND ventana = WindowOf(programa.Id(), "TfrmMain");
    ASSERT_TRUE(ventana);
    HWND combo = Child(ventana, "ComboBox");
    HWND boton = Child(ventana, "Button", "Iniciar");
    ASSERT_TRUE(combo && boton);
    ASSERT_NE(::SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(pty.PortName().c_str())),
              CB_ERR);
    ::PostMessageA(boton, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(boton) == "Parar"; }));
    pty.Send("$\r");
    // Shows that the link really answers before the session ends; without this the silence checked
    // at the end would prove nothing.
    ASSERT_EQ(pty.ReceiveExactly(8), "000.000\r");

    // As the system does at a log-off: it asks, then tells, then ends the
    // process without a WM_CLOSE.
    DWORD_PTR consiente = 0;
    // Sent rather than posted, because the answer matters, and with a time limit so that a hung
    // program fails the test instead of blocking it.
    ASSERT_TRUE(::SendMessageTimeoutA(ventana, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000, &consiente));
    EXPECT_TRUE(consiente);
    ASSERT_TRUE(::SendMessageTimeoutA(ventana, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000, nullptr));
    // Tried without waiting: once WM_ENDSESSION has been handled the system may end the process,
    // so the port has to be free by then. The temporary link closes before the next request.
    EXPECT_NO_THROW(TThreadEnlace(pty.PortName(), true)) << "the port is still held";
    pty.Send("$\r");
    EXPECT_EQ(pty.Receive(std::chrono::milliseconds(100), std::chrono::milliseconds(300)), "") << "still answering";
}

TEST(Programa, ScalesItsWindowWithTheScreensDensity) {
    if (!UnderWine()) GTEST_SKIP() << "sets the density the way Wine reads it";
    // One and a half times the standard 96.
    ScreenDpi dpi(144);
    Program programa(ProgramPath());
    ASSERT_TRUE(programa.Started());
    HWND ventana = WindowOf(programa.Id(), "TfrmMain");
    ASSERT_TRUE(ventana);
    const SIZE cliente = ClientSize(ventana);
    // Unscaled, 666 by 258 would be 444 by 172.
    EXPECT_EQ(cliente.cx, 666);
    EXPECT_EQ(cliente.cy, 258);
    HWND display = Child(ventana, "Static", " 00.000 KG");
    ASSERT_TRUE(display);
    const SIZE caja = ClientSize(display);
    // The display is measured apart from the window, since a window could grow while its controls
    // kept their size.
    EXPECT_EQ(caja.cx, 374);
    EXPECT_EQ(caja.cy, 87);
    ::PostMessageA(ventana, WM_CLOSE, 0, 0);
    EXPECT_EQ(programa.EndsWithin(5s), 0);
}

}  // namespace
