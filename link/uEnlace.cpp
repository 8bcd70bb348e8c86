#include "uEnlace.h"

#include "MedidaEntrega.h"

#include <array>
#include <cstring>

namespace {

constexpr unsigned PausaSondeo = 10;  // ms between polls that find nothing
constexpr std::size_t TamanoBuffer = 1024;

bool EsBlanco(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Recortar(const std::string& s) {
    std::size_t inicio = 0;
    std::size_t fin = s.size();
    while (inicio < fin && EsBlanco(s[inicio])) ++inicio;
    while (fin > inicio && EsBlanco(s[fin - 1])) --fin;
    return s.substr(inicio, fin - inicio);
}

}  // namespace

TThreadEnlace::TThreadEnlace(const std::string& Puerto, bool Crudo, SerialPort& Sistema,
                             LineSettings Linea, TEspera Espera)
    : FSistema(Sistema), FPuerto(Puerto), FCrudo(Crudo), FLinea(Linea), FEspera(Espera) {
    if (FEspera == TEspera::Puerto) FParada = std::make_unique<StopEvent>();
    int error = 0;
    FHandlePuerto = FSistema.Open(Puerto, error);
    if (FHandlePuerto == INVALID_HANDLE_VALUE) throw EThreadEnlace("Error en " + Puerto, error);
    // A constructor that raises runs no destructor: close here on every way out.
    try {
        if (!FSistema.Configure(FHandlePuerto, FLinea, error))
            throw EThreadEnlace("Error en " + Puerto, error);
        Start();
    } catch (...) {
        CerrarPuerto();
        throw;
    }
}

TThreadEnlace::~TThreadEnlace() {
    if (!Finished()) {
        Terminate();
        WaitFor();
    }
    CerrarPuerto();
}

void TThreadEnlace::CerrarPuerto() noexcept {
    std::lock_guard lock(FPuertoMutex);
    if (FHandlePuerto != INVALID_HANDLE_VALUE) {
        FSistema.Close(FHandlePuerto);
        FHandlePuerto = INVALID_HANDLE_VALUE;
    }
}

void TThreadEnlace::Execute() {
    std::array<char, TamanoBuffer> buffer;
    std::string acumulado;
    int listoEnVano = 0;
    while (!Terminated()) {
        if (FHandlePuerto == INVALID_HANDLE_VALUE) {
            Reabrir();
            continue;
        }
        std::size_t n = 0;
        // A port that keeps failing must not spin a core: failures pause like
        // an empty poll, and one that failed for good is given up and reopened.
        if (!FSistema.BytesWaiting(FHandlePuerto, n)) {
            if (FSistema.Lost(FHandlePuerto)) {
                acumulado.clear();  // a line cut off by the loss is no request
                Perder();
            } else {
                Pausar(PausaSondeo);
            }
            continue;
        }
        if (n == 0) {
            if (FEspera == TEspera::Sondeo) {
                FSistema.Pause(PausaSondeo);
            } else if (!EsperarPuerto(listoEnVano)) {
                acumulado.clear();
                Perder();
            }
            continue;
        }
        listoEnVano = 0;
        if (n >= TamanoBuffer) n = TamanoBuffer - 1;
        buffer.fill(0);
        std::size_t leidos = 0;
        if (!FSistema.Read(FHandlePuerto, buffer.data(), n, leidos)) {
            if (FSistema.Lost(FHandlePuerto)) {
                acumulado.clear();
                Perder();
            } else {
                Pausar(PausaSondeo);
            }
            continue;
        }
        // Every byte the read returned, zero bytes included.
        acumulado.append(buffer.data(), leidos);

        if (FCrudo) {
            Entregar(acumulado);
            acumulado.clear();
            continue;
        }
        // Each CR ends one line. Held bytes that reach the bound without one are
        // passed on as they stand, so a stream that never sends CR neither grows
        // without limit nor loses a byte.
        for (;;) {
            const std::size_t cr = acumulado.find('\r');
            if (cr != std::string::npos && cr <= LineaMaxima) {
                Entregar(Recortar(acumulado.substr(0, cr)));
                acumulado.erase(0, cr + 1);
            } else if (acumulado.size() >= LineaMaxima) {
                Entregar(acumulado.substr(0, LineaMaxima));
                acumulado.erase(0, LineaMaxima);
            } else {
                break;
            }
        }
    }
}

bool TThreadEnlace::EsperarPuerto(int& ListoEnVano) {
    // A port that keeps saying ready and then has nothing (an odd driver)
    // must not spin a core: from the second time in a row it pauses like a
    // poll. Once is normal: a TCP host connecting brings no bytes yet.
    if (ListoEnVano >= 2) Pausar(PausaSondeo);
    switch (FSistema.Wait(FHandlePuerto, *FParada, StopEvent::NoLimit)) {
        case SerialPort::WaitEnd::Readable: ++ListoEnVano; return true;
        case SerialPort::WaitEnd::Quiet: ListoEnVano = 0; return true;
        case SerialPort::WaitEnd::Failed:
            ListoEnVano = 0;
            if (FSistema.Lost(FHandlePuerto)) return false;
            Pausar(PausaSondeo);
            return true;
    }
    return true;
}

void TThreadEnlace::Pausar(unsigned Milisegundos) {
    if (FEspera == TEspera::Sondeo)
        FSistema.Pause(Milisegundos);
    else
        FParada->WaitFor(Milisegundos);
}

void TThreadEnlace::TerminatedSet() noexcept {
    if (FParada) FParada->Set();
}

void TThreadEnlace::Perder() {
    // Holding a dead descriptor keeps the system from reusing the device.
    CerrarPuerto();
    Avisar(false);
}

void TThreadEnlace::Reabrir() {
    // Polling, in poll-sized steps, so that a stop is still seen at once;
    // waiting, in one wait that the stop ends.
    if (FEspera == TEspera::Puerto) {
        FParada->WaitFor(PausaReapertura);
    } else {
        for (unsigned esperado = 0; esperado < PausaReapertura && !Terminated(); esperado += PausaSondeo)
            FSistema.Pause(PausaSondeo);
    }
    if (Terminated()) return;
    int error = 0;
    const THandle h = FSistema.Open(FPuerto, error);
    if (h == INVALID_HANDLE_VALUE) return;
    if (!FSistema.Configure(h, FLinea, error)) {
        FSistema.Close(h);
        return;
    }
    {
        std::lock_guard lock(FPuertoMutex);
        FHandlePuerto = h;
    }
    Avisar(true);
}

void TThreadEnlace::Avisar(bool Conectado) {
    // The handler is attached on the main thread: look at it there only.
    Synchronize([this, Conectado] {
        if (FOnConexion) FOnConexion(this, Conectado);
    });
}

void TThreadEnlace::Escribir(const std::string& Texto) {
    std::lock_guard lock(FPuertoMutex);
    if (FHandlePuerto != INVALID_HANDLE_VALUE) FSistema.Write(FHandlePuerto, Texto);
}

bool TThreadEnlace::Conectado() const {
    std::lock_guard lock(FPuertoMutex);
    return FHandlePuerto != INVALID_HANDLE_VALUE;
}

void TThreadEnlace::Entregar(const std::string& Texto) {
    FRecibido = Texto;
    MedidaEntrega::Marcar(MedidaEntrega::Punto::Pedida);
    Synchronize([this] { DoRecibir(); });
}

void TThreadEnlace::DoRecibir() {
    MedidaEntrega::Marcar(MedidaEntrega::Punto::Atendida);
    if (!FOnRecibir) return;
    std::string respuesta;
    FOnRecibir(this, FRecibido, respuesta);
    if (!respuesta.empty()) Enviar(respuesta);
}

void TThreadEnlace::Enviar(const std::string& Texto) { Escribir(Texto); }
