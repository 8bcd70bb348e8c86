#include "Win32ApplicationWindow.h"

#include "Win32Controls.h"

#include <stdexcept>
#include <vector>

namespace {

constexpr char ClassName[] = "TApplication";
// Activation passed on once the system has finished activating this window.
constexpr UINT PassActivationMessage = WM_APP + 2;

std::vector<HWND> OwnedForms(HWND owner) {
    std::vector<HWND> forms;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM found) {
            auto* list = reinterpret_cast<std::vector<HWND>*>(found);
            if (IsWin32FormWindow(window)) list->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&forms));
    std::erase_if(forms, [owner](HWND form) { return ::GetWindow(form, GW_OWNER) != owner; });
    return forms;
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFOCUS:
            ::PostMessageA(window, PassActivationMessage, 0, 0);
            return 0;
        case PassActivationMessage:
            // Still active and not minimised: the form (or its error box) takes over.
            if (!::IsIconic(window) && ::GetActiveWindow() == window) {
                HWND popup = ::GetLastActivePopup(window);
                if (popup == window) {
                    const std::vector<HWND> forms = OwnedForms(window);
                    if (!forms.empty()) popup = forms.front();
                }
                if (popup != window && ::IsWindowVisible(popup) && ::IsWindowEnabled(popup))
                    ::SetActiveWindow(popup);
            }
            return 0;
        case WM_CLOSE:
            // As the forms' own close boxes do; the last one ends the loop.
            for (HWND form : OwnedForms(window)) ::SendMessageA(form, WM_CLOSE, 0, 0);
            return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

Win32ApplicationWindow::Win32ApplicationWindow(const std::string& title) {
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    if (!::GetClassInfoExA(instance, ClassName, &existing)) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Procedure;
        wc.hInstance = instance;
        // The program file's icon for the task bar and Alt+Tab; none in a file without one.
        wc.hIcon = ::LoadIconA(instance, "MAINICON");
        wc.hIconSm = static_cast<HICON>(::LoadImageA(instance, "MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                     ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
        wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        wc.lpszClassName = ClassName;
        ::RegisterClassExA(&wc);
    }
    // A caption and a minimise box, so that the task bar offers to minimise
    // and restore it; no size, so that it is never seen.
    FWindow = ::CreateWindowExA(0, ClassName, title.c_str(),
                                WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                nullptr, nullptr, instance, nullptr);
    if (!FWindow) throw std::runtime_error("can't create the application window");
}

Win32ApplicationWindow::~Win32ApplicationWindow() { ::DestroyWindow(FWindow); }
