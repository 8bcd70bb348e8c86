/*
 * Builds a group box of radio buttons in columns and presents it as a TRadioGroup. Button ids
 * equal item indexes, so the QButtonGroup alone holds the selection. The factory sets the first
 * index before connecting the toggle signal, so building sends no event; a later move to another
 * item, by user or code, does.
 */
#include "QtControls.h"

#include "QtControl.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>

namespace {

class QtRadioGroup final : public QtHeldControl<TRadioGroup, QGroupBox> {
public:
    QtRadioGroup(const std::string& name, QGroupBox* box, QButtonGroup* buttons)
        : QtHeldControl(name, box), FButtons(buttons) {}

    // Gives -1 while no button is checked.
    int ItemIndex() const override { return FButtons->checkedId(); }
    void ItemIndex(int index) override {
        if (QAbstractButton* button = FButtons->button(index)) {
            button->setChecked(true);
        } else if (QAbstractButton* checked = FButtons->checkedButton()) {
            // An exclusive group won't let its checked button be unchecked, so exclusivity is
            // lifted for that one call. An index without a button, such as -1, clears the
            // selection here.
            FButtons->setExclusive(false);
            checked->setChecked(false);
            FButtons->setExclusive(true);
        }
    }

private:
    QButtonGroup* FButtons;
};

}  // namespace

std::unique_ptr<TControl> MakeQtRadioGroup(const TControlDescription& d, QWidget* parent, const QtEventSink& sink) {
    auto* box = new QGroupBox(QString::fromStdString(d.Caption), parent);
    box->setObjectName(QString::fromStdString(d.Name));
    box->setGeometry(d.Bounds.Left, d.Bounds.Top, d.Bounds.Width, d.Bounds.Height);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(8, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);
    auto* buttons = new QButtonGroup(box);
    const int columns = d.Columns < 1 ? 1 : d.Columns;
    // Rounded up: 5 items in 2 columns give (5 + 1) / 2 = 3 rows, so item 3 goes to row 0, column
    // 1. Without items this is 0, but then the loop dividing by it doesn't run.
    const int rows = (static_cast<int>(d.Items.size()) + columns - 1) / columns;
    for (int i = 0; i < static_cast<int>(d.Items.size()); ++i) {
        auto* radio = new QRadioButton(QString::fromStdString(d.Items[static_cast<std::size_t>(i)]), box);
        buttons->addButton(radio, i);
        // Items run down each column first, as the desktop's radio groups do.
        grid->addWidget(radio, i % rows, i / rows);
    }
    auto control = std::make_unique<QtRadioGroup>(d.Name, box, buttons);
    control->ItemIndex(d.ItemIndex);
    if (d.OnEvent) {
        TControl* sender = control.get();
        // Only a move to another item is a click: the newly checked one reports.
        QObject::connect(buttons, &QButtonGroup::idToggled, box,
                         [sink, event = d.OnEvent, sender](int, bool checked) {
                             if (checked) sink(event, sender);
                         });
    }
    return control;
}
