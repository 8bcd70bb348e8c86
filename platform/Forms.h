#pragma once

#include "Controls.h"
#include "FormDescription.h"
#include "WidgetSet.h"

#include <memory>
#include <stdexcept>
#include <string>

// Base of the program's windows. A window is built whole from its
// description, then its fields are bound (Loaded), then OnCreate runs.
class TForm : public TObject {
public:
    ~TForm() override;

    void Show();
    // As the close box: OnClose runs, then the window closes.
    void Close();
    // OnClose alone, for a program that ends without its window closing (its
    // display is gone): the toolkit is not asked to do anything, and an error
    // is dropped.
    void DoClose();
    bool Visible() const;

protected:
    TForm() = default;

    // The most derived constructor calls this once with its description.
    void Create(const TFormDescription& description);
    // Binds the window's fields to its controls, before OnCreate runs.
    virtual void Loaded() {}

    template <class Control>
    Control* FindComponent(const std::string& name) {
        auto* control = dynamic_cast<Control*>(FWindow->FindControl(name));
        if (control == nullptr) throw std::logic_error("no control " + name);
        return control;
    }

private:
    std::unique_ptr<TFormWindow> FWindow;
    TNotifyEvent FOnClose;
};
