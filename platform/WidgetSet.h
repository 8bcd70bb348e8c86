#pragma once

#include "Controls.h"
#include "FormDescription.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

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

    // Runs on the main thread, once, when the program is about to end without
    // coming back from the loop (its display is gone). Set by the application.
    void OnEnding(std::function<void()> handler) { FOnEnding = std::move(handler); }

protected:
    void Ending() {
        if (auto handler = std::exchange(FOnEnding, nullptr)) handler();
    }

private:
    std::function<void()> FOnEnding;
};

// The toolkit this build is for.
std::unique_ptr<TWidgetSet> CreateWidgetSet(int& argc, char** argv);
