// The real Win32 window over a device map of the test's own. The test plays
// the user with the messages that keys, clicks and the close box send, and a
// host through a pseudo-terminal pair.
#include "Application.h"
#include "FakeDeviceMap.h"
#include "OpenFiles.h"
#include "PtyPair.h"
#include "Win32Loop.h"
#include "WindowText.h"
#include "uPeso.h"
#include "ufrmMain.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The child windows of `parent` of one class, in the order of the windows.
std::vector<HWND> Children(HWND parent, const std::string& className) {
    std::vector<HWND> found;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == className) found.push_back(child);
    return found;
}

HWND ChildWithText(HWND parent, const std::string& className, const std::string& text) {
    for (HWND child : Children(parent, className))
        if (TextOf(child) == text) return child;
    return nullptr;
}

std::vector<char> PixelesDe(HICON icon) {
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) return {};
    BITMAP bitmap{};
    ::GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
    std::vector<char> pixels(static_cast<std::size_t>(bitmap.bmWidthBytes) * static_cast<std::size_t>(bitmap.bmHeight));
    ::GetBitmapBits(info.hbmColor, static_cast<LONG>(pixels.size()), pixels.data());
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return pixels;
}

// The same picture, whichever copy of the system's icon the box loaded.
bool MismoIcono(HICON a, HICON b) {
    const std::vector<char> pa = PixelesDe(a);
    return !pa.empty() && pa == PixelesDe(b);
}

// An error box as the user sees it while it is up.
struct Caja {
    std::string texto, titulo;
    bool iconoDeError = false;
    bool soloAceptar = false;
    HWND dueno = nullptr;
    bool duenoActivo = true;
    HWND captura = nullptr;  // the window that had the mouse while the box was up
};

// Waits on another thread for the first message box of the main thread,
// reads it and presses its OK button.
class VigiaDeCajas {
public:
    VigiaDeCajas() : FHilo([this, main = ::GetCurrentThreadId()] { Vigilar(main); }) {}
    ~VigiaDeCajas() {
        FFin = true;
        FHilo.join();
    }
    bool Vista() const { return FVista; }
    const Caja& caja() const { return FCaja; }

private:
    void Vigilar(DWORD main) {
        const auto limite = std::chrono::steady_clock::now() + 5s;
        while (!FFin && std::chrono::steady_clock::now() < limite) {
            HWND caja = nullptr;
            ::EnumThreadWindows(
                main,
                [](HWND w, LPARAM found) {
                    if (ClassOf(w) != "#32770" || !::IsWindowVisible(w)) return TRUE;
                    *reinterpret_cast<HWND*>(found) = w;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&caja));
            if (!caja) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            FCaja.titulo = TextOf(caja);
            FCaja.texto = TextOf(::GetDlgItem(caja, 0xFFFF));
            HWND icono = nullptr;
            for (HWND hijo : Children(caja, "Static"))
                if ((::GetWindowLongPtrA(hijo, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) icono = hijo;
            FCaja.iconoDeError =
                icono && MismoIcono(reinterpret_cast<HICON>(::SendMessageA(icono, STM_GETICON, 0, 0)),
                                    ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_HAND)));
            FCaja.soloAceptar = ::GetDlgItem(caja, IDOK) && !::GetDlgItem(caja, IDCANCEL) &&
                                !::GetDlgItem(caja, IDYES) && !::GetDlgItem(caja, IDRETRY);
            FCaja.dueno = ::GetWindow(caja, GW_OWNER);
            FCaja.duenoActivo = FCaja.dueno && ::IsWindowEnabled(FCaja.dueno);
            GUITHREADINFO hilo{};
            hilo.cbSize = sizeof hilo;
            if (::GetGUIThreadInfo(main, &hilo)) FCaja.captura = hilo.hwndCapture;
            FVista = true;
            ::PostMessageA(caja, WM_COMMAND, IDOK, 0);
            return;
        }
    }

    std::atomic<bool> FFin{false};
    std::atomic<bool> FVista{false};
    Caja FCaja;
    std::thread FHilo;
};

class VentanaWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        mapa.values = {{"\\Device\\Serial0", pty.PortName()}, {"\\Device\\Serial1", "COM42"}};
        app = std::make_unique<TApplication>(argc, argv);
        form = std::make_unique<TfrmMain>(FakeMapMaker(mapa));
        form->Show();
        ventana = ::FindWindowA("TfrmMain", "Simulador de balanza (Protocolo $)");
        ASSERT_TRUE(ventana);
        ASSERT_TRUE(PumpMessagesUntil([&] { return ::IsWindowVisible(ventana); }));
        PumpMessagesFor(50ms);
        display = ChildWithText(ventana, "Static", " 00.000 KG");
        label1 = ChildWithText(ventana, "Static", "Selecciona un peso ...");
        slider = Children(ventana, TRACKBAR_CLASSA).at(0);
        combo = Children(ventana, "ComboBox").at(0);
        boton = ChildWithText(ventana, "Button", "Iniciar");
        punto = ChildWithText(ventana, "Button", "Punto");
        coma = ChildWithText(ventana, "Button", "Coma");
        ASSERT_TRUE(display && label1 && boton && punto && coma);
    }

    void TearDown() override {
        form.reset();
        app.reset();
        PumpMessagesFor(10ms);
        SeparadorDecimal = '.';
    }

    // Posts as the user's input arrives, then lets the loop run it.
    void Pulsar(HWND control, WPARAM tecla) {
        ::SetFocus(control);
        ::PostMessageA(control, WM_KEYDOWN, tecla, 1);
        ::PostMessageA(control, WM_KEYUP, tecla, 0xC0000001);
        PumpMessagesFor(30ms);
    }
    void Clic(HWND control) {
        ::PostMessageA(control, BM_CLICK, 0, 0);
        PumpMessagesFor(30ms);
    }
    // As the slider reports the end of a drag to `gramos`.
    void Arrastrar(int gramos) {
        ::SendMessageA(slider, TBM_SETPOS, TRUE, gramos);
        ::SendMessageA(ventana, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, gramos), reinterpret_cast<LPARAM>(slider));
        ::SendMessageA(ventana, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
    }
    bool Marcado(HWND radio) { return ::SendMessageA(radio, BM_GETCHECK, 0, 0) == BST_CHECKED; }

    // What the host receives while the loop runs, up to `count` bytes.
    std::string RecibirMientrasCorre(std::size_t count) {
        std::string recibido;
        std::atomic<bool> listo{false};
        std::thread host([&] {
            recibido = pty.ReceiveExactly(count);
            listo = true;
        });
        PumpMessagesUntil([&] { return listo.load(); }, 5s);
        host.join();
        return recibido;
    }

    int argc = 1;
    char programa[16] = "ventana_tests";
    char* argvs[2] = {programa, nullptr};
    char** argv = argvs;
    PtyPair pty;
    FakeDeviceMapState mapa;
    std::unique_ptr<TApplication> app;
    std::unique_ptr<TfrmMain> form;
    HWND ventana = nullptr, display = nullptr, label1 = nullptr, slider = nullptr, combo = nullptr,
         boton = nullptr, punto = nullptr, coma = nullptr;
};

