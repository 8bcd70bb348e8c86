// TRadioGroup as a group box with one radio button per item, the buttons
// siblings of the box so that their notifications reach the form.
#include "Win32Control.h"

#include <algorithm>

namespace {

// Its main window is the group box.
class Win32RadioGroup final : public Win32Control<TRadioGroup> {
public:
    Win32RadioGroup(const TControlDescription& d, const Win32Parent& parent, const Win32EventSink& sink)
        : Win32Control(d), FColumns(std::max(1, d.Columns)) {
        FWindow = CreateChildWindow(parent, "BUTTON", d.Caption, BS_GROUPBOX | WS_GROUP, d.Bounds);
        for (std::size_t i = 0; i < d.Items.size(); ++i) {
            // The first starts the group that the arrow keys move within.
            const DWORD style = BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0);
            FButtons.push_back(CreateChildWindow(parent, "BUTTON", d.Items[i], style, d.Bounds));
        }
        Layout(parent);
        Check(d.ItemIndex);
        Connect(d, sink);
    }

    int ItemIndex() const override { return FItemIndex; }
    void ItemIndex(int index) override {
        const int before = FItemIndex;
        Check(index);
        if (FItemIndex != before) Report();
    }

    std::vector<HWND> Windows() const override {
        std::vector<HWND> windows{FWindow};
        windows.insert(windows.end(), FButtons.begin(), FButtons.end());
        return windows;
    }
    // The desktop toolkit's arrangement: items down each column first, the
    // columns sharing the width, the rows the height below the caption.
    void Layout(const Win32Parent& parent) override {
        PlaceChildWindow(FWindow, parent, Bounds());
        if (FButtons.empty()) return;
        HDC dc = ::GetDC(FWindow);
        HGDIOBJ previous = ::SelectObject(dc, parent.Font);
        TEXTMETRICA metrics{};
        ::GetTextMetricsA(dc, &metrics);
        ::SelectObject(dc, previous);
        ::ReleaseDC(FWindow, dc);

        const Win32Scale& s = parent.Scale;
        const TBounds& bounds = Bounds();
        const int count = static_cast<int>(FButtons.size());
        const int perColumn = (count + FColumns - 1) / FColumns;
        const int width = (s(bounds.Width) - s(10)) / FColumns;
        const int rowsHeight = s(bounds.Height) - metrics.tmHeight - s(5);
        const int height = rowsHeight / perColumn;
        const int top = metrics.tmHeight + s(1) + (rowsHeight % perColumn) / 2;
        for (int i = 0; i < count; ++i) {
            ::SetWindowPos(FButtons[static_cast<std::size_t>(i)], nullptr, s(bounds.Left) + (i / perColumn) * width + s(8),
                           s(bounds.Top) + (i % perColumn) * height + top, width, height,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            ::SendMessageA(FButtons[static_cast<std::size_t>(i)], WM_SETFONT, reinterpret_cast<WPARAM>(parent.Font), TRUE);
        }
    }

    // An automatic radio button reports every click, also on the item that
    // is already selected; only a move to another item counts.
    void Command(HWND from, WORD code) override {
        if (code != BN_CLICKED) return;
        const auto found = std::find(FButtons.begin(), FButtons.end(), from);
        if (found == FButtons.end()) return;
        const int index = static_cast<int>(found - FButtons.begin());
        if (index == FItemIndex) return;
        Check(index);
        Report();
    }

private:
    void Check(int index) {
        FItemIndex = index >= 0 && index < static_cast<int>(FButtons.size()) ? index : -1;
        for (std::size_t i = 0; i < FButtons.size(); ++i)
            ::SendMessageA(FButtons[i], BM_SETCHECK,
                           static_cast<int>(i) == FItemIndex ? BST_CHECKED : BST_UNCHECKED, 0);
    }

    int FColumns;
    std::vector<HWND> FButtons;
    int FItemIndex = -1;
};

}  // namespace

std::unique_ptr<Win32Child> MakeWin32RadioGroup(const TControlDescription& d, const Win32Parent& parent,
                                                const Win32EventSink& sink) {
    return std::make_unique<Win32RadioGroup>(d, parent, sink);
}
