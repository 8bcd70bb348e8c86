#pragma once

// The Win32 backend's own pieces, shared by its files: how a control is
// placed at the screen's density, how it hears the notifications that the
// form window receives for it, and one maker per control kind.
#include "Controls.h"
#include "FormDescription.h"
#include "WindowsApi.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// How a control reports its event: through the window's dispatcher.
using Win32EventSink = std::function<void(const TNotifyEvent&, TObject*)>;

// The density the layout was drawn at.
inline constexpr UINT DesignDpi = 96;

// Pixels at 96 dpi to pixels at the window's density.
struct Win32Scale {
    UINT Dpi = DesignDpi;
    int operator()(int value) const { return ::MulDiv(value, static_cast<int>(Dpi), static_cast<int>(DesignDpi)); }
};

// A GDI object (font, brush), deleted with its holder.
template <class Handle>
class Win32GdiObject {
public:
    Win32GdiObject() = default;
    explicit Win32GdiObject(Handle handle) : FHandle(handle) {}
    ~Win32GdiObject() { Delete(); }
    Win32GdiObject(Win32GdiObject&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}
    Win32GdiObject& operator=(Win32GdiObject&& other) noexcept {
        if (this != &other) {
            Delete();
            FHandle = std::exchange(other.FHandle, nullptr);
        }
        return *this;
    }
    Handle Get() const { return FHandle; }

private:
    void Delete() {
        if (FHandle) ::DeleteObject(FHandle);
    }

    Handle FHandle = nullptr;
};

using Win32Brush = Win32GdiObject<HBRUSH>;

// A font made for one density.
class Win32Font : public Win32GdiObject<HFONT> {
public:
    Win32Font() = default;
    Win32Font(const TFont& font, const Win32Scale& scale);
    HFONT Handle() const { return Get(); }
};

COLORREF ToColorRef(TColor color);

// What the form window passes to a control: the form, its density and font.
struct Win32Parent {
    HWND Window;
    Win32Scale Scale;
    HFONT Font;
    COLORREF TextColor;
};

// The form window's side of a control made here.
class Win32Child {
public:
    virtual ~Win32Child() = default;
    // The child windows it is made of, in tab order.
    virtual std::vector<HWND> Windows() const = 0;
    // Places and sizes the windows again, with fonts, for `parent`'s density.
    virtual void Layout(const Win32Parent& parent) = 0;
    // WM_COMMAND and WM_HSCROLL from one of its windows.
    virtual void Command(HWND, WORD) {}
    virtual void Scroll(HWND, WORD) {}
    // WM_CTLCOLORSTATIC for one of its windows; null leaves the form's colours.
    virtual HBRUSH StaticColors(HWND, HDC) { return nullptr; }
    virtual TControl& Control() = 0;
};

// Creates the child window of `className`, placed by `bounds` at the parent's density.
HWND CreateChildWindow(const Win32Parent& parent, const char* className, const std::string& text, DWORD style,
                       const TBounds& bounds);
void PlaceChildWindow(HWND window, const Win32Parent& parent, const TBounds& bounds);
std::string WindowText(HWND window);

// Each maker builds the windows for one description inside `parent`, with
// every setting applied before the event can be reported, so building runs
// no handler.
std::unique_ptr<Win32Child> MakeWin32Label(const TControlDescription& d, const Win32Parent& parent);
std::unique_ptr<Win32Child> MakeWin32TrackBar(const TControlDescription& d, const Win32Parent& parent,
                                              const Win32EventSink& sink);
std::unique_ptr<Win32Child> MakeWin32Button(const TControlDescription& d, const Win32Parent& parent,
                                            const Win32EventSink& sink);
std::unique_ptr<Win32Child> MakeWin32ComboBox(const TControlDescription& d, const Win32Parent& parent);
std::unique_ptr<Win32Child> MakeWin32RadioGroup(const TControlDescription& d, const Win32Parent& parent,
                                                const Win32EventSink& sink);

// True for the top-level windows of our forms, whose keyboard the message
// loop passes through IsDialogMessage.
bool IsWin32FormWindow(HWND window);
