#pragma once

#include "WindowsApi.h"

#include <string>

// The program's own top-level window, as the desktop toolkit has it: never
// seen (no size), it owns the forms, so the task bar shows one button for
// the program with the application's title and MAINICON, not a form's
// caption. Minimising it (from the task bar) hides the forms it owns and
// restoring shows them; activating it (Alt+Tab, the task bar) passes on to
// the form, or the box, that was active last; closing it closes the forms.
class Win32ApplicationWindow {
public:
    explicit Win32ApplicationWindow(const std::string& title);
    ~Win32ApplicationWindow();
    Win32ApplicationWindow(const Win32ApplicationWindow&) = delete;
    Win32ApplicationWindow& operator=(const Win32ApplicationWindow&) = delete;

    HWND Handle() const { return FWindow; }

private:
    HWND FWindow = nullptr;
};
