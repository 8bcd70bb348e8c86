/*
 * Builds a horizontal QSlider behind a TTrackBar and reports its movement to the event sink. Value
 * changes, the end of a drag and key releases share one report, so a single gesture can report
 * more than once. Range and position are set before connecting and raise no event, while a later
 * Position call that changes the value does.
 */
#include "QtControls.h"

#include "QtControl.h"

#include <QEvent>
#include <QSlider>

namespace {

class QtTrackBar final : public QtHeldControl<TTrackBar, QSlider> {
public:
    using QtHeldControl::QtHeldControl;

    int Position() const override { return widget()->value(); }
    void Position(int value) override { widget()->setValue(value); }
};

// Reports the end of a key press, as the end of a drag is reported.
class KeyReleaseReporter final : public QObject {
public:
    KeyReleaseReporter(QObject* parent, std::function<void()> report) : QObject(parent), FReport(std::move(report)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Runs before the slider handles the release, whichever key it is; the event is then
        // passed on.
        if (event->type() == QEvent::KeyRelease) FReport();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FReport;
};

}  // namespace

std::unique_ptr<TControl> MakeQtTrackBar(const TControlDescription& d, QWidget* parent, const QtEventSink& sink) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromStdString(d.Name));
    slider->setRange(d.Min, d.Max);
    // The value is clamped to the range, so setRange comes first: a new slider spans 0 to 99 and
    // would cut 150 to 99.
    slider->setValue(d.Position);
    slider->setSingleStep(d.LineSize);
    slider->setPageStep(d.PageSize);
    slider->setTickPosition(d.TickMarks ? QSlider::TicksBelow : QSlider::NoTicks);
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setGeometry(d.Bounds.Left, d.Bounds.Top, d.Bounds.Width, d.Bounds.Height);
    auto control = std::make_unique<QtTrackBar>(d.Name, slider);
    if (d.OnEvent) {
        TControl* sender = control.get();
        auto report = [sink, event = d.OnEvent, sender] { sink(event, sender); };
        QObject::connect(slider, &QSlider::valueChanged, slider, report);
        // The end of a drag is reported even when the position ends unchanged.
        QObject::connect(slider, &QSlider::sliderReleased, slider, report);
        slider->installEventFilter(new KeyReleaseReporter(slider, report));
    }
    return control;
}
