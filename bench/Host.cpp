/*
 * Plays the host on the pty master: it times requests against their replies, drains leftovers, and
 * floods the line while a second thread reads what comes back. Reading goes through poll with a
 * bounded wait, so a silent peer costs a timeout and doesn't hang the reader. The two random
 * generators have fixed seeds, so each call draws the same sequence of pauses or flood bytes.
 */
#include "Host.h"
#include "WriteAll.h"

#include <cerrno>
#include <poll.h>
#include <random>
#include <thread>
#include <unistd.h>

namespace Anfitrion {

namespace {

using Clock = std::chrono::steady_clock;

// Reads until `n` bytes have come or `limite` passes.
std::size_t Leer(int fd, char* destino, std::size_t n, Clock::time_point limite) {
    std::size_t hecho = 0;
    while (hecho < n) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Clock::now()).count();
        if (resta < 0) break;
        pollfd p{fd, POLLIN, 0};
        // The cast rounds down: with 0.4 ms left resta is 0, and without the + 1 poll would spin.
        if (::poll(&p, 1, static_cast<int>(resta) + 1) <= 0) continue;
        const ssize_t r = ::read(fd, destino + hecho, n - hecho);
        if (r <= 0) break;
        hecho += static_cast<std::size_t>(r);
    }
    return hecho;
}

}  // namespace

std::vector<double> Vueltas(int fd, std::size_t veces, std::chrono::milliseconds pausaMaxima) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<long> pausa(0, std::chrono::microseconds(pausaMaxima).count());
    std::vector<double> ms;
    ms.reserve(veces);
    char respuesta[8];
    for (std::size_t i = 0; i < veces; ++i) {
        if (pausaMaxima.count() > 0) std::this_thread::sleep_for(std::chrono::microseconds(pausa(rng)));
        const auto inicio = Clock::now();
        if (!WriteAll(fd, "$\r", 2)) break;
        // A late reply would be timed against the next request, so a short or misaligned one ends
        // the series and the caller gets fewer samples.
        if (Leer(fd, respuesta, 8, inicio + std::chrono::seconds(1)) != 8 || respuesta[7] != '\r') break;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - inicio).count());
    }
    return ms;
}

void Vaciar(int fd) {
    char basura[4096];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 20) > 0 && ::read(fd, basura, sizeof basura) > 0) {
    }
}

void Inundar(int fd, const std::atomic<bool>& parar, std::atomic<long>& bytesRespuesta) {
    std::thread lector([&] {
        char buffer[1 << 16];
        while (!parar) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) bytesRespuesta += n;
        }
    });
    std::mt19937 rng(7);
    std::string bloque;
    while (!parar) {
        bloque.resize(1 + rng() % 4096);
        for (char& c : bloque) {
            const auto v = rng();
            c = v % 89 == 0 ? '\r' : v % 83 == 0 ? '\0' : static_cast<char>(v >> 8);
        }
        // A write blocks while the pty is full; poll so that a stop is seen.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        // A partial write needs no retry: the bytes are random, and the next pass draws a new
        // block.
        const ssize_t n = ::write(fd, bloque.data(), bloque.size());
        if (n < 0 && errno != EINTR && errno != EAGAIN) break;
    }
    // The reader holds references to the caller's variables and ends only on parar, even after a
    // write error.
    lector.join();
}

}  // namespace Anfitrion