TEST_F(VentanaWin32, OpensAsDrawnWithTheCloseBoxOnlyAndTheSliderFocused) {
    const LONG_PTR estilo = ::GetWindowLongPtrA(ventana, GWL_STYLE);
    EXPECT_EQ(estilo & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(estilo & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_TRUE(::GetWindowLongPtrA(ventana, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    RECT cliente{};
    ::GetClientRect(ventana, &cliente);
    const UINT dpi = ::GetDpiForWindow(ventana);
    EXPECT_EQ(cliente.right, ::MulDiv(444, static_cast<int>(dpi), 96));
    EXPECT_EQ(cliente.bottom, ::MulDiv(172, static_cast<int>(dpi), 96));
    // Centred on the work area.
    RECT marco{}, area{};
    ::GetWindowRect(ventana, &marco);
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_NEAR((marco.left + marco.right) / 2, (area.left + area.right) / 2, 1);
    EXPECT_NEAR((marco.top + marco.bottom) / 2, (area.top + area.bottom) / 2, 1);

    EXPECT_EQ(::GetFocus(), slider);
    EXPECT_EQ(::SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(::SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 15000);
    EXPECT_EQ(::SendMessageA(slider, TBM_GETLINESIZE, 0, 0), 1);
    EXPECT_EQ(::SendMessageA(slider, TBM_GETPAGESIZE, 0, 0), 2);
    EXPECT_TRUE(::GetWindowLongPtrA(slider, GWL_STYLE) & TBS_NOTICKS);
    EXPECT_EQ(::GetWindowLongPtrA(combo, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    EXPECT_EQ(::SendMessageA(combo, CB_GETMINVISIBLE, 0, 0), 8);
    for (HWND b : Children(ventana, "Button"))
        EXPECT_NE(::GetWindowLongPtrA(b, GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON) << TextOf(b);

    // Label1 fits its text, in the window's font.
    HDC dc = ::GetDC(label1);
    HGDIOBJ antes = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(label1, WM_GETFONT, 0, 0)));
    SIZE texto{};
    ::GetTextExtentPoint32A(dc, "Selecciona un peso ...", 22, &texto);
    ::SelectObject(dc, antes);
    ::ReleaseDC(label1, dc);
    RECT etiqueta{};
    ::GetClientRect(label1, &etiqueta);
    EXPECT_EQ(etiqueta.right, texto.cx);

    // The display's font: Tahoma, 48 pixels, not bold.
    LOGFONTA fuente{};
    ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(display, WM_GETFONT, 0, 0)), sizeof fuente, &fuente);
    EXPECT_STREQ(fuente.lfFaceName, "Tahoma");
    EXPECT_EQ(fuente.lfHeight, -::MulDiv(48, static_cast<int>(dpi), 96));
    EXPECT_LT(fuente.lfWeight, FW_BOLD);
}

// A control that fails to build fails the form: no window of it stays behind
// whose messages would reach the freed form, and no brush or font leaks.
TEST_F(VentanaWin32, AFormWhoseControlFailsLeavesNoWindowNorGdiObject) {
    TObject sender;
    TFormDescription roto{.Name = "frmRoto", .Caption = "Roto", .ClientWidth = 200, .ClientHeight = 100,
                          .Color = TColor::clBtnFace, .Font = {"Tahoma", -11, TColor::clWindowText},
                          .Controls = {}, .OnCreate = {}, .OnClose = {}};
    roto.Controls.push_back({.Kind = TControlKind::Label, .Name = "lbNegro", .Bounds = {8, 8, 50, 20},
                             .Color = TColor::clBlack, .Font = TFont{"Tahoma", -20, TColor::clRed}});
    roto.Controls.push_back({.Kind = static_cast<TControlKind>(99), .Name = "roto", .Bounds = {8, 40, 50, 20}});
    auto ningunEvento = [](const TNotifyEvent&, TObject*) {};
    // Real Windows counts the GDI objects; Wine answers 0 both times.
    const DWORD objetos = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);

    for (int intento = 0; intento < 3; ++intento) {
        EXPECT_THROW(app->WidgetSet().CreateFormWindow(roto, sender, ningunEvento), std::logic_error);
        EXPECT_EQ(::FindWindowA("TfrmRoto", nullptr), nullptr) << "attempt " << intento;
    }
    EXPECT_EQ(::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS), objetos);
    // The loop runs on, and the main window still answers.
    PumpMessagesFor(30ms);
    EXPECT_TRUE(::IsWindowVisible(ventana));
}

// The windows of this thread that the task bar shows a button for.
std::vector<HWND> TaskBarWindows() {
    std::vector<HWND> found;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM list) {
            if (::IsWindowVisible(w) && !::GetWindow(w, GW_OWNER) &&
                !(::GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The task bar's one button is the application's own window, never seen,
// with the program's title: it owns the main window, takes it along when
// minimised and restored from the task bar, and hands activation (Alt+Tab)
// over to it.
TEST_F(VentanaWin32, TheTaskBarShowsTheApplicationWhichOwnsTheWindow) {
    HWND aplicacion = ::GetWindow(ventana, GW_OWNER);
    ASSERT_TRUE(aplicacion);
    EXPECT_EQ(TaskBarWindows(), std::vector<HWND>{aplicacion});
    EXPECT_EQ(TextOf(aplicacion), app->Title());
    EXPECT_FALSE(::GetWindowLongPtrA(ventana, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    RECT marco{};
    ::GetWindowRect(aplicacion, &marco);
    EXPECT_EQ(marco.right - marco.left, 0);
    EXPECT_EQ(marco.bottom - marco.top, 0);
    EXPECT_TRUE(::GetWindowLongPtrA(aplicacion, GWL_STYLE) & WS_MINIMIZEBOX);
    EXPECT_TRUE(MismoIcono(reinterpret_cast<HICON>(::GetClassLongPtrA(aplicacion, GCLP_HICON)),
                           ::LoadIconA(::GetModuleHandleA(nullptr), "MAINICON")));

    ::SendMessageA(aplicacion, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(PumpMessagesUntil([&] { return !::IsWindowVisible(ventana); }, 2s)) << "minimised";
    ::SendMessageA(aplicacion, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(PumpMessagesUntil([&] { return ::IsWindowVisible(ventana) && ::GetActiveWindow() == ventana; }, 2s))
        << "restored";
    EXPECT_EQ(::GetFocus(), slider);

    ::SetActiveWindow(aplicacion);
    EXPECT_TRUE(PumpMessagesUntil([&] { return ::GetActiveWindow() == ventana; }, 2s)) << "activated";
}

TEST_F(VentanaWin32, ClosingFromTheTaskBarClosesTheWindowAndEndsTheLoop) {
    HWND aplicacion = ::GetWindow(ventana, GW_OWNER);
    ASSERT_TRUE(aplicacion);
    ::SendMessageA(aplicacion, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(::IsWindow(ventana));
    EXPECT_FALSE(form->Visible());
    MSG fin{};
    EXPECT_TRUE(::PeekMessageA(&fin, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(VentanaWin32, StartsStoppedAtZeroWithThePointAndTheFirstPort) {
    EXPECT_EQ(TextOf(display), " 00.000 KG");
    EXPECT_TRUE(Marcado(punto));
    EXPECT_FALSE(Marcado(coma));
    EXPECT_EQ(SeparadorDecimal, '.');
    EXPECT_EQ(::SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(TextOf(combo), pty.PortName());
    EXPECT_EQ(TextOf(boton), "Iniciar");
    EXPECT_EQ(form->Enlace(), nullptr);
}

TEST_F(VentanaWin32, TheSliderAndTheSeparatorChangeTheDisplay) {
    struct Tecla {
        WPARAM tecla;
        const char* display;
    };
    const Tecla teclas[] = {
        {VK_END, " 15.000 KG"}, {VK_LEFT, " 14.999 KG"}, {VK_PRIOR, " 14.997 KG"},
        {VK_HOME, " 00.000 KG"}, {VK_RIGHT, " 00.001 KG"}, {VK_NEXT, " 00.003 KG"},
    };
    for (const Tecla& t : teclas) {
        SCOPED_TRACE(t.display);
        Pulsar(slider, t.tecla);
        EXPECT_EQ(TextOf(display), t.display);
    }
    Arrastrar(15000);
    EXPECT_EQ(TextOf(display), " 15.000 KG");

    Clic(coma);
    EXPECT_TRUE(Marcado(coma));
    EXPECT_FALSE(Marcado(punto));
    EXPECT_EQ(SeparadorDecimal, ',');
    EXPECT_EQ(TextOf(display), " 15,000 KG");

    // A click on the item already selected runs nothing: the display, which
    // the handler would redraw, keeps showing the weight before this silent move.
    ::SendMessageA(slider, TBM_SETPOS, TRUE, 5);
    Clic(coma);
    EXPECT_EQ(TextOf(display), " 15,000 KG");
    Clic(punto);
    EXPECT_EQ(TextOf(display), " 00.005 KG");
    EXPECT_EQ(SeparadorDecimal, '.');
}

TEST_F(VentanaWin32, AFailedStartShowsTheErrorBoxAndStaysStopped) {
    ::SendMessageA(combo, CB_SETCURSEL, 1, 0);
    {
        VigiaDeCajas vigia;
        Clic(boton);
        ASSERT_TRUE(PumpMessagesUntil([&] { return vigia.Vista(); }, 5s));
        const Caja& caja = vigia.caja();
        EXPECT_EQ(caja.texto, "Error en COM42.");
        EXPECT_EQ(caja.titulo, app->Title());
        EXPECT_TRUE(caja.iconoDeError);
        EXPECT_TRUE(caja.soloAceptar);
        EXPECT_EQ(caja.dueno, ventana);
        EXPECT_FALSE(caja.duenoActivo) << "the box is not modal";
    }
    PumpMessagesFor(50ms);
    EXPECT_EQ(TextOf(boton), "Iniciar");
    EXPECT_EQ(form->Enlace(), nullptr);
    EXPECT_TRUE(::IsWindowEnabled(ventana));
    EXPECT_TRUE(::IsWindow(ventana));
}

TEST_F(VentanaWin32, AnErrorBoxEndsASliderDragUnderWay) {
    RECT pulgar{};
    ::SendMessageA(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&pulgar));
    const int y = (pulgar.top + pulgar.bottom) / 2;
    ::SendMessageA(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((pulgar.left + pulgar.right) / 2, y));
    ASSERT_EQ(::GetCapture(), slider) << "no drag began";
    {
        VigiaDeCajas vigia;
        app->ShowException(EThreadEnlace("Error en COM9"));
        ASSERT_TRUE(vigia.Vista());
        EXPECT_EQ(vigia.caja().texto, "Error en COM9.");
        EXPECT_NE(vigia.caja().captura, slider);
    }
    // The mouse moves on with its button still down: the weight stays.
    RECT canal{};
    ::GetClientRect(slider, &canal);
    ::SendMessageA(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(canal.right - 2, y));
    PumpMessagesFor(30ms);
    EXPECT_EQ(::SendMessageA(slider, TBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(TextOf(display), " 00.000 KG");
}

TEST_F(VentanaWin32, StartsAnswersTheHostAndStopsFreeingThePort) {
    const int antes = OpenDescriptors();
    Arrastrar(12345);
    EXPECT_EQ(TextOf(display), " 12.345 KG");
    Clic(boton);
    EXPECT_EQ(TextOf(boton), "Parar");
    ASSERT_NE(form->Enlace(), nullptr);
    EXPECT_GT(OpenDescriptors(), antes);

    pty.Send("$\r");
    EXPECT_EQ(RecibirMientrasCorre(8), "012.345\r");
    // Two requests in one read get one reply; the separator applies at once.
    Clic(coma);
    pty.Send("$\r$\r");
    EXPECT_EQ(RecibirMientrasCorre(16), "012,345\r");

    Clic(boton);
    EXPECT_EQ(TextOf(boton), "Iniciar");
    EXPECT_EQ(form->Enlace(), nullptr);
    EXPECT_EQ(OpenDescriptors(), antes);
}

TEST_F(VentanaWin32, TheStopServesADeliveryUnderWayButNoUserInput) {
    Arrastrar(12345);
    Clic(boton);
    ASSERT_NE(form->Enlace(), nullptr);
    pty.Send("$\r");
    // The worker reads and waits for the main thread, which is busy elsewhere;
    // meanwhile the user presses End on the slider.
    std::this_thread::sleep_for(200ms);
    ::PostMessageA(slider, WM_KEYDOWN, VK_END, 1);
    form->btnIniciarClick(nullptr);
    EXPECT_EQ(form->Enlace(), nullptr);
    EXPECT_EQ(pty.Receive(50ms, 1s), "012.345\r");
    EXPECT_EQ(::SendMessageA(slider, TBM_GETPOS, 0, 0), 12345) << "input was taken during the stop";
    PumpMessagesFor(30ms);
    EXPECT_EQ(::SendMessageA(slider, TBM_GETPOS, 0, 0), 15000);
}

TEST_F(VentanaWin32, TheCloseBoxWhileRunningStopsTheLinkAndEndsTheLoop) {
    const int antes = OpenDescriptors();
    Clic(boton);
    ASSERT_NE(form->Enlace(), nullptr);
    // A loop that never ends would hang the run: a watchdog ends it.
    std::atomic<bool> terminado{false};
    std::thread perro([&, main = ::GetCurrentThreadId()] {
        for (int i = 0; i < 500 && !terminado; ++i) std::this_thread::sleep_for(10ms);
        if (!terminado) ::PostThreadMessageA(main, WM_QUIT, 1, 0);
    });
    ::PostMessageA(ventana, WM_SYSCOMMAND, SC_CLOSE, 0);
    const int salida = app->Run(*form);
    terminado = true;
    perro.join();
    EXPECT_EQ(salida, 0) << "the loop didn't end with the window";
    EXPECT_FALSE(::IsWindow(ventana));
    EXPECT_EQ(form->Enlace(), nullptr);
    EXPECT_EQ(OpenDescriptors(), antes);
}

}  // namespace
