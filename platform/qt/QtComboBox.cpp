#include "QtControls.h"

#include "QtControl.h"

#include <QByteArray>
#include <QComboBox>
#include <QProxyStyle>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace {

// The drop-down's own items as a list of texts. Each item keeps its bytes as
// its data, since a port name need not be UTF-8 and QString would replace
// what isn't; the text shown is only a rendering of them.
class QtComboItems final : public TStrings {
public:
    explicit QtComboItems(QComboBox* combo) : FCombo(combo) {}

    int Count() const override { return FCombo->count(); }
    std::string Get(int index) const override {
        Check(index);
        return FCombo->itemData(index).toByteArray().toStdString();
    }
    void Put(int index, const std::string& text) override {
        Check(index);
        FCombo->setItemText(index, Shown(text));
        FCombo->setItemData(index, Bytes(text));
    }
    void Add(const std::string& text) override {
        const bool first = FCombo->count() == 0;
        FCombo->addItem(Shown(text), Bytes(text));
        // Qt selects a first item by itself; the window selects on its own.
        if (first) FCombo->setCurrentIndex(-1);
    }
    void Clear() override { FCombo->clear(); }

private:
    void Check(int index) const {
        if (index < 0 || index >= FCombo->count()) throw std::out_of_range("List index out of bounds");
    }

    static QByteArray Bytes(const std::string& text) {
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }
    // Invalid sequences show as U+FFFD; the item still opens what it names.
    static QString Shown(const std::string& text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

    QComboBox* FCombo;
};

// The toolkit's style but a plain drop-down list: a menu-like pop-up (Fusion's)
// shows every item, however many, and ignores the rows the drop-down allows.
class QtDropDownListStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

class QtComboBox final : public QtHeldControl<TComboBox, QComboBox> {
public:
    QtComboBox(const std::string& name, QComboBox* combo) : QtHeldControl(name, combo), FItems(combo) {}

    TStrings& Items() override { return FItems; }
    int ItemIndex() const override { return widget()->currentIndex(); }
    void ItemIndex(int index) override { widget()->setCurrentIndex(index); }

private:
    QtComboItems FItems;
};

}  // namespace

std::unique_ptr<TControl> MakeQtComboBox(const TControlDescription& d, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromStdString(d.Name));
    combo->setEditable(false);
    combo->setInsertPolicy(QComboBox::NoInsert);
    auto* style = new QtDropDownListStyle;
    style->setParent(combo);  // the style of this one widget, gone with it
    combo->setStyle(style);
    combo->setMaxVisibleItems(d.DropDownCount);
    combo->setGeometry(d.Bounds.Left, d.Bounds.Top, d.Bounds.Width, d.Bounds.Height);
    return std::make_unique<QtComboBox>(d.Name, combo);
}
