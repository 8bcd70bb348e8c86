// Runs the real link worker over a scripted port and checks how it cut the
// input into deliveries and what it wrote back.
//
// Input: one byte picks the mode (bit 0 set: whole reads), then steps:
//   0-199    the next 1-200 input bytes arrive
//   200-219  the next 300-6000 input bytes arrive (a backlog past one read)
//   220-235  8 KiB-128 KiB of the byte that follows arrive (past the line bound;
//            a run of CR would only make thousands of empty lines, so none is)
//   236-239  a poll finds nothing new
//   240-243  the status query fails
//   244-247  the read fails
//   248-255  the read returns half of what was asked
#include "ScriptedPort.h"
#include "uEnlace.h"
#include "uPeso.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace {

constexpr std::size_t LecturaMaxima = 1023;
constexpr std::size_t FlujoMaximo = 1 << 19;  // keeps one run fast
constexpr std::size_t LM = TThreadEnlace::LineaMaxima;

// The main thread sleeps between hand-offs; the worker wakes it for each one.
std::mutex despertarMutex;
std::condition_variable despertarCv;
bool despierto = false;

void Despertar() {
    {
        std::lock_guard lock(despertarMutex);
        despierto = true;
    }
    despertarCv.notify_one();
}

void EsperarTrabajo() {
    std::unique_lock lock(despertarMutex);
    despertarCv.wait_for(lock, std::chrono::microseconds(200), [] { return despierto; });
    despierto = false;
}

void Check(bool holds, const char* what) {
    if (!holds) ScriptedPort::Fail(what);
}

std::vector<ScriptedPort::Step> Script(const std::uint8_t* data, std::size_t size, std::string& flujo) {
    using Step = ScriptedPort::Step;
    std::vector<Step> steps;
    std::size_t i = 0;
    auto take = [&](std::size_t n) {
        n = std::min(n, size - i);
        std::string bytes(reinterpret_cast<const char*>(data + i), n);
        i += n;
        return bytes;
    };
    while (i < size) {
        const unsigned op = data[i++];
        std::string llega;
        if (op < 200) {
            llega = take(op + 1);
        } else if (op < 220) {
            llega = take((op - 199) * 300);
        } else if (op < 236) {
            if (i == size) break;
            const char relleno = static_cast<char>(data[i++]);
            llega.assign((op - 219) * 8192, relleno == '\r' ? '\n' : relleno);
        } else {
            steps.push_back({op < 240   ? Step::Idle
                             : op < 244 ? Step::FailQuery
                             : op < 248 ? Step::FailRead
                                        : Step::ShortRead,
                             {}});
            continue;
        }
        if (llega.empty() || flujo.size() + llega.size() > FlujoMaximo) break;
        flujo += llega;
        steps.push_back({Step::Arrive, std::move(llega)});
    }
    return steps;
}

bool EsBlanco(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Recortado(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && EsBlanco(s[a])) ++a;
    while (b > a && EsBlanco(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Line mode: the deliveries must account for the whole stream, each one a
// trimmed line ended by CR or an untrimmed piece of exactly LM bytes without
// CR, and what is left must be a tail the accumulator may hold. Both readings
// fit only when a CR follows LM bytes at once, so the search seldom goes back.
// `fines` gets where each delivery's bytes ended in the stream.
bool Cuadra(const std::string& flujo, const std::vector<std::string>& entregas,
            std::vector<std::size_t>& fines) {
    // For delivery k: 0 = try the line, 1 = try the piece, 2 = both tried.
    std::vector<int> intento(entregas.size() + 1, 0);
    std::size_t k = 0;
    auto inicio = [&](std::size_t i) { return i == 0 ? std::size_t{0} : fines[i - 1]; };
    for (;;) {
        if (k == entregas.size()) {
            const std::size_t pos = inicio(k);
            if (flujo.size() - pos < LM && flujo.find('\r', pos) == std::string::npos) return true;
        } else {
            const std::size_t pos = inicio(k);
            const std::string& d = entregas[k];
            const std::size_t cr = flujo.find('\r', pos);
            bool cabe = false;
            while (!cabe && intento[k] < 2) {
                if (intento[k]++ == 0) {
                    cabe = cr != std::string::npos && cr - pos <= LM &&
                           Recortado(flujo.substr(pos, cr - pos)) == d;
                    if (cabe) fines[k] = cr + 1;
                } else {
                    cabe = d.size() == LM && (cr == std::string::npos || cr - pos >= LM) &&
                           flujo.compare(pos, LM, d) == 0;
                    if (cabe) fines[k] = pos + LM;
                }
            }
            if (cabe) {
                intento[++k] = 0;
                continue;
            }
        }
        // Go back to the latest delivery that still has a reading to try.
        do {
            if (k == 0) return false;
            --k;
        } while (intento[k] >= 2);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    SetWakeMainThread(&Despertar);
    const bool crudo = data[0] & 1;
    std::string flujo;
    ScriptedPort port(Script(data + 1, size - 1, flujo));

    std::vector<std::string> entregas;
    std::vector<std::size_t> leidoAlEntregar;
    std::vector<std::string> respuestas;
    {
        auto enlace = std::make_unique<TThreadEnlace>("fuzz", crudo, port);
        enlace->OnRecibir([&](TThreadEnlace*, std::string dato, std::string& respuesta) {
            leidoAlEntregar.push_back(port.BytesRead());
            respuesta = Responder(dato, 12345);
            if (!respuesta.empty()) respuestas.push_back(respuesta);
            entregas.push_back(std::move(dato));
        });
        while (!port.Drained())
            if (!CheckSynchronize()) EsperarTrabajo();
        enlace.reset();  // serves what the last poll still hands over
    }
    Check(port.Closes() == 1, "port closed once");
    Check(port.Writes() == respuestas, "one reply per delivery with '$', none for the others");

    const std::vector<std::string> lecturas = port.Reads();
    std::string leido;
    for (const std::string& l : lecturas) leido += l;
    Check(leido == flujo, "every byte that arrived was read, in order");

    if (crudo) {
        Check(entregas == lecturas, "whole-read mode delivers each read as it came");
        for (const std::string& e : entregas) Check(e.size() <= LecturaMaxima, "a read fits the buffer");
        return 0;
    }
    std::vector<std::size_t> fines(entregas.size());
    Check(Cuadra(flujo, entregas, fines), "lines cut at CR, trimmed, pieces at the bound");
    for (std::size_t k = 0; k < entregas.size(); ++k)
        Check(leidoAlEntregar[k] - fines[k] < LM + LecturaMaxima, "held bytes stay under the bound");
    return 0;
}
