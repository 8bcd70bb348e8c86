#pragma once

#include "Forms.h"
#include "uEnlace.h"
#include "uPuertos.h"

#include <memory>
#include <string>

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
