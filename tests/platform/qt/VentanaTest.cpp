/*
 * Plays the user and the host against the real main window and checks what each would see. Tests
 * that need ports fill mapa before Open(), as the port list is ready once the window shows;
 * PressIniciar() then starts or stops the link, and Exchange() sends a request through a
 * pseudo-terminal while the event loop runs so that the window can answer. The decimal separator
 * is a global that the window and the tests share, so TearDown() puts the point back. A port
 * counts as freed when a second link can open it.
 */
#include "Application.h"
#include "ErrorBoxWatcher.h"
#include "FakeDeviceMap.h"
#include "MainThread.h"
#include "PtyPair.h"
#include "QtLoop.h"
#include "TempFolder.h"
#include "WindowDriver.h"
#include "uPeso.h"
#include "ufrmMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <clocale>
#include <unistd.h>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The real window over a device map of the test's own; the test plays the
// user through the real widgets and a host through a pseudo-terminal.
class Ventana : public ::testing::Test {
protected:
    // A test that opens several windows resets frm before the next call. Otherwise the new window
    // would be built while the old one is still visible, and Find() could return a widget of the
    // old one.
    void Open() {
        frm = std::make_unique<TfrmMain>(FakeMapMaker(mapa));
        frm->Show();
    }

    // SeparadorDecimal outlives the window, so a comma left by one test would reach the next.
    void TearDown() override {
        frm.reset();
        SeparadorDecimal = '.';
    }

    template <class Widget>
    Widget* Find(const char* name) {
        return FindInMainWindow<Widget>(name);
    }

    // The text must match exactly. Callers use the result unchecked, so it has to be a caption of
    // the group.
    QRadioButton* Radio(const char* text) {
        for (auto* radio : Find<QGroupBox>("rdgSeparador")->findChildren<QRadioButton*>())
            if (radio->text() == text) return radio;
        return nullptr;
    }

    // Declared before frm and so destroyed after it, since the window's map maker is built over
    // this state.
    FakeDeviceMapState mapa;
    std::unique_ptr<TfrmMain> frm;
};

