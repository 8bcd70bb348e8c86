/*
 * Describes the simulator's window in a table, builds it from there and answers the host with the
 * slider's weight while a link runs. The constructor copies the rows into a form description and
 * binds their handlers to this object. Loaded fills the control pointers, which FormCreate and the
 * other handlers use, so it has to run before them. FEnlace doubles as the running state: the
 * button creates or destroys the link, and what arrives on it goes through EnlaceRecibir. The
 * display and the replies read the same slider position and SeparadorDecimal, so they agree on the
 * weight.
 */
#include "ufrmMain.h"

#include "uPeso.h"

namespace {

using TEvento = void (TfrmMain::*)(TObject*);

// The handler is a member pointer because the table exists before any window does; null marks a
// control without one.
struct TFila {
    TControlDescription Control;
    TEvento Evento;
};

const TFont FuenteVentana{"Tahoma", -11, TColor::clWindowText};

// The window as drawn at 96 dpi: places, sizes, captions, settings, events.
const TFila Tabla[] = {
    {{.Kind = TControlKind::Label,
      .Name = "lbDisplay",
      .Bounds = {24, 32, 249, 58},
      .Caption = " 00.000 KG",
      .AutoSize = false,
      .Color = TColor::clBlack,
      .Font = TFont{"Tahoma", -48, TColor::clRed}},
     nullptr},
    {{.Kind = TControlKind::Label, .Name = "Label1", .Bounds = {104, 109, 106, 13}, .Caption = "Selecciona un peso ..."},
     nullptr},
    {{.Kind = TControlKind::TrackBar,
      .Name = "tbPeso",
      .Bounds = {24, 128, 249, 25},
      .TabOrder = 0,
      .Min = 0,
      .Max = 15000,
      .Position = 0,
      .LineSize = 1,
      .PageSize = 2,
      .TickMarks = false},
     &TfrmMain::tbPesoChange},
    {{.Kind = TControlKind::Button, .Name = "btnIniciar", .Bounds = {320, 128, 75, 25}, .Caption = "Iniciar", .TabOrder = 1},
     &TfrmMain::btnIniciarClick},
    {{.Kind = TControlKind::ComboBox,
      .Name = "cmbPuerto",
      .Bounds = {306, 32, 111, 21},
      .TabOrder = 2,
      .ItemHeight = 13,
      .DropDownCount = 8},
     nullptr},
    {{.Kind = TControlKind::RadioGroup,
      .Name = "rdgSeparador",
      .Bounds = {298, 72, 130, 42},
      .Caption = "Separador decimal",
      .TabOrder = 3,
      .Items = {"Punto", "Coma"},
      .Columns = 2,
      .ItemIndex = 0},
     &TfrmMain::rdgSeparadorClick},
};

}  // namespace

TfrmMain::TfrmMain(TCrearMapa CrearMapa) : FCrearMapa(std::move(CrearMapa)) {
    TFormDescription Descripcion{.Name = "frmMain",
                                 .Caption = "Simulador de balanza (Protocolo $)",
                                 .ClientWidth = 444,
                                 .ClientHeight = 172,
                                 .Color = TColor::clBtnFace,
                                 .Font = FuenteVentana,
                                 .Controls = {},
                                 .OnCreate = [this](TObject* Sender) { FormCreate(Sender); },
                                 .OnClose = [this](TObject* Sender) { FormClose(Sender); }};
    for (const TFila& Fila : Tabla) {
        // A copy, since the table is const and shared by all windows while OnEvent belongs to this
        // one.
        TControlDescription Control = Fila.Control;
        // The member pointer is captured by value, so the handler doesn't depend on the loop
        // variable. It does hold `this`, so it must not be called after the window is gone.
        if (Fila.Evento) Control.OnEvent = [this, Evento = Fila.Evento](TObject* Sender) { (this->*Evento)(Sender); };
        Descripcion.Controls.push_back(std::move(Control));
    }
    // FCrearMapa is already set here, which FormCreate needs to list the ports. Calling from this
    // constructor's body also lets virtual calls reach the Loaded override.
    Create(Descripcion);
}

TfrmMain::~TfrmMain() {
    // The window may go without closing (an error at start-up); never leave a worker behind.
    FEnlace.reset();
}

// These strings must match the table's names; they are all that ties a described control to its
// pointer.
void TfrmMain::Loaded() {
    lbDisplay = FindComponent<TLabel>("lbDisplay");
    Label1 = FindComponent<TLabel>("Label1");
    tbPeso = FindComponent<TTrackBar>("tbPeso");
    btnIniciar = FindComponent<TButton>("btnIniciar");
    cmbPuerto = FindComponent<TComboBox>("cmbPuerto");
    rdgSeparador = FindComponent<TRadioGroup>("rdgSeparador");
}

void TfrmMain::FormCreate(TObject* Sender) {
    FEnlace.reset();
    // Matches the radio group's initial ItemIndex of 0, "Punto".
    SeparadorDecimal = '.';
    tbPesoChange(Sender);
    ListarPuertos(cmbPuerto->Items(), FCrearMapa);
    if (cmbPuerto->Items().Count() == 0) {
        AgregarPuertosCom(cmbPuerto->Items());
    }
    // Preselects a port, so that the button can start a link without a choice being made first.
    if (cmbPuerto->Items().Count() > 0) cmbPuerto->ItemIndex(0);
}

void TfrmMain::tbPesoChange(TObject*) { lbDisplay->Caption(TextoDisplay(tbPeso->Position())); }

// An index other than 0 or 1 keeps the current separator. The display has to be redrawn here,
// while the next reply picks up the change by itself.
void TfrmMain::rdgSeparadorClick(TObject* Sender) {
    if (rdgSeparador->ItemIndex() == 0) SeparadorDecimal = '.';
    else if (rdgSeparador->ItemIndex() == 1) SeparadorDecimal = ',';
    tbPesoChange(Sender);
}

void TfrmMain::btnIniciarClick(TObject*) {
    if (FEnlace) {
        DestruirEnlace();
        btnIniciar->Caption("Iniciar");
        return;
    }
    const int Indice = cmbPuerto->ItemIndex();
    // With no port selected the window stays stopped and the caption unchanged.
    if (Indice < 0) return;
    // If opening the link throws, FEnlace stays empty and the caption still says "Iniciar".
    FEnlace = std::make_unique<TThreadEnlace>(cmbPuerto->Items().Get(Indice), true);
    // Deliveries run on this thread, so none can come before the handler is set.
    FEnlace->OnRecibir([this](TThreadEnlace* Emisor, std::string Dato, std::string& Respuesta) {
        EnlaceRecibir(Emisor, std::move(Dato), Respuesta);
    });
    btnIniciar->Caption("Parar");
}

void TfrmMain::FormClose(TObject*) {
    if (FEnlace) DestruirEnlace();
}

void TfrmMain::DestruirEnlace() {
    // None first: deliveries served during the wait see the window stopped.
    std::unique_ptr<TThreadEnlace> Enlace = std::move(FEnlace);
    Enlace.reset();
}

// Takes the slider's position at the moment of delivery. Without a "$" Respuesta is left as it
// came; several "$" in one delivery still give a single weight.
void TfrmMain::EnlaceRecibir(TThreadEnlace*, std::string Dato, std::string& Respuesta) {
    std::string Peso = Responder(Dato, tbPeso->Position());
    if (!Peso.empty()) Respuesta = std::move(Peso);
}
