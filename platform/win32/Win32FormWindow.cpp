// The form's top-level window: a fixed dialog frame with the close box only,
// centred, its client area drawn at 96 dpi and scaled to the monitor's.
#include "Win32Controls.h"
#include "WidgetSet.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <utility>

namespace {

constexpr DWORD FormStyle = WS_CAPTION | WS_SYSMENU;  // no minimise or maximise box, not sizable
// The dialog frame, which also leaves the caption without an icon.
constexpr DWORD FormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

std::set<HWND>& FormWindows() {
    static std::set<HWND> windows;
    return windows;
}

// Per-monitor density, where the system has it (Windows 10 and later).
UINT DpiOf(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && window) return getDpiForWindow(window);
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : DesignDpi;
}

RECT FrameFor(int clientWidth, int clientHeight, UINT dpi) {
    RECT frame{0, 0, clientWidth, clientHeight};
    using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpiFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("user32.dll"), "AdjustWindowRectExForDpi")));
    if (adjustForDpi) adjustForDpi(&frame, FormStyle, FALSE, FormExStyle, dpi);
    else ::AdjustWindowRectEx(&frame, FormStyle, FALSE, FormExStyle);
    return frame;
}

class Win32FormWindow final : public TFormWindow {
public:
    Win32FormWindow(const TFormDescription& d, TObject& sender, Win32EventSink sink, HWND owner)
        : FFontDescription(d.Font), FClientWidth(d.ClientWidth), FClientHeight(d.ClientHeight) {
        RegisterFormClass(d.Name);
        FWindow = ::CreateWindowExA(FormExStyle, FClassName.c_str(), d.Caption.c_str(), FormStyle, CW_USEDEFAULT,
                                    CW_USEDEFAULT, d.ClientWidth, d.ClientHeight, owner, nullptr,
                                    ::GetModuleHandleA(nullptr), this);
        if (!FWindow) throw std::runtime_error("can't create the window " + d.Name);
        FormWindows().insert(FWindow);
        try {
            Build(d, sender, sink);
        } catch (...) {
            // No destructor runs for a half-built form: its window must go here.
            Unhook();
            throw;
        }
    }

    ~Win32FormWindow() override { Unhook(); }

    TControl* FindControl(const std::string& name) override {
        auto found = FControls.find(name);
        return found == FControls.end() ? nullptr : &found->second->Control();
    }

    void Show() override {
        // The task bar's button comes with the window.
        if (HWND owner = ::GetWindow(FWindow, GW_OWNER)) ::ShowWindow(owner, SW_SHOWNA);
        ::ShowWindow(FWindow, SW_SHOWNORMAL);
        ::UpdateWindow(FWindow);
        ::SetForegroundWindow(FWindow);
        if (FFocus) ::SetFocus(FFocus);
    }

