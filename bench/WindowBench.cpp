/*
 * Builds a window over a fake device map that offers a single pty, and keeps Qt's event loop
 * turning on the calling thread while host code blocks on another.
 */
#include "WindowBench.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

Banco::Banco() {
    FMapa.values = {{FPty.DevicePath(), FPty.PortName()}};
    FVentana = std::make_unique<TfrmMain>(FakeMapMaker(FMapa));
    FVentana->Show();
    FVentana->tbPeso->Position(12345);
    Esperar(std::chrono::milliseconds(100));
}

Banco::~Banco() { FVentana.reset(); }

bool Banco::Iniciar() {
    FVentana->btnIniciarClick(FVentana->btnIniciar);
    return FVentana->Enlace() != nullptr;
}

void Banco::MientrasCorre(const std::function<void()>& anfitrion) {
    std::atomic<bool> hecho{false};
    std::thread hilo([&] {
        anfitrion();
        hecho = true;
    });
    QEventLoop bucle;
    QTimer vigia;
    // The host thread only sets a flag; the loop is quit from its own thread, up to about 20 ms
    // later.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (hecho) bucle.quit();
    });
    vigia.start(20);
    bucle.exec();
    hilo.join();
}

void Banco::Esperar(std::chrono::milliseconds lapso) {
    QEventLoop bucle;
    QTimer::singleShot(lapso, &bucle, &QEventLoop::quit);
    bucle.exec();
}
