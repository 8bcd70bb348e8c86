// simbalanza's figures against their targets, over a pseudo-terminal with
// this program as the host: the real link and window, and beside them the
// real simbalanza-cli, asked the same way.
// Usage: simbalanza_bench [runs, default 3] [flood seconds, default 60]
#include "Host.h"
#include "Application.h"
#include "StartUp.h"
#include "WindowBench.h"
#include "CliBench.h"
#include "Statistics.h"
#include "MedidaEntrega.h"
#include "OtherProcess.h"
#include "ProcessStats.h"

#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Exchanges in a full series. Percentil puts the p99 of 2000 samples at index 1979, so 20 slower
// ones lie above it and a single outlier can't set the figure. The function of the same name is
// reached as Anfitrion::Vueltas.
constexpr std::size_t Vueltas = 2000;
// With 100 starts the p99 is index 98, the second slowest.
constexpr int ArranquesCli = 100;

// Hand-off times: stamped on the worker as it asks, measured on the main
// thread as DoRecibir begins.
std::atomic<Clock::rep> pedidaEn{0};
// Needs no lock: it is switched on the main thread, where the deliveries are measured too. Only
// the stamp crosses threads, so only the stamp is atomic.
bool anotando = false;
std::vector<double> entregasMs;

// The request's stamp is stored whether or not a series is being recorded; at the other point the
// time since the latest stamp is kept, and only while anotando is set. Both ends use the same
// steady clock.
void Anotar(MedidaEntrega::Punto punto) {
    const Clock::rep ahora = Clock::now().time_since_epoch().count();
    if (punto == MedidaEntrega::Punto::Pedida) {
        pedidaEn.store(ahora);
    } else if (anotando) {
        entregasMs.push_back(std::chrono::duration<double, std::milli>(Clock::duration(ahora - pedidaEn.load())).count());
    }
}

// Every figure, one value per run.
struct Cifras {
    // The names are the link to the table: Medir looks them up by the exact text in Imprimir's
    // rows, so a name changed in one place alone leaves its cell blank.
    std::map<std::string, std::vector<double>> porNombre;
    void Anotar(const std::string& nombre, double valor) { porNombre[nombre].push_back(valor); }
};

// conP90 governs the maximum as well as the p90. It is turned off for figures that have only p50
// and p99 rows in the table.
void Percentiles(Cifras& c, const std::string& prefijo, const std::vector<double>& ms, bool conP90 = true) {
    c.Anotar(prefijo + " p50", Percentil(ms, 0.50));
    if (conP90) c.Anotar(prefijo + " p90", Percentil(ms, 0.90));
    c.Anotar(prefijo + " p99", Percentil(ms, 0.99));
    if (conP90) c.Anotar(prefijo + " max", Maximo(ms));
}

void Ritmo(Cifras& c, const std::vector<double>& ms) {
    double total = 0;
    for (double v : ms) total += v;
    // Fits only a series without pauses, since the samples don't include them: 2000 exchanges that
    // add up to 21,000 ms give 95.2 per second. An empty series gives 0 and avoids 0 / 0.
    c.Anotar("exchanges/s, back to back", ms.empty() ? 0 : 1000.0 * static_cast<double>(ms.size()) / total);
}

// `cpu` gives a process's CPU seconds so far; `esperar` lets it run.
template <typename Cpu, typename Esperar>
double PorcentajeCpu(Cpu cpu, Esperar esperar, std::chrono::seconds lapso) {
    const double antes = cpu();
    const auto desde = Clock::now();
    esperar(lapso);
    // Divided by the time that really passed, which can be longer than lapso. For example, 0.05 s
    // of CPU over 10 s is 0.5 % of one core; several busy threads together can pass 100.
    return 100 * (cpu() - antes) / std::chrono::duration<double>(Clock::now() - desde).count();
}

// This process's, with the window's event loop running.
double PorcentajeCpuDurante(std::chrono::seconds lapso) {
    return PorcentajeCpu(CpuSeconds, [](std::chrono::seconds l) { Banco::Esperar(l); }, lapso);
}

// Another process's, while this one sleeps.
double PorcentajeCpuDe(int pid, std::chrono::seconds lapso) {
    return PorcentajeCpu([pid] { return ProcesoAjeno::CpuSegundos(pid); },
                         [](std::chrono::seconds l) { std::this_thread::sleep_for(l); }, lapso);
}

double Megas(double bytes) { return bytes / (1024.0 * 1024.0); }

