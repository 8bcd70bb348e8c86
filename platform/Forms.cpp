#include "Forms.h"

#include "Application.h"

TForm::~TForm() = default;

void TForm::Create(const TFormDescription& description) {
    FWindow = Application->WidgetSet().CreateFormWindow(
        description, *this,
        [](const TNotifyEvent& handler, TObject* sender) { Application->Dispatch(handler, sender); });
    FOnClose = description.OnClose;
    Loaded();
    // An error here is reported before the window is shown; it still opens.
    Application->Dispatch(description.OnCreate, this);
}

void TForm::Show() { FWindow->Show(); }
void TForm::Close() { FWindow->Close(); }
void TForm::DoClose() {
    if (!FOnClose) return;
    try {
        FOnClose(this);
    } catch (...) {
        // No window is left to show it in.
    }
}
bool TForm::Visible() const { return FWindow->Visible(); }
