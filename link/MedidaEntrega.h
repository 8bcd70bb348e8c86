#pragma once

// Timing of the hand-off, for the benchmark: built with SIMBALANZA_MEDIR_ENTREGA
// the link reports when a delivery is requested (worker) and when DoRecibir
// begins (main thread). In every other build the calls compile to nothing.
namespace MedidaEntrega {

enum class Punto { Pedida, Atendida };
using TObservador = void (*)(Punto);

#ifdef SIMBALANZA_MEDIR_ENTREGA
void Observar(TObservador observador) noexcept;
void Marcar(Punto punto) noexcept;
#else
inline void Marcar(Punto) noexcept {}
#endif

}  // namespace MedidaEntrega