TEST_F(Ventana, StartsAtZeroWithThePointAndTheFirstPortWhateverTheLocale) {
    // Three sources of a decimal comma: the C locale, Qt's default locale and a separator left
    // over. Where the Spanish locale isn't installed setlocale changes nothing, but the other two
    // still apply.
    std::setlocale(LC_ALL, "es_ES.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    SeparadorDecimal = ',';
    // Each pair is a value's name and its data; the list shows the data, here ttyUSB0.
    mapa.values = {{"/dev/ttyUSB0", "ttyUSB0"}, {"/dev/ttyUSB1", "ttyUSB1"}};

    Open();

    EXPECT_EQ(frm->lbDisplay->Caption(), " 00.000 KG");
    EXPECT_EQ(Find<QLabel>("lbDisplay")->text().toStdString(), " 00.000 KG");
    EXPECT_EQ(SeparadorDecimal, '.');
    EXPECT_EQ(frm->rdgSeparador->ItemIndex(), 0);
    EXPECT_TRUE(Radio("Punto")->isChecked());
    EXPECT_EQ(frm->cmbPuerto->ItemIndex(), 0);
    EXPECT_EQ(frm->cmbPuerto->Items().Get(0), "ttyUSB0");
    EXPECT_EQ(frm->btnIniciar->Caption(), "Iniciar");
    EXPECT_EQ(frm->Enlace(), nullptr);
    EXPECT_EQ(mapa.closes, 1);
    // Both locales belong to the whole process. The checks above are all EXPECT, so these lines
    // run even after a failure.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

TEST_F(Ventana, AnEmptyOrMissingMapFallsBackToCom1ToCom99) {
    // First a map that exists but holds no values, then no map at all.
    for (bool exists : {true, false}) {
        mapa.exists = exists;
        Open();
        TStrings& items = frm->cmbPuerto->Items();
        ASSERT_EQ(items.Count(), 99);
        EXPECT_EQ(items.Get(0), "COM1");
        // Numeric order, index i holding COM(i+1). Sorted as text, COM10 would come right after
        // COM1, at index 1.
        EXPECT_EQ(items.Get(9), "COM10");
        EXPECT_EQ(items.Get(98), "COM99");
        EXPECT_EQ(frm->cmbPuerto->ItemIndex(), 0);
        frm.reset();
    }
}

// The rows the open drop-down shows: those that fit its list, scroll bar aside.
int RowsShown(QComboBox* combo) {
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    // The list has its final height only once it is on screen, and showing it takes turns of the
    // event loop.
    RunLoopUntil([&] { return list->isVisible(); }, 1s);
    // Whole rows only: with rows of 20 pixels, a viewport of 170 counts as 8.
    const int rows = list->viewport()->height() / list->sizeHintForRow(0);
    combo->hidePopup();
    return rows;
}

TEST_F(Ventana, TheDropDownShowsAtMostEightRows) {
    const struct {
        int ports;  // none: the fallback names
        // Up to eight ports the list is as long as the ports; 16 ports, or the 99 fallback names,
        // are cut to 8.
        int rows;
    } cases[] = {{3, 3}, {8, 8}, {16, 8}, {0, 8}};
    for (const auto& c : cases) {
        mapa.values.clear();
        for (int i = 0; i < c.ports; ++i)
            mapa.values.push_back({"/dev/ttyS" + std::to_string(i), "ttyS" + std::to_string(i)});
        Open();
        EXPECT_EQ(RowsShown(Find<QComboBox>("cmbPuerto")), c.rows) << c.ports << " ports";
        frm.reset();
    }
}

TEST_F(Ventana, AMapErrorIsReportedAndSkipsTheFallbackButTheWindowStillOpens) {
    mapa.values = {{"dev0", "COM1"}, {"dev1", "COM2"}};
    mapa.errors = {{"dev1", "Failed to get data for 'dev1'"}};
    // In place before Open(), because the box comes up while the window opens.
    ErrorBoxWatcher watcher;

    Open();

    ASSERT_EQ(watcher.boxes().size(), 1u);
    EXPECT_EQ(watcher.boxes()[0].text, "Failed to get data for 'dev1'");
    EXPECT_EQ(frm->cmbPuerto->Items().Count(), 2);
    // The entry shows its value name, not its data COM1, and nothing is selected. The fallback
    // would have given 99 entries.
    EXPECT_EQ(frm->cmbPuerto->Items().Get(0), "dev0");
    EXPECT_EQ(frm->cmbPuerto->ItemIndex(), -1);
    EXPECT_EQ(mapa.closes, 1);
    EXPECT_TRUE(frm->Visible());
    // The steps before the list still ran.
    EXPECT_EQ(frm->lbDisplay->Caption(), " 00.000 KG");
}

// The suite runs with "-reverse -style windows" on its command line.
TEST_F(Ventana, CommandLineArgumentsChangeNothing) {
    Open();
    EXPECT_EQ(QCoreApplication::arguments().size(), 1) << QCoreApplication::arguments().join(' ').toStdString();
    // Qt's own -reverse option asks for a right-to-left layout, which would mirror the window.
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    auto* slider = Find<QSlider>("tbPeso");
    EXPECT_FALSE(slider->isRightToLeft());
    // Both positions are taken in the window's coordinates; mirrored, Punto would stand to the
    // right of Coma.
    EXPECT_LT(Radio("Punto")->mapTo(slider->window(), QPoint()).x(),
              Radio("Coma")->mapTo(slider->window(), QPoint()).x());
}

// Device names are bytes; the drop-down keeps them so even where they aren't
// UTF-8, and each entry opens what it names.
TEST_F(Ventana, PortNamesThatArentUtf8AreKeptByteForByteAndOpen) {
    PtyPair pty;
    // A link with such a name, reached the way the link reaches any name: under /dev.
    const TempFolder folder("ventana");
    const std::string link = (folder.Path() / "ttyV\xff\xfe").string();
    ASSERT_EQ(::symlink(pty.DevicePath().c_str(), link.c_str()), 0);
    // Climbs out of /dev: for a link /tmp/x/ttyV the name is ../tmp/x/ttyV, and /dev/../tmp/x/ttyV
    // leads back to it.
    const std::string named = ".." + link;
    // A two-byte lead with nothing after it, two bytes that UTF-8 never uses, and a three-byte
    // lead cut short.
    mapa.values = {{"/dev/ttyA\xc3", "ttyA\xc3"}, {"/dev/ttyV\xff\xfe", named}, {"/dev/ttyZ\xe9", "ttyZ\xe9"}};
    ErrorBoxWatcher watcher;

    Open();

    EXPECT_TRUE(watcher.boxes().empty());
    TStrings& items = frm->cmbPuerto->Items();
    ASSERT_EQ(items.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(items.Get(i), mapa.values[static_cast<std::size_t>(i)].second) << i;
    EXPECT_EQ(frm->cmbPuerto->ItemIndex(), 0);
    EXPECT_FALSE(Find<QComboBox>("cmbPuerto")->itemText(1).isEmpty());

    frm->cmbPuerto->ItemIndex(1);
    PressIniciar();
    EXPECT_TRUE(watcher.boxes().empty());
    ASSERT_NE(frm->Enlace(), nullptr);
    EXPECT_EQ(Exchange(pty, "$\r"), "000.000\r");
    PressIniciar();
}

TEST_F(Ventana, SliderAndSeparatorRedrawTheDisplay) {
    Open();
    // The slider counts grams, so 15000 shows as 15.000 KG. Setting it from code redraws the
    // display too.
    frm->tbPeso->Position(15000);
    EXPECT_EQ(frm->lbDisplay->Caption(), " 15.000 KG");

    Radio("Coma")->click();
    EXPECT_EQ(SeparadorDecimal, ',');
    EXPECT_EQ(frm->lbDisplay->Caption(), " 15,000 KG");
    EXPECT_EQ(frm->tbPeso->Position(), 15000);

    Radio("Punto")->click();
    EXPECT_EQ(frm->lbDisplay->Caption(), " 15.000 KG");
}

TEST_F(Ventana, ClickingTheItemAlreadySelectedRunsNothing) {
    Open();
    // Set behind the window's back: only a run of the handler would undo it.
    SeparadorDecimal = ',';
    Radio("Punto")->click();
    EXPECT_EQ(SeparadorDecimal, ',');
}

TEST_F(Ventana, TheSliderHasItsRangeStepsAndTheFocus) {
    Open();
    auto* slider = Find<QSlider>("tbPeso");
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 15000);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->pageStep(), 2);
    EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
    // Focus comes with the window's activation, which the event loop delivers, so it is waited
    // for.
    EXPECT_TRUE(RunLoopUntil([&] { return slider->hasFocus(); }, 1s));
    EXPECT_FALSE(Find<QPushButton>("btnIniciar")->isDefault());
}

TEST_F(Ventana, TheDisplayTextFitsTheDisplayAtEveryWeight) {
    Open();
    auto* display = Find<QLabel>("lbDisplay");
    const QFontMetrics metrics(display->font());
    int widest = 0;
    for (char separador : {'.', ','}) {
        SeparadorDecimal = separador;
        // Digits may differ in width, so the heaviest weight need not give the widest text. All
        // 15001 weights are measured with each separator, which TextoDisplay takes from the
        // global.
        for (int gramos = 0; gramos <= 15000; ++gramos)
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(TextoDisplay(gramos))));
    }
    EXPECT_LE(widest, display->width()) << "font " << display->fontInfo().family().toStdString();
    EXPECT_LE(metrics.height(), display->height());
}

