#pragma once

#include "Exception.h"
#include "SerialPort.h"
#include "Thread.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TThreadEnlace;

// Handler of one delivery: the link, the text delivered and the reply, which
// comes in empty and is sent when the handler leaves it non-empty.
using TRecibirEvent =
    std::function<void(TThreadEnlace* Sender, std::string Dato, std::string& Respuesta)>;

// The port was lost (`Conectado` false: hung up, removed) or is back after a
// reopen (true). Runs on the main thread.
using TConexionEvent = std::function<void(TThreadEnlace* Sender, bool Conectado)>;

// A port that can't be opened or configured: "Error en " + the port name.
// The message is all the window shows; the system's reason (errno,
// GetLastError; 0 when none) is kept beside it for programs that print it.
class EThreadEnlace : public Exception {
public:
    explicit EThreadEnlace(std::string message, int systemError = 0)
        : Exception(std::move(message)), FSystemError(systemError) {}
    int SystemError() const noexcept { return FSystemError; }

private:
    int FSystemError;
};

// How the worker waits when the port has nothing for it. The window polls
// every 10 ms, as it always has; a program without a window waits on the
// port itself, so that an idle link costs nothing and a request is read the
// moment it arrives.
enum class TEspera {
    Sondeo,  // poll, pausing 10 ms between polls that find nothing
    Puerto,  // block on the port (and the stop) until there is something
};

// Owns one open serial port and the worker that polls it. Each delivery is
// handed to OnRecibir on the main thread; a reply is written at once. A port
// that fails for good is closed at once and opened again by name about once
// a second, until it opens or the link is stopped.
class TThreadEnlace : public TThread {
public:
    // The line-mode accumulator's bound: bytes held this long without a
    // carriage return go out as one delivery.
    static constexpr std::size_t LineaMaxima = 64 * 1024;

    // Time between attempts to open a lost port again.
    static constexpr unsigned PausaReapertura = 1000;  // ms

    // Opens and configures `Puerto`, then starts the worker. `Crudo` true
    // delivers every read whole; false cuts the input into lines at CR.
    TThreadEnlace(const std::string& Puerto, bool Crudo,
                  SerialPort& Sistema = SystemSerialPort(), LineSettings Linea = {},
                  TEspera Espera = TEspera::Sondeo);
    ~TThreadEnlace() override;

    const TRecibirEvent& OnRecibir() const { return FOnRecibir; }
    void OnRecibir(TRecibirEvent handler) { FOnRecibir = std::move(handler); }
    // Attach right after construction, as OnRecibir.
    void OnConexion(TConexionEvent handler) { FOnConexion = std::move(handler); }

    // Main thread: writes `Texto` unasked (continuous output). Dropped while
    // the port is lost.
    void Escribir(const std::string& Texto);
    // Main thread: false while the port is lost.
    bool Conectado() const;

protected:
    void Execute() override;
    void TerminatedSet() noexcept override;

private:
    bool EsperarPuerto(int& ListoEnVano);
    void Pausar(unsigned Milisegundos);
    void Entregar(const std::string& Texto);
    void DoRecibir();
    void Enviar(const std::string& Texto);
    void CerrarPuerto() noexcept;
    void Perder();
    void Reabrir();
    void Avisar(bool Conectado);

    SerialPort& FSistema;
    THandle FHandlePuerto = INVALID_HANDLE_VALUE;
    std::string FRecibido;
    std::string FPuerto;
    bool FCrudo;
    TRecibirEvent FOnRecibir;
    TConexionEvent FOnConexion;
    LineSettings FLinea;
    TEspera FEspera;
    // What a wait on the port also wakes for; only when the link waits.
    std::unique_ptr<StopEvent> FParada;
    // Guards FHandlePuerto against the main thread's unasked writes while the
    // worker closes or reopens the port; the worker alone changes it.
    mutable std::mutex FPuertoMutex;
};