// The order matters: the stopped link has to be measured before Iniciar, and the closed host end
// last, because nothing can be exchanged after it. The window and its pty are built anew for each
// run.
void UnaCorrida(Cifras& c) {
    Banco banco;
    // Before "Iniciar": the window with its link stopped.
    Banco::Esperar(500ms);
    c.Anotar("idle CPU, link stopped", PorcentajeCpuDurante(10s));
    if (!banco.Iniciar()) throw std::runtime_error("the window did not start");
    Banco::Esperar(200ms);

    std::vector<double> ms;
    entregasMs.clear();
    // Recording is on only around the series whose hand-offs are wanted, and the list is emptied
    // first, so that the percentiles describe that series alone.
    anotando = true;
    banco.MientrasCorre([&] { ms = Anfitrion::Vueltas(banco.Host(), Vueltas, 20ms); });
    anotando = false;
    Percentiles(c, "turnaround, gaps 0-20 ms", ms);
    Percentiles(c, "hand-off, idle", entregasMs, false);

    banco.MientrasCorre([&] { ms = Anfitrion::Vueltas(banco.Host(), Vueltas, 0ms); });
    Percentiles(c, "turnaround, back to back", ms);
    Ritmo(c, ms);

    // The user drags the slider all the time: a move every millisecond.
    QTimer arrastre;
    int posicion = 0;
    QObject::connect(&arrastre, &QTimer::timeout, [&] {
        // Stays within 0 to 15000. The steps of 7 reach 14994, and 14994 + 7 = 15001 wraps to 0,
        // so the position changes at every tick.
        posicion = (posicion + 7) % 15001;
        banco.Ventana().tbPeso->Position(posicion);
    });
    arrastre.start(1);
    entregasMs.clear();
    anotando = true;
    // The turnaround times are dropped here; this series exists for the hand-offs that Anotar
    // collects meanwhile.
    banco.MientrasCorre([&] { Anfitrion::Vueltas(banco.Host(), Vueltas / 2, 0ms); });
    anotando = false;
    // Must stop before the idle measurement below, which would otherwise count the cost of moving
    // the slider.
    arrastre.stop();
    Percentiles(c, "hand-off, slider moving", entregasMs, false);

    Banco::Esperar(500ms);
    c.Anotar("idle CPU, % of a core", PorcentajeCpuDurante(10s));
    banco.CerrarHost();
    Banco::Esperar(500ms);
    c.Anotar("idle CPU, host end closed", PorcentajeCpuDurante(10s));
}

// Three threads take part: the main one runs the window's event loop, one floods, and one keeps
// the time and stops the flood. The flood thread is joined before the timing one returns, as it
// uses references to this function's locals.
void UnaInundacion(Cifras& c, std::chrono::seconds lapso) {
    Banco banco;
    banco.Iniciar();
    std::atomic<bool> parar{false};
    std::atomic<long> respuestas{0};
    double rssInicio = 0;
    banco.MientrasCorre([&] {
        std::thread host([&] { Anfitrion::Inundar(banco.Host(), parar, respuestas); });
        // Growth is counted from 5 s in, once first-use allocations are made.
        std::this_thread::sleep_for(5s);
        rssInicio = static_cast<double>(ResidentBytes());
        std::this_thread::sleep_for(lapso);
        parar = true;
        host.join();
    });
    // Read while banco is still alive, so memory the window holds on to counts as growth.
    c.Anotar("RSS growth over the flood, MiB", Megas(static_cast<double>(ResidentBytes()) - rssInicio));
    // Eight bytes make a reply. The count covers the first 5 s too, so a 60 s flood reports about
    // 65 s of replies.
    c.Anotar("replies during the flood", static_cast<double>(respuestas.load() / 8));
}

// The same exchanges and idle states for simbalanza-cli; its peak RSS so far.
double UnaCorridaCli(Cifras& c) {
    BancoCli banco;
    auto ms = Anfitrion::Vueltas(banco.Host(), Vueltas, 20ms);
    Percentiles(c, "turnaround, gaps 0-20 ms", ms);
    ms = Anfitrion::Vueltas(banco.Host(), Vueltas, 0ms);
    Percentiles(c, "turnaround, back to back", ms);
    Ritmo(c, ms);

    std::this_thread::sleep_for(500ms);
    c.Anotar("idle CPU, % of a core", PorcentajeCpuDe(banco.Pid(), 10s));
    if (!banco.Orden("stop")) throw std::runtime_error("simbalanza-cli did not stop");
    std::this_thread::sleep_for(500ms);
    c.Anotar("idle CPU, link stopped", PorcentajeCpuDe(banco.Pid(), 10s));
    // The closed host end has to be measured with the link running, as it is for the window.
    if (!banco.Orden("start")) throw std::runtime_error("simbalanza-cli did not start again");
    banco.CerrarHost();
    std::this_thread::sleep_for(500ms);
    c.Anotar("idle CPU, host end closed", PorcentajeCpuDe(banco.Pid(), 10s));
    return ProcesoAjeno::PicoResidenteMiB(banco.Pid());
}

