#include "Application.h"
#include "QtControls.h"
#include "QtDisplayCheck.h"
#include "QtDisplayLoss.h"
#include "QtEndRequests.h"
#include "QtMainThreadWaker.h"
#include "QtStartWithoutAbort.h"
#include "WidgetSet.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QSlider>

#include <csignal>

std::unique_ptr<TFormWindow> MakeQtFormWindow(const TFormDescription& d, TObject& sender, QtEventSink sink);

namespace {

// The program takes no command line: Qt sees the program's name alone, so
// that no argument ("-reverse", "-style") changes the window.
struct QtProgramNameOnly {
    explicit QtProgramNameOnly(char** argv) : FArguments{argv && argv[0] ? argv[0] : FName, nullptr} {}
    char FName[11] = "simbalanza";
    int FCount = 1;
    char* FArguments[2];
};

class QtWidgetSet final : private QtProgramNameOnly, public TWidgetSet {
public:
    explicit QtWidgetSet(char** argv) : QtProgramNameOnly(argv), FApplication(FCount, FArguments) {
        // The desktop font the window was drawn with is rarely on Linux; these
        // have close enough widths for the display text to fit its label.
        QFont::insertSubstitutions("Tahoma", {"Liberation Sans", "Arimo", "DejaVu Sans Condensed",
                                              "DejaVu Sans"});
        if (QFile::exists(":/MAINICON")) QApplication::setWindowIcon(QIcon(":/MAINICON"));
    }

    std::unique_ptr<TFormWindow> CreateFormWindow(const TFormDescription& description, TObject& sender,
                                                  std::function<void(const TNotifyEvent&, TObject*)> dispatch) override {
        return MakeQtFormWindow(description, sender, std::move(dispatch));
    }

    void ShowErrorBox(const std::string& text, const std::string& caption) override {
        EndSliderDrags();
        // Messages carry port names as the system spells them.
        QMessageBox box(QMessageBox::Critical, QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text),
                        QMessageBox::Ok, QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    int Run() override { return FEndRequests.Requested() ? 0 : QApplication::exec(); }

    std::string ProgramFile() const override { return QCoreApplication::applicationFilePath().toStdString(); }

private:
    // A drag under way would go on behind the box, moving the weight.
    static void EndSliderDrags() {
        if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* slider = qobject_cast<QSlider*>(widget); slider && slider->isSliderDown())
                slider->setSliderDown(false);
    }

    QApplication FApplication;
    QtMainThreadWaker FWaker;
    QtEndRequests FEndRequests;
    // Stops the link while the program is whole; Qt's exit follows.
    QtDisplayLoss FDisplayLoss{[this] { Ending(); }};
};

}  // namespace

std::unique_ptr<TWidgetSet> CreateWidgetSet(int& argc, char** argv) {
    const std::string program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString() : "simbalanza";
    // An X server that drops the connection as we write to it (in its reset,
    // or gone) is a lost display for xcb to report, not a reason to be killed.
    std::signal(SIGPIPE, SIG_IGN);
    // Held until Qt has its own connection, which the widget set makes.
    const QtDisplayCheck display;
    if (!display.Missing().empty()) throw ENoDisplay(NoDisplayMessage(program, display.Missing()));
    const QtStartWithoutAbort start(program, argv, display.RetryUntil());
    return std::make_unique<QtWidgetSet>(argv);
}