TEST_F(Ventana, AFailedStartShowsTheErrorWithAPointAndStaysStopped) {
    PtyPair pty;
    // Holds the port for the whole test, so the window's own start is refused.
    TThreadEnlace otro(pty.PortName(), true);
    mapa.values = {{pty.DevicePath(), pty.PortName()}};
    Open();
    ErrorBoxWatcher watcher;

    PressIniciar();

    ASSERT_EQ(watcher.boxes().size(), 1u);
    const auto& box = watcher.boxes()[0];
    EXPECT_EQ(box.text, "Error en " + pty.PortName() + ".");
    // The program file's name by the title rule.
    EXPECT_EQ(box.caption, "ventana_tests");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(box.applicationModal);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_EQ(frm->btnIniciar->Caption(), "Iniciar");
    EXPECT_EQ(frm->Enlace(), nullptr);
}

TEST_F(Ventana, AnEmptyPortNameIsReportedWithoutAPoint) {
    mapa.values = {{"dev0", ""}};
    Open();
    ErrorBoxWatcher watcher;
    PressIniciar();
    ASSERT_EQ(watcher.boxes().size(), 1u);
    // The text ends in the blank, where a named port would be followed by its name and a point.
    EXPECT_EQ(watcher.boxes()[0].text, "Error en ");
}

