/*
 * Keeps one replaceable observer in an atomic pointer and calls it for each point reported from
 * either thread.
 */
#include "MedidaEntrega.h"

#include <atomic>

namespace MedidaEntrega {

namespace {
std::atomic<TObservador> observadorActual{nullptr};
}

void Observar(TObservador observador) noexcept { observadorActual.store(observador); }

void Marcar(Punto punto) noexcept {
    if (TObservador observador = observadorActual.load(std::memory_order_relaxed)) observador(punto);
}

}  // namespace MedidaEntrega