    void Close() override {
        if (FWindow) ::SendMessageA(FWindow, WM_CLOSE, 0, 0);
    }
    bool Visible() const override { return FWindow && ::IsWindowVisible(FWindow); }

private:
    void Build(const TFormDescription& d, TObject& sender, const Win32EventSink& sink) {
        FBackground = Win32Brush(::CreateSolidBrush(ToColorRef(d.Color)));
        FScale.Dpi = DpiOf(FWindow);
        FFont = Win32Font(FFontDescription, FScale);

        // Created in tab order, which is the order of the windows; the rest after.
        std::vector<const TControlDescription*> order;
        for (const TControlDescription& c : d.Controls) order.push_back(&c);
        std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) {
            return (a->TabOrder < 0 ? INT_MAX : a->TabOrder) < (b->TabOrder < 0 ? INT_MAX : b->TabOrder);
        });
        const Win32Parent parent = Parent();
        for (const TControlDescription* c : order) {
            std::unique_ptr<Win32Child> child = Make(*c, parent, sink);
            for (HWND window : child->Windows()) FChildOf[window] = child.get();
            if (!FFocus && c->TabOrder >= 0) FFocus = child->Windows().front();
            FControls.emplace(c->Name, std::move(child));
        }
        Place();
        if (d.OnClose) FOnClose = [sink, event = d.OnClose, &sender] { sink(event, &sender); };
    }

    // The window goes without closing (an error at start-up, a failed build):
    // cut from this object first, so that no handler runs, the loop doesn't
    // end, and no message on the way reaches an object that is going.
    void Unhook() {
        if (!FWindow) return;
        HWND window = std::exchange(FWindow, nullptr);
        ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        FormWindows().erase(window);
        ::DestroyWindow(window);
    }

    void RegisterFormClass(const std::string& name) {
        // The window class carries the form's class name, "TfrmMain".
        FClassName = "T" + name;
        WNDCLASSEXA existing{};
        existing.cbSize = sizeof existing;
        if (::GetClassInfoExA(::GetModuleHandleA(nullptr), FClassName.c_str(), &existing)) return;
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Win32FormWindow::Procedure;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        // No window icon: a dialog frame without one shows none in its caption,
        // and the task bar takes the program file's MAINICON.
        wc.lpszClassName = FClassName.c_str();
        ::RegisterClassExA(&wc);
    }

    Win32Parent Parent() const { return {FWindow, FScale, FFont.Handle(), ToColorRef(FFontDescription.Color)}; }

    std::unique_ptr<Win32Child> Make(const TControlDescription& c, const Win32Parent& parent,
                                     const Win32EventSink& sink) {
        switch (c.Kind) {
            case TControlKind::Label: return MakeWin32Label(c, parent);
            case TControlKind::TrackBar: return MakeWin32TrackBar(c, parent, sink);
            case TControlKind::Button: return MakeWin32Button(c, parent, sink);
            case TControlKind::ComboBox: return MakeWin32ComboBox(c, parent);
            case TControlKind::RadioGroup: return MakeWin32RadioGroup(c, parent, sink);
        }
        throw std::logic_error("unknown control kind");
    }

    // Centred on the work area of the window's monitor, at its density.
    void Place() {
        const RECT frame = FrameFor(FScale(FClientWidth), FScale(FClientHeight), FScale.Dpi);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoA(::MonitorFromWindow(FWindow, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& area = monitor.rcWork;
        ::SetWindowPos(FWindow, nullptr, area.left + (area.right - area.left - width) / 2,
                       area.top + (area.bottom - area.top - height) / 2, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // A move to a monitor of another density: fonts, controls and frame again.
    void Rescale(UINT dpi, const RECT& suggested) {
        FScale.Dpi = dpi;
        FFont = Win32Font(FFontDescription, FScale);
        const Win32Parent parent = Parent();
        for (auto& [name, child] : FControls) child->Layout(parent);
        ::SetWindowPos(FWindow, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                       suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    Win32Child* ChildOf(HWND window) const {
        auto found = FChildOf.find(window);
        return found == FChildOf.end() ? nullptr : found->second;
    }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_COMMAND:
                // IDOK and IDCANCEL come from Enter and Esc; the window has no default button.
                if (Win32Child* child = ChildOf(reinterpret_cast<HWND>(lParam)))
                    child->Command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
                return 0;
            case WM_HSCROLL:
                if (Win32Child* child = ChildOf(reinterpret_cast<HWND>(lParam)))
                    child->Scroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
                return 0;
            case WM_CTLCOLORSTATIC: {
                HDC dc = reinterpret_cast<HDC>(wParam);
                if (Win32Child* child = ChildOf(reinterpret_cast<HWND>(lParam)))
                    if (HBRUSH brush = child->StaticColors(reinterpret_cast<HWND>(lParam), dc))
                        return reinterpret_cast<LRESULT>(brush);
                ::SetTextColor(dc, ToColorRef(FFontDescription.Color));
                ::SetBkMode(dc, TRANSPARENT);
                return reinterpret_cast<LRESULT>(FBackground.Get());
            }
            case WM_ERASEBKGND: {
                RECT client;
                ::GetClientRect(FWindow, &client);
                ::FillRect(reinterpret_cast<HDC>(wParam), &client, FBackground.Get());
                return 1;
            }
            case WM_ACTIVATE:
                // Focus comes back to the control that had it, the slider at first.
                if (LOWORD(wParam) == WA_INACTIVE) {
                    if (HWND focus = ::GetFocus(); focus && ::IsChild(FWindow, focus)) FFocus = focus;
                } else if (FFocus) {
                    ::SetFocus(FFocus);
                }
                return 0;
            case WM_DPICHANGED:
                Rescale(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
                return 0;
            case WM_CLOSE:
                if (FOnClose) FOnClose();
                ::DestroyWindow(FWindow);
                return 0;
            case WM_ENDSESSION:
                // The system ends the program once this returns, with no
                // WM_CLOSE: OnClose closes the port as for the close box.
                if (wParam && FOnClose) FOnClose();
                return 0;
            case WM_DESTROY:
                FormWindows().erase(FWindow);
                FWindow = nullptr;
                // The one form is the main window: closing it ends the loop.
                ::PostQuitMessage(0);
                return 0;
        }
        return ::DefWindowProcA(FWindow, message, wParam, lParam);
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* self = static_cast<Win32FormWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
            self->FWindow = window;
            ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<Win32FormWindow*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
        if (!self || !self->FWindow) return ::DefWindowProcA(window, message, wParam, lParam);
        return self->Handle(message, wParam, lParam);
    }

    TFont FFontDescription;
    int FClientWidth;
    int FClientHeight;
    std::string FClassName;
    HWND FWindow = nullptr;
    Win32Brush FBackground;
    Win32Scale FScale;
    Win32Font FFont;
    std::map<std::string, std::unique_ptr<Win32Child>> FControls;
    std::map<HWND, Win32Child*> FChildOf;
    HWND FFocus = nullptr;
    std::function<void()> FOnClose;
};

}  // namespace

bool IsWin32FormWindow(HWND window) { return FormWindows().count(window) > 0; }

std::unique_ptr<TFormWindow> MakeWin32FormWindow(const TFormDescription& d, TObject& sender, Win32EventSink sink,
                                                 HWND owner) {
    return std::make_unique<Win32FormWindow>(d, sender, std::move(sink), owner);
}
