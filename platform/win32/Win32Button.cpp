// TButton over a push button: never the default button.
#include "Win32Control.h"

namespace {

// A click reaches the form window as WM_COMMAND; the form finds this child by its window and calls
// Command, which sends the event to the sink through Report.
class Win32Button final : public Win32Control<TButton> {
public:
    Win32Button(const TControlDescription& d, const Win32Parent& parent, const Win32EventSink& sink)
        : Win32Control(d) {
        FWindow = CreateChildWindow(parent, "BUTTON", d.Caption, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, d.Bounds);
        Connect(d, sink);
    }

    std::string Caption() const override { return WindowText(FWindow); }
    void Caption(const std::string& text) override { ::SetWindowTextA(FWindow, text.c_str()); }

    // Needed only when the density changes, as the constructor has already created the window at
    // its bounds.
    void Layout(const Win32Parent& parent) override { PlaceChildWindow(FWindow, parent, Bounds()); }

    // Other notification codes are dropped, and without an OnEvent in the description Report does
    // nothing.
    void Command(HWND, WORD code) override {
        if (code == BN_CLICKED) Report();
    }
};

}  // namespace

std::unique_ptr<Win32Child> MakeWin32Button(const TControlDescription& d, const Win32Parent& parent,
                                            const Win32EventSink& sink) {
    return std::make_unique<Win32Button>(d, parent, sink);
}