TEST_F(Ventana, StartAnswersAndStopFreesThePort) {
    PtyPair pty;
    mapa.values = {{pty.DevicePath(), pty.PortName()}};
    Open();
    frm->tbPeso->Position(12345);

    PressIniciar();
    ASSERT_NE(frm->Enlace(), nullptr);
    EXPECT_EQ(frm->btnIniciar->Caption(), "Parar");
    // A reply has three digits before the separator and ends in a carriage return, 8 bytes in all;
    // the display pads with a blank and adds the unit.
    EXPECT_EQ(Exchange(pty, "$\r"), "012.345\r");

    PressIniciar();
    EXPECT_EQ(frm->Enlace(), nullptr);
    EXPECT_EQ(frm->btnIniciar->Caption(), "Iniciar");
    // Succeeds only if the window has let go of the port. The temporary link closes again at once.
    EXPECT_NO_THROW(TThreadEnlace(pty.PortName(), true));
}

TEST_F(Ventana, EveryReplyTakesTheWeightAndSeparatorOfItsMoment) {
    PtyPair pty;
    mapa.values = {{pty.DevicePath(), pty.PortName()}};
    Open();
    frm->tbPeso->Position(12345);
    PressIniciar();

    EXPECT_EQ(Exchange(pty, "$\r"), "012.345\r");
    frm->tbPeso->Position(1);
    // The $ counts wherever it stands in the text, with or without a carriage return.
    EXPECT_EQ(Exchange(pty, "P$1"), "000.001\r");
    Radio("Coma")->click();
    EXPECT_EQ(Exchange(pty, "$"), "000,001\r");
    frm->tbPeso->Position(15000);
    // The length is given because a plain C string would end at the first zero byte and send
    // nothing.
    EXPECT_EQ(Exchange(pty, std::string("\0$\0", 3)), "015,000\r");
}

TEST_F(Ventana, TwoRequestsInOneReadGetOneReplyAndOtherTextsNone) {
    PtyPair pty;
    mapa.values = {{pty.DevicePath(), pty.PortName()}};
    Open();
    frm->tbPeso->Position(7250);
    PressIniciar();

    // Without a $ the window must stay silent. The loop runs first, so that a wrong answer would
    // have time to arrive.
    pty.Send("W\r");
    RunLoopFor(100ms);
    EXPECT_EQ(pty.ReceiveExactly(1, 50ms), "");
    // Both requests go out in one write; a second reply would show up in the check that follows.
    EXPECT_EQ(Exchange(pty, "$\r$\r"), "007.250\r");
    RunLoopFor(100ms);
    EXPECT_EQ(pty.ReceiveExactly(1, 50ms), "");
}

TEST_F(Ventana, ClosingWhileRunningStopsTheLinkAndFreesThePort) {
    PtyPair pty;
    mapa.values = {{pty.DevicePath(), pty.PortName()}};
    Open();
    PressIniciar();
    ASSERT_NE(frm->Enlace(), nullptr);
    pty.Send("$\r");  // a delivery may be waiting while the window closes

    frm->Close();

    EXPECT_FALSE(frm->Visible());
    // Checked while frm still exists: the close itself stops the link, not the window's
    // destruction.
    EXPECT_EQ(frm->Enlace(), nullptr);
    EXPECT_NO_THROW(TThreadEnlace(pty.PortName(), true));
}

TEST_F(Ventana, ClosingTheMainWindowEndsTheLoopWithStatusZero) {
    PtyPair pty;
    mapa.values = {{pty.DevicePath(), pty.PortName()}};
    Open();
    PressIniciar();
    // Fires only once Run() has its loop going, so the close happens inside the loop.
    QTimer::singleShot(50, [this] { frm->Close(); });
    // Only a loop that didn't end by the close gets here.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });

    EXPECT_EQ(Application->Run(*frm), 0);
    EXPECT_EQ(frm->Enlace(), nullptr);
}

}  // namespace
