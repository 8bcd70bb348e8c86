#pragma once

#include "Exception.h"
#include "WidgetSet.h"

#include <exception>
#include <memory>
#include <string>

class TForm;

// The toolkit found no display to show the window on. The text says so and
// what to do, for standard error.
class ENoDisplay : public Exception {
public:
    using Exception::Exception;
};

// The program's toolkit, message loop and default error report.
class TApplication {
public:
    // Raises ENoDisplay when there is no display to show a window on.
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Runs the message loop until the main window closes, or it is asked
    // from outside to end (a signal, the end of the session), which closes
    // the main window as its close box does.
    int Run(TForm& mainForm);

    // Runs an event handler; an error that leaves it is reported here.
    void Dispatch(const TNotifyEvent& handler, TObject* sender) noexcept;
    void ShowException(const std::exception& error) noexcept;

    // The caption of every error box.
    std::string Title() const;
    TWidgetSet& WidgetSet() { return *FWidgetSet; }

private:
    // The program ends without coming back from the loop: the workers stop
    // and the main form's OnClose runs, so that ports are closed.
    void Ending() noexcept;

    std::unique_ptr<TWidgetSet> FWidgetSet;
    TForm* FMainForm = nullptr;
};

// The one application object, set while it exists.
extern TApplication* Application;

// The default title of a program file: its name without folder and without
// everything from the first point on, all but the first character in lower
// case ("/opt/SimBalanza.exe" gives "Simbalanza").
std::string ApplicationTitle(const std::string& programFile);
// An error message as the error box shows it: a point is added unless the
// last byte is a point, a blank or any other byte at or below its code.
std::string ErrorBoxText(const std::string& message);
