/*
 * Builds a fixed-size window and its controls from a description, and hands control events and the
 * closing to one sink. The constructor makes the top-level widget first, since each control's
 * widget is created inside it, then sets the tab order and connects OnClose last. Afterwards the
 * controls are found by name.
 */
#include "QtControls.h"
#include "WidgetSet.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The top-level widget: reports the close box to the window's OnClose.
class QtFormWidget final : public QWidget {
public:
    std::function<void()> OnClose;

protected:
    // The handler runs while the window is still open. The event is accepted whatever it did, so
    // it can't refuse the close.
    void closeEvent(QCloseEvent* event) override {
        if (OnClose) OnClose();
        event->accept();
    }
};

class QtFormWindow final : public TFormWindow {
public:
    QtFormWindow(const TFormDescription& d, TObject& sender, QtEventSink sink) {
        FWidget = std::make_unique<QtFormWidget>();
        FWidget->setObjectName(QString::fromStdString(d.Name));
        FWidget->setWindowTitle(QString::fromStdString(d.Caption));
        // Fixed dialog frame with the close box only.
        FWidget->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
        FWidget->setFixedSize(d.ClientWidth, d.ClientHeight);
        FWidget->setFont(ToQFont(d.Font));
        // Starts from the widget's own palette, so that the roles not set here keep the toolkit's
        // colours.
        QPalette palette = FWidget->palette();
        palette.setColor(QPalette::Window, ToQColor(d.Color, palette));
        palette.setColor(QPalette::WindowText, ToQColor(d.Font.Color, palette));
        FWidget->setPalette(palette);
        FWidget->setAutoFillBackground(true);

        std::vector<std::pair<int, QWidget*>> tabOrder;
        for (const TControlDescription& c : d.Controls) {
            std::unique_ptr<TControl> control = Make(c, sink);
            QWidget* widget = QtWidgetOf(*control);
            // A negative TabOrder keeps the control out of the chain, and neither Tab nor a click
            // gives it the focus.
            if (c.TabOrder >= 0) tabOrder.emplace_back(c.TabOrder, widget);
            else widget->setFocusPolicy(Qt::NoFocus);
            FControls.emplace(c.Name, std::move(control));
        }
        std::sort(tabOrder.begin(), tabOrder.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        // Links neighbours after sorting: orders 2, 0, 1 become 0, 1, 2, linked as 0 to 1 and 1 to
        // 2. With fewer than two controls nothing is linked.
        for (std::size_t i = 1; i < tabOrder.size(); ++i)
            QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
        // The lowest TabOrder gets the focus when the window is shown.
        if (!tabOrder.empty()) FFirstFocus = tabOrder.front().second;

        // Holds the sender by reference: it must live as long as the window can be closed.
        if (d.OnClose) FWidget->OnClose = [sink, event = d.OnClose, &sender] { sink(event, &sender); };
    }

    // Null when no control has that name; the window keeps ownership of what it returns.
    TControl* FindControl(const std::string& name) override {
        auto found = FControls.find(name);
        return found == FControls.end() ? nullptr : found->second.get();
    }

    void Show() override {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Centres on the area free of panels. For 1920 by 1040 at the origin the centre is
            // (959, 519), so a 400 by 300 window goes to (759, 369).
            FWidget->move(area.center() - QPoint(FWidget->width() / 2, FWidget->height() / 2));
        }
        FWidget->show();
        if (FFirstFocus) FFirstFocus->setFocus(Qt::ActiveWindowFocusReason);
    }

    // Goes through closeEvent, so OnClose runs as it does for the close box.
    void Close() override { FWidget->close(); }
    bool Visible() const override { return FWidget->isVisible(); }

private:
    std::unique_ptr<TControl> Make(const TControlDescription& c, const QtEventSink& sink) {
        switch (c.Kind) {
            case TControlKind::Label: return MakeQtLabel(c, FWidget.get());
            case TControlKind::TrackBar: return MakeQtTrackBar(c, FWidget.get(), sink);
            case TControlKind::Button: return MakeQtButton(c, FWidget.get(), sink);
            case TControlKind::ComboBox: return MakeQtComboBox(c, FWidget.get());
            case TControlKind::RadioGroup: return MakeQtRadioGroup(c, FWidget.get(), sink);
        }
        return nullptr;
    }

    // The views outlive their widgets, which the top-level widget deletes,
    // but nothing calls them by then.
    std::map<std::string, std::unique_ptr<TControl>> FControls;
    // Declared after the views so that it is destroyed before them, taking the control widgets
    // with it.
    std::unique_ptr<QtFormWidget> FWidget;
    QWidget* FFirstFocus = nullptr;
};

}  // namespace

std::unique_ptr<TFormWindow> MakeQtFormWindow(const TFormDescription& d, TObject& sender, QtEventSink sink) {
    return std::make_unique<QtFormWindow>(d, sender, std::move(sink));
}
