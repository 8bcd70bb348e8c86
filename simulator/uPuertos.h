#pragma once

#include "DeviceMap.h"
#include "Strings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where the port list comes from; tests stand in a map of their own.
using TCrearMapa = std::function<std::unique_ptr<DeviceMap>()>;

// Fills `Lista` with the port names of the device map, in the map's order.
// A map that can't be opened leaves it empty; a value that can't be read
// raises, leaving the entries not yet read as their value names.
void ListarPuertos(TStrings& Lista, const TCrearMapa& CrearMapa = SystemDeviceMap);

// The names offered when the map lists no port: COM1 to COM99.
void AgregarPuertosCom(TStrings& Lista);

// One port as offered: the name the link opens and the device it stands for
// (empty for the COM fallback names).
struct TPuertoOfrecido {
    std::string Nombre;
    std::string Dispositivo;
};

// The ports a user is offered, in the map's order, or the COM fallback when
// it lists none. A value that can't be read costs that entry only; its error
// goes to `Errores`.
std::vector<TPuertoOfrecido> PuertosOfrecidos(std::vector<std::string>& Errores,
                                              const TCrearMapa& CrearMapa = SystemDeviceMap);
