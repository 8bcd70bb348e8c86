/*
 * Lists the port names found in the device map, with COM1 to COM99 to fall back on. Both readers
 * take the value names first and then read the text behind each one. ListarPuertos lets a failed
 * read reach its caller, while PuertosOfrecidos notes it and goes on.
 */
#include "uPuertos.h"

#include <cstdio>

namespace {

// Closes the map on every way out.
struct CerrarMapa {
    DeviceMap& Mapa;
    ~CerrarMapa() { Mapa.Close(); }
};

}  // namespace

void ListarPuertos(TStrings& Lista, const TCrearMapa& CrearMapa) {
    Lista.Clear();
    std::unique_ptr<DeviceMap> Mapa = CrearMapa();
    if (!Mapa->Open()) return;
    // Made only after Open succeeded, and it closes the map even when ReadText throws.
    CerrarMapa cerrar{*Mapa};
    for (const std::string& Nombre : Mapa->ValueNames()) Lista.Add(Nombre);
    // Runs backwards, replacing names in place: with three entries, a failure at index 1 leaves 0
    // and 1 as value names.
    for (int i = Lista.Count() - 1; i >= 0; --i) Lista.Put(i, Mapa->ReadText(Lista.Get(i)));
}

void AgregarPuertosCom(TStrings& Lista) {
    char Nombre[16];
    for (int n = 1; n <= 99; ++n) {
        std::snprintf(Nombre, sizeof Nombre, "COM%d", n);
        Lista.Add(Nombre);
    }
}

std::vector<TPuertoOfrecido> PuertosOfrecidos(std::vector<std::string>& Errores,
                                              const TCrearMapa& CrearMapa) {
    std::vector<TPuertoOfrecido> Puertos;
    std::unique_ptr<DeviceMap> Mapa = CrearMapa();
    if (Mapa->Open()) {
        CerrarMapa cerrar{*Mapa};
        for (const std::string& Dispositivo : Mapa->ValueNames()) {
            try {
                Puertos.push_back({Mapa->ReadText(Dispositivo), Dispositivo});
            } catch (const ERegistryException& e) {
                Errores.push_back(e.Message());
            }
        }
    }
    // Also true when every read failed, so errors and the COM names can come back together.
    if (Puertos.empty()) {
        TStringList Com;
        AgregarPuertosCom(Com);
        for (const std::string& Nombre : Com.Items()) Puertos.push_back({Nombre, {}});
    }
    return Puertos;
}
