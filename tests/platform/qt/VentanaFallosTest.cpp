// The window under repeated use and against another program on its port.
#include "ChildProcess.h"
#include "ErrorBoxWatcher.h"
#include "FakeDeviceMap.h"
#include "OpenFiles.h"
#include "ProcessStats.h"
#include "PtyPair.h"
#include "QtLoop.h"
#include "WindowDriver.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

class VentanaFallos : public ::testing::Test {
protected:
    void Open() {
        mapa.values = {{pty.DevicePath(), pty.PortName()}};
        frm = std::make_unique<TfrmMain>(FakeMapMaker(mapa));
        frm->Show();
        frm->tbPeso->Position(12345);
    }

    std::string Exchange(const std::string& request) { return ::Exchange(pty, request); }

    PtyPair pty;
    FakeDeviceMapState mapa;
    std::unique_ptr<TfrmMain> frm;
};

TEST_F(VentanaFallos, AThousandStartsAndStopsLeaveNoDescriptorOrThreadBehind) {
    Open();
    // One round first, so that whatever the toolkit starts once is counted.
    frm->btnIniciarClick(frm->btnIniciar);
    EXPECT_EQ(Exchange("$\r"), "012.345\r");
    frm->btnIniciarClick(frm->btnIniciar);
    const int descriptores = OpenDescriptors();
    const int hilos = ThreadCount();

    for (int vuelta = 0; vuelta < 1000; ++vuelta) {
        frm->btnIniciarClick(frm->btnIniciar);
        ASSERT_NE(frm->Enlace(), nullptr) << "round " << vuelta;
        // Now and then a request. One sent just before a stop may wait in the
        // port for a later start to answer it: let that happen and drain first.
        if (vuelta % 100 == 0) {
            RunLoopFor(30ms);
            pty.Receive(5ms, 20ms);
            ASSERT_EQ(Exchange("$\r"), "012.345\r") << "round " << vuelta;
        }
        if (vuelta % 100 == 50) pty.Send("$\r");
        // Half the stops find the worker polling, half before its first poll.
        if (vuelta % 2) RunLoopFor(2ms);
        frm->btnIniciarClick(frm->btnIniciar);
        ASSERT_EQ(frm->Enlace(), nullptr);
    }
    pty.Receive(20ms, 200ms);

    EXPECT_EQ(frm->btnIniciar->Caption(), "Iniciar");
    EXPECT_EQ(OpenDescriptors(), descriptores);
    EXPECT_EQ(ThreadCount(), hilos);
    EXPECT_NO_THROW(TThreadEnlace(pty.PortName(), true)) << "the port is still held";
}

TEST_F(VentanaFallos, ASecondProgramOnThePortIsRefusedAndTheFirstKeepsAnswering) {
    ChildProcess primero({PUERTO_OCUPADO, pty.PortName()});
    ASSERT_EQ(primero.ReadLine(), "listo");
    Open();
    ErrorBoxWatcher watcher;

    PressIniciar();

    ASSERT_EQ(watcher.boxes().size(), 1u);
    EXPECT_EQ(watcher.boxes()[0].text, "Error en " + pty.PortName() + ".");
    EXPECT_EQ(frm->Enlace(), nullptr);
    EXPECT_EQ(frm->btnIniciar->Caption(), "Iniciar");
    pty.Send("$\r");
    EXPECT_EQ(pty.ReceiveExactly(8), "012.345\r") << "the first program stopped answering";

    // Once the first program has gone, the window gets the port.
    primero.CloseInput();
    ASSERT_EQ(primero.Wait(), 0);
    PressIniciar();
    ASSERT_NE(frm->Enlace(), nullptr);
    EXPECT_EQ(Exchange("$\r"), "012.345\r");
}

TEST_F(VentanaFallos, ThePortOfARunningWindowRefusesASecondProgram) {
    Open();
    frm->btnIniciarClick(frm->btnIniciar);
    ASSERT_NE(frm->Enlace(), nullptr);

    ChildProcess segundo({PUERTO_OCUPADO, pty.PortName()});
    EXPECT_EQ(segundo.ReadLine(), "Error en " + pty.PortName());
    EXPECT_EQ(segundo.Wait(), 1);
    EXPECT_EQ(Exchange("$\r"), "012.345\r");
}

}  // namespace
