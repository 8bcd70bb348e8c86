// The Win32 application: the message loop, the main thread's hand-offs on
// it, and the error box.
#include "Application.h"
#include "Thread.h"
#include "Win32ApplicationWindow.h"
#include "Win32Controls.h"
#include "Win32MessageRouting.h"
#include "WidgetSet.h"

#include <commctrl.h>

#include <vector>

std::unique_ptr<TFormWindow> MakeWin32FormWindow(const TFormDescription& d, TObject& sender, Win32EventSink sink,
                                                 HWND owner);

namespace {

constexpr UINT HandOffMessage = WM_APP + 1;

// A message-only window whose messages run the hand-offs: every loop that
// dispatches, the program's own and the modal ones of a message box or of
// moving the window, serves them. Thread messages would be lost in those.
HWND handOffWindow = nullptr;
// Wakes the wait in a link's destructor, which dispatches no posted message.
HANDLE handOffEvent = nullptr;

LRESULT CALLBACK HandOffProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == HandOffMessage) {
        CheckSynchronize();
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

// Runs on a worker when its hand-off starts waiting.
void WakeWin32MainThread() {
    ::SetEvent(handOffEvent);
    ::PostMessageA(handOffWindow, HandOffMessage, 0, 0);
}

// The main thread inside a link's destructor: woken by a hand-off, and
// meanwhile answering messages that other threads send to its windows.
// Posted messages, user input among them, wait for the loop.
void WaitServingSentMessages(unsigned milliseconds) {
    ::MsgWaitForMultipleObjects(1, &handOffEvent, FALSE, milliseconds, QS_SENDMESSAGE);
    MSG message;
    ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

class Win32WidgetSet final : public TWidgetSet {
public:
    Win32WidgetSet() {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
        ::InitCommonControlsEx(&controls);

        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = HandOffProcedure;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "SimbalanzaHandOff";
        ::RegisterClassExA(&wc);
        handOffWindow = ::CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          wc.hInstance, nullptr);
        handOffEvent = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!handOffWindow || !handOffEvent) throw std::runtime_error("can't set up the message loop");
        SetWakeMainThread(WakeWin32MainThread);
        SetWaitMainThread(WaitServingSentMessages);
        FApplicationWindow = std::make_unique<Win32ApplicationWindow>(ApplicationTitle(ProgramFile()));
    }

    ~Win32WidgetSet() override {
        SetWaitMainThread(nullptr);
        SetWakeMainThread(nullptr);
        FApplicationWindow.reset();
        ::DestroyWindow(handOffWindow);
        ::CloseHandle(handOffEvent);
        handOffWindow = nullptr;
        handOffEvent = nullptr;
    }

    std::unique_ptr<TFormWindow> CreateFormWindow(const TFormDescription& description, TObject& sender,
                                                  std::function<void(const TNotifyEvent&, TObject*)> dispatch) override {
        return MakeWin32FormWindow(description, sender, std::move(dispatch), FApplicationWindow->Handle());
    }

    void ShowErrorBox(const std::string& text, const std::string& caption) override {
        EndSliderDrag();
        // Owned by the active window, which the box disables; with none (an
        // error before the window shows) every window of the program is.
        HWND owner = ::GetActiveWindow();
        const UINT modality = owner ? MB_APPLMODAL : MB_TASKMODAL;
        ::MessageBoxA(owner, text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK | modality);
    }

private:
    // A drag under way would go on behind the box, moving the weight: the
    // slider gets the button's release, as if the user had let go, since
    // losing the mouse alone doesn't end its drag everywhere (Wine).
    static void EndSliderDrag() {
        HWND capture = ::GetCapture();
        char className[32] = {};
        if (capture && ::GetClassNameA(capture, className, sizeof className) &&
            std::string(className) == TRACKBAR_CLASSA) {
            POINT cursor{};
            ::GetCursorPos(&cursor);
            ::ScreenToClient(capture, &cursor);
            ::SendMessageA(capture, WM_LBUTTONUP, 0, MAKELPARAM(cursor.x, cursor.y));
        }
        ::ReleaseCapture();
    }

public:
    int Run() override {
        MSG message;
        while (::GetMessageA(&message, nullptr, 0, 0) > 0) RouteWin32Message(message);
        return static_cast<int>(message.wParam);
    }

    std::string ProgramFile() const override {
        std::vector<char> path(MAX_PATH);
        for (;;) {
            const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (length < path.size()) return std::string(path.data(), length);
            path.resize(path.size() * 2);
        }
    }

private:
    std::unique_ptr<Win32ApplicationWindow> FApplicationWindow;
};

}  // namespace

std::unique_ptr<TWidgetSet> CreateWidgetSet(int&, char**) { return std::make_unique<Win32WidgetSet>(); }
