#pragma once

#include "Exception.h"
#include "SerialPort.h"
#include "Thread.h"

#include <cstddef>
#include <functional>
#include <string>

class TThreadEnlace;

// Handler of one delivery: the link, the text delivered and the reply, which
// comes in empty and is sent when the handler leaves it non-empty.
using TRecibirEvent =
    std::function<void(TThreadEnlace* Sender, std::string Dato, std::string& Respuesta)>;

// A port that can't be opened or configured: "Error en " + the port name.
class EThreadEnlace : public Exception {
public:
    using Exception::Exception;
};

// Owns one open serial port and the worker that polls it. Each delivery is
// handed to OnRecibir on the main thread; a reply is written at once.
class TThreadEnlace : public TThread {
public:
    // The line-mode accumulator's bound: bytes held this long without a
    // carriage return go out as one delivery.
    static constexpr std::size_t LineaMaxima = 64 * 1024;

    // Opens and configures `Puerto`, then starts the worker. `Crudo` true
    // delivers every read whole; false cuts the input into lines at CR.
    TThreadEnlace(const std::string& Puerto, bool Crudo,
                  SerialPort& Sistema = SystemSerialPort());
    ~TThreadEnlace() override;

    const TRecibirEvent& OnRecibir() const { return FOnRecibir; }
    void OnRecibir(TRecibirEvent handler) { FOnRecibir = std::move(handler); }

protected:
    void Execute() override;

private:
    void Entregar(const std::string& Texto);
    void DoRecibir();
    void Enviar(const std::string& Texto);
    void CerrarPuerto() noexcept;

    SerialPort& FSistema;
    THandle FHandlePuerto = INVALID_HANDLE_VALUE;
    std::string FRecibido;
    std::string FPuerto;
    bool FCrudo;
    TRecibirEvent FOnRecibir;
};
