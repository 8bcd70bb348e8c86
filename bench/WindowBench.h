#pragma once

#include "FakeDeviceMap.h"
#include "PtyPair.h"
#include "ufrmMain.h"

#include <chrono>
#include <functional>
#include <memory>

// The real window on Qt's offscreen screen, offering one pseudo-terminal
// whose master end the benchmark holds as the host.
class Banco {
public:
    Banco();
    ~Banco();

    // Presses "Iniciar" through the window's own handler; false when it didn't start.
    bool Iniciar();
    int Host() const { return FPty.Host(); }
    void CerrarHost() { FPty.CloseHost(); }
    TfrmMain& Ventana() { return *FVentana; }

    // Runs `anfitrion` on a thread of its own while the main thread runs the
    // event loop, as the program's would, until it returns.
    void MientrasCorre(const std::function<void()>& anfitrion);
    // Runs the event loop for `lapso`.
    static void Esperar(std::chrono::milliseconds lapso);

private:
    PtyPair FPty;
    FakeDeviceMapState FMapa;
    std::unique_ptr<TfrmMain> FVentana;
};
