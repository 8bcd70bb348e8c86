#pragma once

#include "WidgetSet.h"

#include <exception>
#include <memory>
#include <string>

class TForm;

// The program's toolkit, message loop and default error report.
class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Runs the message loop until the main window closes.
    int Run(TForm& mainForm);

    // Runs an event handler; an error that leaves it is reported here.
    void Dispatch(const TNotifyEvent& handler, TObject* sender) noexcept;
    void ShowException(const std::exception& error) noexcept;

    // The caption of every error box.
    std::string Title() const;
    TWidgetSet& WidgetSet() { return *FWidgetSet; }

private:
    std::unique_ptr<TWidgetSet> FWidgetSet;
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
