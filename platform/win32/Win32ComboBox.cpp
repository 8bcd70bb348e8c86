// TComboBox over a pick-only drop-down list, in the order items are added.
#include "Win32Control.h"

#include <commctrl.h>

#include <stdexcept>
#include <vector>

namespace {

// The drop-down's own items as a list of texts.
class Win32ComboItems final : public TStrings {
public:
    explicit Win32ComboItems(HWND& combo) : FCombo(combo) {}

    int Count() const override { return static_cast<int>(::SendMessageA(FCombo, CB_GETCOUNT, 0, 0)); }
    // The length comes first, to size the buffer: it leaves out the closing null that CB_GETLBTEXT
    // also writes, hence the extra char.
    std::string Get(int index) const override {
        Check(index);
        const LRESULT length = ::SendMessageA(FCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
        std::vector<char> text(static_cast<std::size_t>(length) + 1);
        ::SendMessageA(FCombo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
        return std::string(text.data(), static_cast<std::size_t>(length));
    }
    // A combo box has no message to change an item's text, so the item is deleted and inserted
    // again at the same index. Deleting the selected item clears the selection: with item 1
    // selected, Put(1, ...) has to select 1 again afterwards.
    void Put(int index, const std::string& text) override {
        Check(index);
        const LRESULT selected = ::SendMessageA(FCombo, CB_GETCURSEL, 0, 0);
        ::SendMessageA(FCombo, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
        ::SendMessageA(FCombo, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
        if (selected == index) ::SendMessageA(FCombo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    void Add(const std::string& text) override {
        ::SendMessageA(FCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void Clear() override { ::SendMessageA(FCombo, CB_RESETCONTENT, 0, 0); }

private:
    // The count is asked from the window each time, so an index equal to Count() is refused and
    // Put can't append.
    void Check(int index) const {
        if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
    }

    // A reference, because the list is built before the combo box window exists: it sees the
    // handle once the constructor body has set FWindow.
    HWND& FCombo;
};

class Win32ComboBox final : public Win32Control<TComboBox> {
public:
    Win32ComboBox(const TControlDescription& d, const Win32Parent& parent)
        : Win32Control(d), FItemHeight(d.ItemHeight), FDropDownCount(d.DropDownCount), FItems(FWindow) {
        // No CBS_SORT: items stay in the order they come.
        FWindow = CreateChildWindow(parent, "COMBOBOX", "", WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST,
                                    WithList(d.Bounds));
        // Creation doesn't set the item height or the number of visible rows; Layout does.
        Layout(parent);
    }

    TStrings& Items() override { return FItems; }
    // CB_ERR, which is -1, when nothing is selected.
    int ItemIndex() const override { return static_cast<int>(::SendMessageA(FWindow, CB_GETCURSEL, 0, 0)); }
    // An index of -1, or one past the end, clears the selection.
    void ItemIndex(int index) override { ::SendMessageA(FWindow, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

    void Layout(const Win32Parent& parent) override {
        PlaceChildWindow(FWindow, parent, WithList(Bounds()));
        ::SendMessageA(FWindow, CB_SETITEMHEIGHT, 0, parent.Scale(FItemHeight));
        ::SendMessageA(FWindow, CB_SETMINVISIBLE, static_cast<WPARAM>(FDropDownCount), 0);
    }

private:
    // A combo box window's height includes its open list.
    TBounds WithList(TBounds bounds) const {
        // In 96 dpi units, scaled later with the rest. A box 21 high with 8 rows of 16 becomes 21
        // + 8 * 16 + 2 = 151. The parameter is a copy, so the stored bounds keep the closed
        // height.
        bounds.Height += FDropDownCount * FItemHeight + 2;
        return bounds;
    }

    int FItemHeight;
    int FDropDownCount;
    Win32ComboItems FItems;
};

}  // namespace

std::unique_ptr<Win32Child> MakeWin32ComboBox(const TControlDescription& d, const Win32Parent& parent) {
    return std::make_unique<Win32ComboBox>(d, parent);
}
