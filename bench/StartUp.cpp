/*
 * Times a program from just before its launch to a sign that it is usable: a mapped window with
 * the expected title, or a first output line beginning with "ready ". The window path listens on
 * the X root before it launches the child, then takes events until a match or the deadline. Both
 * return nothing instead of a misleading time.
 */
#include "StartUp.h"

#include "ChildProcess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

bool Titulado(Display* pantalla, Window ventana, const std::string& titulo) {
    XTextProperty propiedad{};
    if (!XGetWMName(pantalla, ventana, &propiedad) || !propiedad.value) return false;
    const std::string nombre(reinterpret_cast<const char*>(propiedad.value), propiedad.nitems);
    XFree(propiedad.value);
    return nombre == titulo;
}

}  // namespace

std::optional<double> MilisegundosHastaVentana(const std::string& programa, const std::string& titulo) {
    Display* pantalla = XOpenDisplay(nullptr);
    if (!pantalla) return std::nullopt;
    // No window manager: top-level windows are the root's children, and
    // their mapping is reported to whoever listens on the root.
    XSelectInput(pantalla, DefaultRootWindow(pantalla), SubstructureNotifyMask);
    // Waits until the server has taken the selection, so the child's map can't be missed, and
    // drops events already queued.
    XSync(pantalla, True);

    std::optional<double> ms;
    const auto inicio = Clock::now();
    {
        ChildProcess proceso({programa});
        const auto limite = inicio + std::chrono::seconds(5);
        while (!ms && Clock::now() < limite) {
            if (!XPending(pantalla)) {
                pollfd p{ConnectionNumber(pantalla), POLLIN, 0};
                ::poll(&p, 1, 5);
                continue;
            }
            XEvent evento;
            XNextEvent(pantalla, &evento);
            // The title is read only when the map is reported, so it must be set before the window
            // is mapped.
            if (evento.type == MapNotify && Titulado(pantalla, evento.xmap.window, titulo))
                ms = std::chrono::duration<double, std::milli>(Clock::now() - inicio).count();
        }
        proceso.Signal(SIGTERM);
    }
    XCloseDisplay(pantalla);
    return ms;
}

std::optional<double> MilisegundosHastaListo(const std::string& programa) {
    const auto inicio = Clock::now();
    ChildProcess proceso({programa, "--virtual"});
    const auto linea = proceso.ReadLine();
    // Taken before "quit", so that the shutdown isn't counted.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - inicio).count();
    proceso.Send("quit\n");
    proceso.Wait();
    if (!linea || linea->rfind("ready ", 0) != 0) return std::nullopt;
    return ms;
}
