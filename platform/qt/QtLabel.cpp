/*
 * Builds a plain-text QLabel from a control description and wraps it as a TLabel. The factory
 * settles font, colours and geometry on the widget first, then sets the text through the wrapper,
 * so the first caption takes the same auto-size path as later ones.
 */
#include "QtControls.h"

#include "QtControl.h"

#include <QLabel>

namespace {

class QtLabel final : public QtHeldControl<TLabel, QLabel> {
public:
    QtLabel(const TControlDescription& d, QLabel* label) : QtHeldControl(d.Name, label), FAutoSize(d.AutoSize) {}

    std::string Caption() const override { return widget()->text().toStdString(); }
    void Caption(const std::string& text) override {
        widget()->setText(QString::fromStdString(text));
        if (FAutoSize) widget()->adjustSize();
    }

private:
    bool FAutoSize;
};

}  // namespace

std::unique_ptr<TControl> MakeQtLabel(const TControlDescription& d, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromStdString(d.Name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMargin(0);
    label->setIndent(0);
    label->setContentsMargins(0, 0, 0, 0);
    QPalette palette = label->palette();
    if (d.Font) {
        label->setFont(ToQFont(*d.Font));
        palette.setColor(QPalette::WindowText, ToQColor(d.Font->Color, palette));
    }
    if (d.Color) {
        palette.setColor(QPalette::Window, ToQColor(*d.Color, palette));
        // Without this flag a child label paints no background of its own, and the palette's
        // Window colour would not show.
        label->setAutoFillBackground(true);
    }
    label->setPalette(palette);
    label->setGeometry(d.Bounds.Left, d.Bounds.Top, d.Bounds.Width, d.Bounds.Height);
    auto control = std::make_unique<QtLabel>(d, label);
    // Comes after setGeometry: with auto-size on, adjustSize replaces the described width and
    // height.
    control->Caption(d.Caption);
    return control;
}
