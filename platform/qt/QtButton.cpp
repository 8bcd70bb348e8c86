/*
 * Builds a push button from its description and wraps it in a control that reads and writes the
 * caption as UTF-8. Clicks go to the sink with the description's event and the control as sender.
 */
#include "QtControls.h"

#include "QtControl.h"

#include <QPushButton>

namespace {

class QtButton final : public QtHeldControl<TButton, QPushButton> {
public:
    using QtHeldControl::QtHeldControl;

    std::string Caption() const override { return widget()->text().toStdString(); }
    void Caption(const std::string& text) override { widget()->setText(QString::fromStdString(text)); }
};

}  // namespace

std::unique_ptr<TControl> MakeQtButton(const TControlDescription& d, QWidget* parent, const QtEventSink& sink) {
    auto* button = new QPushButton(QString::fromStdString(d.Caption), parent);
    button->setObjectName(QString::fromStdString(d.Name));
    // No default button: Enter doesn't press it.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(d.Bounds.Left, d.Bounds.Top, d.Bounds.Width, d.Bounds.Height);
    auto control = std::make_unique<QtButton>(d.Name, button);
    if (d.OnEvent) {
        TControl* sender = control.get();
        // The lambda copies the sink and event but holds the control by bare pointer, so the
        // control must outlive the clicks. With the button as context, the connection goes when
        // the button does.
        QObject::connect(button, &QPushButton::clicked, button,
                         [sink, event = d.OnEvent, sender] { sink(event, sender); });
    }
    return control;
}
