// Fonts, colours and child windows shared by the Win32 controls.
#include "Win32Controls.h"

#include <vector>

// The height goes through the scale with its sign intact as far as CreateFontA sees it: there a
// negative value asks for character height, a positive one for cell height and 0 for a default.
// Width 0 lets the font mapper choose.
Win32Font::Win32Font(const TFont& font, const Win32Scale& scale)
    : Win32GdiObject(::CreateFontA(scale(font.Height), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str())) {}

// System colours are looked up at each call, so a changed desktop scheme shows at the next lookup.
COLORREF ToColorRef(TColor color) {
    switch (color) {
        case TColor::clBtnFace: return ::GetSysColor(COLOR_BTNFACE);
        case TColor::clWindowText: return ::GetSysColor(COLOR_WINDOWTEXT);
        case TColor::clBlack: return RGB(0, 0, 0);
        case TColor::clRed: return RGB(255, 0, 0);
    }
    return RGB(0, 0, 0);
}

HWND CreateChildWindow(const Win32Parent& parent, const char* className, const std::string& text, DWORD style,
                       const TBounds& bounds) {
    const Win32Scale& s = parent.Scale;
    HWND window = ::CreateWindowExA(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, s(bounds.Left),
                                    s(bounds.Top), s(bounds.Width), s(bounds.Height), parent.Window, nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
    // Checked before WM_SETFONT, which would otherwise go to a null handle.
    if (!window) throw std::runtime_error(std::string("can't create a ") + className);
    ::SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(parent.Font), FALSE);
    return window;
}

// The font is sent again with the bounds because both depend on the parent's scale; TRUE repaints
// at once. SWP_NOZORDER keeps the siblings' order, which dialog navigation also uses as tab order.
void PlaceChildWindow(HWND window, const Win32Parent& parent, const TBounds& bounds) {
    const Win32Scale& s = parent.Scale;
    ::SetWindowPos(window, nullptr, s(bounds.Left), s(bounds.Top), s(bounds.Width), s(bounds.Height),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(parent.Font), TRUE);
}

std::string WindowText(HWND window) {
    // One more for the terminating null, so empty text still gives a one-byte buffer.
    std::vector<char> text(static_cast<std::size_t>(::GetWindowTextLengthA(window)) + 1);
    const int length = ::GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    return std::string(text.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}
