// TLabel over a STATIC window: an opaque colour when the description gives
// one, and a size that follows the text when AutoSize is on.
#include "Win32Control.h"

namespace {

class Win32Label final : public Win32Control<TLabel> {
public:
    Win32Label(const TControlDescription& d, const Win32Parent& parent)
        : Win32Control(d), FAutoSize(d.AutoSize), FFontDescription(d.Font),
          FFontColor(d.Font ? ToColorRef(d.Font->Color) : parent.TextColor) {
        // Without a colour the brush stays empty, which is how StaticColors knows to leave the
        // background to the form.
        if (d.Color) {
            FBackColor = ToColorRef(*d.Color);
            FBrush = Win32Brush(::CreateSolidBrush(FBackColor));
        }
        // The text starts at the top-left corner; "&" is shown as it is.
        FWindow = CreateChildWindow(parent, "STATIC", d.Caption, SS_LEFT | SS_NOPREFIX, d.Bounds);
        Layout(parent);
    }

    std::string Caption() const override { return WindowText(FWindow); }
    void Caption(const std::string& text) override {
        ::SetWindowTextA(FWindow, text.c_str());
        if (FAutoSize) FitText();
    }

    void Layout(const Win32Parent& parent) override {
        if (FFontDescription) FFont = Win32Font(*FFontDescription, parent.Scale);
        // A label without a font of its own borrows the form's, which the form owns and remakes
        // for a new density.
        HFONT font = FFontDescription ? FFont.Handle() : parent.Font;
        PlaceChildWindow(FWindow, {parent.Window, parent.Scale, font, parent.TextColor}, Bounds());
        // Has to follow the placing, which sets the size from the description again; fitting then
        // replaces that size.
        if (FAutoSize) FitText();
    }

    HBRUSH StaticColors(HWND, HDC dc) override {
        ::SetTextColor(dc, FFontColor);
        if (!FBrush.Get()) return nullptr;
        ::SetBkColor(dc, FBackColor);
        ::SetBkMode(dc, OPAQUE);
        return FBrush.Get();
    }

private:
    // Measures with the font the window was given, as a device context from GetDC starts with the
    // system font. The width comes from the text and the height from the font, so an empty caption
    // is 0 wide but still one line high. The result is already in pixels and isn't scaled again;
    // the position stays.
    void FitText() {
        HDC dc = ::GetDC(FWindow);
        HGDIOBJ previous = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(FWindow, WM_GETFONT, 0, 0)));
        const std::string text = WindowText(FWindow);
        SIZE size{};
        ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        TEXTMETRICA metrics{};
        ::GetTextMetricsA(dc, &metrics);
        ::SelectObject(dc, previous);
        ::ReleaseDC(FWindow, dc);
        ::SetWindowPos(FWindow, nullptr, 0, 0, size.cx, metrics.tmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    bool FAutoSize;
    std::optional<TFont> FFontDescription;
    Win32Font FFont;
    COLORREF FFontColor;
    // Used only when FBrush holds a brush.
    COLORREF FBackColor = 0;
    Win32Brush FBrush;
};

}  // namespace

std::unique_ptr<Win32Child> MakeWin32Label(const TControlDescription& d, const Win32Parent& parent) {
    return std::make_unique<Win32Label>(d, parent);
}
