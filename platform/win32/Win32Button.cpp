// TButton over a push button: never the default button.
#include "Win32Controls.h"

namespace {

class Win32Button final : public TButton, public Win32Child {
public:
    Win32Button(const TControlDescription& d, const Win32Parent& parent, const Win32EventSink& sink)
        : FName(d.Name), FBounds(d.Bounds) {
        FWindow = CreateChildWindow(parent, "BUTTON", d.Caption, WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, d.Bounds);
        if (d.OnEvent) FReport = [sink, event = d.OnEvent, this] { sink(event, this); };
    }

    const std::string& Name() const override { return FName; }
    std::string Caption() const override { return WindowText(FWindow); }
    void Caption(const std::string& text) override { ::SetWindowTextA(FWindow, text.c_str()); }

    std::vector<HWND> Windows() const override { return {FWindow}; }
    TControl& Control() override { return *this; }
    void Layout(const Win32Parent& parent) override { PlaceChildWindow(FWindow, parent, FBounds); }

    void Command(HWND, WORD code) override {
        if (code == BN_CLICKED && FReport) FReport();
    }

private:
    std::string FName;
    TBounds FBounds;
    HWND FWindow = nullptr;
    std::function<void()> FReport;
};

}  // namespace

std::unique_ptr<Win32Child> MakeWin32Button(const TControlDescription& d, const Win32Parent& parent,
                                            const Win32EventSink& sink) {
    return std::make_unique<Win32Button>(d, parent, sink);
}
