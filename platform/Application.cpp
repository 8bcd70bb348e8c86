/*
 * Ties the toolkit's message loop to the main form and turns errors that leave event handlers into
 * an error box. Run holds the form's address only while the loop runs, so that Ending can close
 * the form if the loop won't return. Dispatch hands what it catches to ShowException.
 */
#include "Application.h"

#include "Forms.h"
#include "Thread.h"

#include <cctype>
#include <stdexcept>

TApplication* Application = nullptr;

std::string ApplicationTitle(const std::string& programFile) {
    const auto folderEnd = programFile.find_last_of("/\\");
    std::string title =
        folderEnd == std::string::npos ? programFile : programFile.substr(folderEnd + 1);
    // Cuts at the first point, so "a.b.exe" gives "a".
    title = title.substr(0, title.find('.'));
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
    return title;
}

std::string ErrorBoxText(const std::string& message) {
    // The cast makes bytes from 128 up compare above '.', so a message ending in an accented UTF-8
    // letter gets its point too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

TApplication::TApplication(int& argc, char** argv) : FWidgetSet(CreateWidgetSet(argc, argv)) {
    // Throwing here runs no destructor, so Application still points to the first object.
    if (Application != nullptr) throw std::logic_error("one application object only");
    Application = this;
    FWidgetSet->OnEnding([this] { Ending(); });
}

TApplication::~TApplication() { Application = nullptr; }

int TApplication::Run(TForm& mainForm) {
    FMainForm = &mainForm;
    mainForm.Show();
    const int status = FWidgetSet->Run();
    FMainForm = nullptr;
    return status;
}

void TApplication::Ending() noexcept {
    // No hand-off may touch the window now; the link's worker stops by itself.
    EndThreads(std::chrono::seconds(1));
    // Null outside Run, when there is no form to close.
    if (FMainForm) FMainForm->DoClose();
}

void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender) noexcept {
    if (!handler) return;
    try {
        handler(sender);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
}

void TApplication::ShowException(const std::exception& error) noexcept {
    try {
        FWidgetSet->ShowErrorBox(ErrorBoxText(error.what()), Title());
    } catch (...) {
        // Nothing is left to report with; the program goes on.
    }
}

std::string TApplication::Title() const { return ApplicationTitle(FWidgetSet->ProgramFile()); }
