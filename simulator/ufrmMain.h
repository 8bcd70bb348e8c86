#pragma once

#include "DeviceMap.h"
#include "Forms.h"
#include "Strings.h"
#include "uEnlace.h"

#include <functional>
#include <memory>
#include <string>

// Where the port list comes from; tests stand in a map of their own.
using TCrearMapa = std::function<std::unique_ptr<DeviceMap>()>;

// Fills `Lista` with the port names of the device map, in the map's order.
// A map that can't be opened leaves it empty; a value that can't be read
// raises, leaving the entries not yet read as their value names.
void ListarPuertos(TStrings& Lista, const TCrearMapa& CrearMapa = SystemDeviceMap);

// The program's window: the weight display, the slider, the separator, the
// port and the button that starts and stops answering.
class TfrmMain : public TForm {
public:
    explicit TfrmMain(TCrearMapa CrearMapa = SystemDeviceMap);
    ~TfrmMain() override;

    TLabel* lbDisplay = nullptr;
    TLabel* Label1 = nullptr;
    TTrackBar* tbPeso = nullptr;
    TButton* btnIniciar = nullptr;
    TComboBox* cmbPuerto = nullptr;
    TRadioGroup* rdgSeparador = nullptr;

    void FormCreate(TObject* Sender);
    void tbPesoChange(TObject* Sender);
    void rdgSeparadorClick(TObject* Sender);
    void btnIniciarClick(TObject* Sender);
    void FormClose(TObject* Sender);
    void EnlaceRecibir(TThreadEnlace* Sender, std::string Dato, std::string& Respuesta);

    // The running link; none while stopped.
    TThreadEnlace* Enlace() const { return FEnlace.get(); }

protected:
    void Loaded() override;

private:
    // Sets FEnlace to none, then stops the link and closes its port.
    void DestruirEnlace();

    std::unique_ptr<TThreadEnlace> FEnlace;
    TCrearMapa FCrearMapa;
};
