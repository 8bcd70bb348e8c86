// simbalanza's figures against their targets, over a pseudo-terminal with
// this program as the host, on the real link and window.
// Usage: simbalanza_bench [runs, default 3] [flood seconds, default 60]
#include "Anfitrion.h"
#include "Application.h"
#include "Arranque.h"
#include "Banco.h"
#include "Estadistica.h"
#include "MedidaEntrega.h"
#include "ProcessStats.h"

#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t Vueltas = 2000;

// Hand-off times: stamped on the worker as it asks, measured on the main
// thread as DoRecibir begins.
std::atomic<Clock::rep> pedidaEn{0};
bool anotando = false;
std::vector<double> entregasMs;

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
    std::map<std::string, std::vector<double>> porNombre;
    void Anotar(const std::string& nombre, double valor) { porNombre[nombre].push_back(valor); }
};

void Percentiles(Cifras& c, const std::string& prefijo, const std::vector<double>& ms, bool conP90 = true) {
    c.Anotar(prefijo + " p50", Percentil(ms, 0.50));
    if (conP90) c.Anotar(prefijo + " p90", Percentil(ms, 0.90));
    c.Anotar(prefijo + " p99", Percentil(ms, 0.99));
    if (conP90) c.Anotar(prefijo + " max", Maximo(ms));
}

double PorcentajeCpuDurante(std::chrono::seconds lapso) {
    const double cpu = CpuSeconds();
    const auto desde = Clock::now();
    Banco::Esperar(lapso);
    return 100 * (CpuSeconds() - cpu) / std::chrono::duration<double>(Clock::now() - desde).count();
}

double Megas(double bytes) { return bytes / (1024.0 * 1024.0); }

void UnaCorrida(Cifras& c) {
    Banco banco;
    if (!banco.Iniciar()) {
        std::fprintf(stderr, "the window did not start\n");
        std::exit(1);
    }
    Banco::Esperar(200ms);

    std::vector<double> ms;
    entregasMs.clear();
    anotando = true;
    banco.MientrasCorre([&] { ms = Anfitrion::Vueltas(banco.Host(), Vueltas, 20ms); });
    anotando = false;
    Percentiles(c, "turnaround, gaps 0-20 ms", ms);
    Percentiles(c, "hand-off, idle", entregasMs, false);

    banco.MientrasCorre([&] { ms = Anfitrion::Vueltas(banco.Host(), Vueltas, 0ms); });
    Percentiles(c, "turnaround, back to back", ms);
    double total = 0;
    for (double v : ms) total += v;
    c.Anotar("exchanges/s, back to back", ms.empty() ? 0 : 1000.0 * static_cast<double>(ms.size()) / total);

    // The user drags the slider all the time: a move every millisecond.
    QTimer arrastre;
    int posicion = 0;
    QObject::connect(&arrastre, &QTimer::timeout, [&] {
        posicion = (posicion + 7) % 15001;
        banco.Ventana().tbPeso->Position(posicion);
    });
    arrastre.start(1);
    entregasMs.clear();
    anotando = true;
    banco.MientrasCorre([&] { Anfitrion::Vueltas(banco.Host(), Vueltas / 2, 0ms); });
    anotando = false;
    arrastre.stop();
    Percentiles(c, "hand-off, slider moving", entregasMs, false);

    Banco::Esperar(500ms);
    c.Anotar("idle CPU, % of a core", PorcentajeCpuDurante(10s));
    banco.CerrarHost();
    Banco::Esperar(500ms);
    c.Anotar("idle CPU, host end closed", PorcentajeCpuDurante(10s));
}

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
    c.Anotar("RSS growth over the flood, MB", Megas(static_cast<double>(ResidentBytes()) - rssInicio));
    c.Anotar("replies during the flood", static_cast<double>(respuestas.load() / 8));
}

struct Fila {
    const char* nombre;
    const char* unidad;
    const char* objetivo;
    bool (*cumple)(double);
};

void Imprimir(const Cifras& c, int corridas) {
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
        {"idle CPU, % of a core", "%", "<= 0.5", [](double v) { return v <= 0.5; }},
        {"idle CPU, host end closed", "%", "<= 1", [](double v) { return v <= 1; }},
        {"peak RSS, MB", "MB", "<= 40", [](double v) { return v <= 40; }},
        {"RSS growth over the flood, MB", "MB", "none (< 0.5)", [](double v) { return v < 0.5; }},
        {"replies during the flood", "", "", nullptr},
        {"start-up to window shown", "ms", "< 500", [](double v) { return v < 500; }},
    };
    std::printf("\nsimbalanza benchmark: median of %d runs, spread = lowest..highest run\n\n", corridas);
    std::printf("| %-31s | %10s | %-21s | %-22s | %-4s |\n", "figure", "median", "spread", "target", "");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(33, '-').c_str(), std::string(12, '-').c_str(),
                std::string(23, '-').c_str(), std::string(24, '-').c_str(), std::string(6, '-').c_str());
    for (const Fila& f : filas) {
        const auto it = c.porNombre.find(f.nombre);
        if (it == c.porNombre.end() || it->second.empty()) {
            std::printf("| %-31s | %10s | %-21s | %-22s | %-4s |\n", f.nombre, "n/a", "", f.objetivo, "");
            continue;
        }
        const Resumen r = Resumir(it->second);
        char valor[32], rango[64];
        if (*f.unidad) {
            std::snprintf(valor, sizeof valor, "%.3g %s", r.mediana, f.unidad);
            std::snprintf(rango, sizeof rango, "%.3g..%.3g (%zu)", r.minimo, r.maximo, it->second.size());
        } else {
            std::snprintf(valor, sizeof valor, "%.0f", r.mediana);
            std::snprintf(rango, sizeof rango, "%.0f..%.0f (%zu)", r.minimo, r.maximo, it->second.size());
        }
        std::printf("| %-31s | %10s | %-21s | %-22s | %-4s |\n", f.nombre, valor, rango, f.objetivo,
                    f.cumple ? (f.cumple(r.mediana) ? "ok" : "MISS") : "");
    }
    std::printf("\nA pseudo-terminal has no baud-rate pacing: the 96/s line limit of 9600 baud is for reference.\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int corridas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const auto inundacion = std::chrono::seconds(argc > 2 ? std::max(1, std::atoi(argv[2])) : 60);
    Cifras cifras;

    // The real program first, before this process takes a screen of its own.
    for (int i = 0; i < std::max(5, corridas); ++i)
        if (auto ms = MilisegundosHastaVentana(SIMBALANZA_EXE, "Simulador de balanza (Protocolo $)"))
            cifras.Anotar("start-up to window shown", *ms);

    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication aplicacion(argc, argv);
    MedidaEntrega::Observar(&Anotar);
    entregasMs.reserve(4 * Vueltas);

    for (int i = 0; i < corridas; ++i) {
        std::fprintf(stderr, "run %d of %d: exchanges, hand-offs, idle cost\n", i + 1, corridas);
        UnaCorrida(cifras);
    }
    for (int i = 0; i < corridas; ++i) {
        std::fprintf(stderr, "run %d of %d: flood of %llds\n", i + 1, corridas,
                     static_cast<long long>(inundacion.count()));
        UnaInundacion(cifras, inundacion);
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    cifras.Anotar("peak RSS, MB", static_cast<double>(uso.ru_maxrss) / 1024.0);

    Imprimir(cifras, corridas);
    MedidaEntrega::Observar(nullptr);
    return 0;
}
