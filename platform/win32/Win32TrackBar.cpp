// TTrackBar over the common controls' trackbar.
#include "Win32Control.h"

#include <commctrl.h>

namespace {

// The desktop toolkit's slider thumb, 20 pixels long at 96 dpi.
constexpr int ThumbLength = 20;

class Win32TrackBar final : public Win32Control<TTrackBar> {
public:
    Win32TrackBar(const TControlDescription& d, const Win32Parent& parent, const Win32EventSink& sink)
        : Win32Control(d) {
        DWORD style = WS_TABSTOP | WS_GROUP | TBS_HORZ | TBS_BOTTOM | TBS_FIXEDLENGTH;
        if (!d.TickMarks) style |= TBS_NOTICKS;
        FWindow = CreateChildWindow(parent, TRACKBAR_CLASSA, "", style, d.Bounds);
        ::SendMessageA(FWindow, TBM_SETRANGEMIN, FALSE, d.Min);
        ::SendMessageA(FWindow, TBM_SETRANGEMAX, FALSE, d.Max);
        ::SendMessageA(FWindow, TBM_SETLINESIZE, 0, d.LineSize);
        ::SendMessageA(FWindow, TBM_SETPAGESIZE, 0, d.PageSize);
        ::SendMessageA(FWindow, TBM_SETPOS, TRUE, d.Position);
        Layout(parent);
        Connect(d, sink);
    }

    int Position() const override { return static_cast<int>(::SendMessageA(FWindow, TBM_GETPOS, 0, 0)); }
    void Position(int value) override {
        const int before = Position();
        ::SendMessageA(FWindow, TBM_SETPOS, TRUE, value);
        // TBM_SETPOS notifies nobody; a change made here is reported as a move.
        if (Position() != before) Report();
    }

    void Layout(const Win32Parent& parent) override {
        PlaceChildWindow(FWindow, parent, Bounds());
        ::SendMessageA(FWindow, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(parent.Scale(ThumbLength)), 0);
    }

    // Every notification is a change: moves by keys, mouse and wheel, and the
    // end of a drag or key press (TB_ENDTRACK, TB_THUMBPOSITION), moved or not.
    void Scroll(HWND, WORD) override { Report(); }
};

}  // namespace

std::unique_ptr<Win32Child> MakeWin32TrackBar(const TControlDescription& d, const Win32Parent& parent,
                                              const Win32EventSink& sink) {
    return std::make_unique<Win32TrackBar>(d, parent, sink);
}