// Each flood gets a new process, whose peak starts afresh, so picoPrevio brings in the peak of the
// exchange run with the same number. With 5.1 MiB there and 6.3 here, the run's figure is 6.3.
void UnaInundacionCli(Cifras& c, std::chrono::seconds lapso, double picoPrevio) {
    BancoCli banco;
    std::atomic<bool> parar{false};
    std::atomic<long> respuestas{0};
    std::thread host([&] { Anfitrion::Inundar(banco.Host(), parar, respuestas); });
    std::this_thread::sleep_for(5s);
    const double rssInicio = ProcesoAjeno::ResidenteMiB(banco.Pid());
    std::this_thread::sleep_for(lapso);
    parar = true;
    host.join();
    c.Anotar("RSS growth over the flood, MiB", ProcesoAjeno::ResidenteMiB(banco.Pid()) - rssInicio);
    c.Anotar("replies during the flood", static_cast<double>(respuestas.load() / 8));
    c.Anotar("peak RSS, MiB", std::max(picoPrevio, ProcesoAjeno::PicoResidenteMiB(banco.Pid())));
}

void ArranquesDeCli(Cifras& c) {
    std::vector<double> ms;
    for (int i = 0; i < ArranquesCli; ++i)
        if (auto listo = MilisegundosHastaListo(SIMBALANZA_CLI_EXE)) ms.push_back(*listo);
    if (!ms.empty()) Percentiles(c, "start-up to ready", ms, false);
}

// nombre is both the label printed and the key into Cifras. objetivo is only text: the verdict
// comes from the functions, so the two must be changed together. A null cumple means that there is
// no target.
struct Fila {
    const char* nombre;
    const char* unidad;
    const char* objetivo;
    bool (*cumple)(double);
    // Where simbalanza-cli has a target of its own.
    bool (*cumpleCli)(double) = nullptr;
};

// The median and the spread of one program's figure, and whether it meets
// its target ("" when it has none or wasn't measured).
struct Celda {
    std::string valor, rango;
    const char* veredicto = "";
};

Celda Medir(const Cifras& c, const Fila& f, bool (*cumple)(double)) {
    const auto it = c.porNombre.find(f.nombre);
    if (it == c.porNombre.end() || it->second.empty()) return {"", "", ""};
    const Resumen r = Resumir(it->second);
    char valor[32], rango[64];
    // A row without a unit is a plain count, printed whole; %.3g would turn a large one into an
    // exponent.
    if (*f.unidad) {
        std::snprintf(valor, sizeof valor, "%.3g %s", r.mediana, f.unidad);
        std::snprintf(rango, sizeof rango, "%.3g..%.3g (%zu)", r.minimo, r.maximo, it->second.size());
    } else {
        std::snprintf(valor, sizeof valor, "%.0f", r.mediana);
        std::snprintf(rango, sizeof rango, "%.0f..%.0f (%zu)", r.minimo, r.maximo, it->second.size());
    }
    return {valor, rango, cumple ? (cumple(r.mediana) ? "ok" : "MISS") : ""};
}

