#pragma once

#include "Controls.h"
#include "FormDescription.h"

#include <memory>
#include <string>

// A toolkit's window, built whole from a description.
class TFormWindow {
public:
    virtual ~TFormWindow() = default;

    // The control of that name; null when there is none.
    virtual TControl* FindControl(const std::string& name) = 0;
    virtual void Show() = 0;
    // Closes as the close box does: OnClose runs first.
    virtual void Close() = 0;
    virtual bool Visible() const = 0;
};

// The one piece of the window layer that differs per toolkit.
class TWidgetSet {
public:
    virtual ~TWidgetSet() = default;

    // Builds the window and all its controls; runs no handler. The window
    // calls `dispatch` for every event, so errors are caught in one place.
    virtual std::unique_ptr<TFormWindow> CreateFormWindow(
        const TFormDescription& description, TObject& sender,
        std::function<void(const TNotifyEvent&, TObject*)> dispatch) = 0;
    // The error box: error icon, one OK button, modal to the whole program.
    virtual void ShowErrorBox(const std::string& text, const std::string& caption) = 0;
    // The message loop; returns when the main window has closed.
    virtual int Run() = 0;
    // Full path of the running program file.
    virtual std::string ProgramFile() const = 0;
};

// The toolkit this build is for.
std::unique_ptr<TWidgetSet> CreateWidgetSet(int& argc, char** argv);