void Imprimir(const Cifras& ventana, const Cifras& cli, int corridas) {
    const Fila filas[] = {
        {"turnaround, gaps 0-20 ms p50", "ms", "<= 5.5", [](double v) { return v <= 5.5; }},
        {"turnaround, gaps 0-20 ms p90", "ms", "", nullptr},
        {"turnaround, gaps 0-20 ms p99", "ms", "<= 11", [](double v) { return v <= 11; }},
        {"turnaround, gaps 0-20 ms max", "ms", "", nullptr},
        {"turnaround, back to back p50", "ms", "", nullptr},
        {"turnaround, back to back p90", "ms", "", nullptr},
        {"turnaround, back to back p99", "ms", "", nullptr},
        {"turnaround, back to back max", "ms", "", nullptr},
        {"exchanges/s, back to back", "/s", ">= 90 (line limit 96)", [](double v) { return v >= 90; }},
        {"hand-off, idle p50", "ms", "", nullptr},
        {"hand-off, idle p99", "ms", "<= 1", [](double v) { return v <= 1; }},
        {"hand-off, slider moving p50", "ms", "", nullptr},
        {"hand-off, slider moving p99", "ms", "<= 5", [](double v) { return v <= 5; }},
        {"idle CPU, link stopped", "%", "", nullptr},
        {"idle CPU, % of a core", "%", "<= 0.5", [](double v) { return v <= 0.5; }},
        {"idle CPU, host end closed", "%", "<= 1", [](double v) { return v <= 1; }},
        {"peak RSS, MiB", "MiB", "<= 40; cli <= 8", [](double v) { return v <= 40; },
         [](double v) { return v <= 8; }},
        {"RSS growth over the flood, MiB", "MiB", "none (< 0.5)", [](double v) { return v < 0.5; }},
        {"replies during the flood", "", "", nullptr},
        {"start-up to window shown", "ms", "< 500", [](double v) { return v < 500; }},
        {"start-up to ready p50", "ms", "<= 50", [](double v) { return v <= 50; }},
        {"start-up to ready p99", "ms", "<= 50", [](double v) { return v <= 50; }},
    };
    std::printf("\nsimbalanza benchmark: median of %d runs, spread = lowest..highest run\n\n", corridas);
    const char* formato = "| %-31s | %11s | %-21s | %11s | %-21s | %-21s | %-6s | %-4s |\n";
    std::printf(formato, "figure", "window", "spread", "cli", "spread", "target", "window", "cli");
    std::printf("|");
    // The same widths as in formato, plus 2 for the spaces around each column; change them
    // together.
    for (int ancho : {31, 11, 21, 11, 21, 21, 6, 4})
        std::printf("%s|", std::string(static_cast<std::size_t>(ancho) + 2, '-').c_str());
    std::printf("\n");
    for (const Fila& f : filas) {
        const Celda v = Medir(ventana, f, f.cumple);
        // The command-line program is held to the shared target unless the row gives it its own.
        const Celda c = Medir(cli, f, f.cumpleCli ? f.cumpleCli : f.cumple);
        std::printf(formato, f.nombre, v.valor.c_str(), v.rango.c_str(), c.valor.c_str(), c.rango.c_str(),
                    f.objetivo, v.veredicto, c.veredicto);
    }
    std::printf("\nA pseudo-terminal has no baud-rate pacing: the 96/s line limit of 9600 baud is for reference.\n");
}

}  // namespace

// A figure that can't be measured ends the benchmark, with every program it
// started stopped: a table with it missing or wrong would mislead.
int main(int argc, char** argv) try {
    // atoi gives 0 for text that isn't a number, so such an argument means 1 run and not the
    // default of 3.
    const int corridas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const auto inundacion = std::chrono::seconds(argc > 2 ? std::max(1, std::atoi(argv[2])) : 60);
    Cifras ventana, cli;

    // The real program first, before this process takes a screen of its own.
    for (int i = 0; i < std::max(5, corridas); ++i)
        if (auto ms = MilisegundosHastaVentana(SIMBALANZA_EXE, "Simulador de balanza (Protocolo $)"))
            ventana.Anotar("start-up to window shown", *ms);

    // Set after the real program's starts, which would otherwise inherit it and show no window on
    // the X display, and before the application object, since Qt chooses its platform when that is
    // created.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication aplicacion(argc, argv);
    MedidaEntrega::Observar(&Anotar);
    // Room for 8000 entries, more than a series of at most 2000 requests should need. clear()
    // keeps the capacity, so recording doesn't stop to reallocate in the middle of a measurement.
    entregasMs.reserve(4 * Vueltas);

    // Entry i is the peak from exchange run i, which the flood loop hands to flood i.
    std::vector<double> picosCli;
    for (int i = 0; i < corridas; ++i) {
        std::fprintf(stderr, "run %d of %d: exchanges, hand-offs, idle cost; the same for simbalanza-cli\n", i + 1,
                     corridas);
        UnaCorrida(ventana);
        picosCli.push_back(UnaCorridaCli(cli));
        std::fprintf(stderr, "run %d of %d: %d starts of simbalanza-cli\n", i + 1, corridas, ArranquesCli);
        ArranquesDeCli(cli);
    }
    for (int i = 0; i < corridas; ++i) {
        std::fprintf(stderr, "run %d of %d: flood of %llds, the window's and simbalanza-cli's\n", i + 1, corridas,
                     static_cast<long long>(inundacion.count()));
        UnaInundacion(ventana, inundacion);
        UnaInundacionCli(cli, inundacion, picosCli[static_cast<std::size_t>(i)]);
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    // Linux gives ru_maxrss in KiB. It is the high-water mark of this whole process, the
    // benchmark's own memory included, so it is recorded once after all the runs and not once per
    // run.
    ventana.Anotar("peak RSS, MiB", static_cast<double>(uso.ru_maxrss) / 1024.0);

    Imprimir(ventana, cli, corridas);
    MedidaEntrega::Observar(nullptr);
    return 0;
} catch (const std::exception& e) {
    // The locals of main are already destroyed when this handler runs, so it can't print the
    // figures gathered so far. Catching here is also what guarantees the unwinding that runs the
    // destructors of the child processes.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
}
