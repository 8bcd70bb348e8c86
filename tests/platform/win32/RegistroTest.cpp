// The registry device map, read from a key of the test's own.
#include "Handles.h"
#include "RegistryDeviceMap.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using Nombres = std::vector<std::string>;

// A fresh key under HKEY_CURRENT_USER, one per process, removed afterwards.
class Registro : public ::testing::Test {
protected:
    // RegCreateKeyExA also creates the missing parents, so `raiz` exists once this succeeds. A
    // failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, ruta.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &clave, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // `clave` is still null when the creation failed. The tree is deleted from `raiz`, so keys
        // beside SERIALCOMM go too, while the shared parent simbalanza-tests stays.
        if (clave) ::RegCloseKey(clave);
        ::RegDeleteTreeA(HKEY_CURRENT_USER, raiz.c_str());
    }

    // Writes exactly the bytes of `datos` and adds no terminator, so a case can store text without
    // one or no data at all. The assertion leaves only this helper: after a failure the calling
    // test runs on, already marked as failed.
    void Poner(const char* nombre, DWORD tipo, const std::string& datos) {
        ASSERT_EQ(::RegSetValueExA(clave, nombre, 0, tipo, reinterpret_cast<const BYTE*>(datos.data()),
                                   static_cast<DWORD>(datos.size())),
                  ERROR_SUCCESS);
    }
    // Text as the system stores it, terminator included.
    void PonerTexto(const char* nombre, const std::string& texto, DWORD tipo = REG_SZ) {
        // The explicit length takes in the zero that c_str() guarantees after the text: "COM1" is
        // stored as 5 bytes.
        Poner(nombre, tipo, std::string(texto.c_str(), texto.size() + 1));
    }

    // The map gets the root and the path, not `clave`, so it has to open the key itself. Each test
    // must call Open() before it expects values.
    std::unique_ptr<DeviceMap> Mapa() { return RegistryDeviceMap(HKEY_CURRENT_USER, ruta); }

    // The value names as the registry itself enumerates them: Windows keeps
    // the order of creation, Wine sorts by name.
    Nombres OrdenDelRegistro() {
        Nombres nombres;
        char nombre[256];
        for (DWORD i = 0;; ++i) {
            // In and out: the buffer's capacity before the call, the name's length without
            // terminator after it. It must be reset on each turn: left at 15 by "\Device\Serial1",
            // it would be too small for the 17 characters of "\Device\com0com10" and the list
            // would end there.
            DWORD largo = sizeof nombre;
            // The end of the values is the usual reason to stop, but any other error ends the list
            // as well, such as a name too long for the buffer.
            if (::RegEnumValueA(clave, i, nombre, &largo, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            nombres.emplace_back(nombre, largo);
        }
        return nombres;
    }

    // The process id keeps test processes running at the same time out of each other's keys.
    // `raiz` must stay declared before `ruta`, which is built from it.
    const std::string raiz = "Software\\simbalanza-tests\\" + std::to_string(::GetCurrentProcessId());
    const std::string ruta = raiz + "\\SERIALCOMM";
    HKEY clave = nullptr;
};

TEST_F(Registro, ValueNamesComeInTheRegistrysOrderAndTurnIntoPortNames) {
    PonerTexto("\\Device\\Serial1", "COM7");
    PonerTexto("\\Device\\Serial0", "COM1");
    PonerTexto("\\Device\\com0com10", "CNCA0");
    auto mapa = Mapa();
    ASSERT_TRUE(mapa->Open());
    const Nombres nombres = mapa->ValueNames();
    // The order is compared with the registry's own, as it differs between systems. The set below
    // then checks the names themselves against literals, whatever their order.
    EXPECT_EQ(nombres, OrdenDelRegistro());
    EXPECT_EQ(std::set<std::string>(nombres.begin(), nombres.end()),
              (std::set<std::string>{"\\Device\\Serial1", "\\Device\\Serial0", "\\Device\\com0com10"}));
    EXPECT_EQ(mapa->ReadText("\\Device\\Serial1"), "COM7");
    EXPECT_EQ(mapa->ReadText("\\Device\\Serial0"), "COM1");
    EXPECT_EQ(mapa->ReadText("\\Device\\com0com10"), "CNCA0");
    mapa->Close();
}

TEST_F(Registro, DataIsReadAsStoredAndEmptyOrMissingDataGivesAnEmptyEntry) {
    struct Caso {
        const char* nombre;
        DWORD tipo;
        std::string datos;
        std::string texto;
    };
    // Data with a zero inside needs its length spelled out, since a string built from a plain
    // literal stops at the first zero. The expandable text has 17 characters and its terminator,
    // hence 18. An empty value of a non-text type reads as empty text instead of raising.
    const Caso casos[] = {
        {"sz", REG_SZ, std::string("COM3\0", 5), "COM3"},
        {"expand not expanded", REG_EXPAND_SZ, std::string("%SystemRoot%\\COM4\0", 18), "%SystemRoot%\\COM4"},
        {"no terminator stored", REG_SZ, "COM5", "COM5"},
        {"ends at the first zero", REG_SZ, std::string("COM6\0COM9\0", 10), "COM6"},
        {"empty text", REG_SZ, "", ""},
        {"empty data of another type", REG_BINARY, "", ""},
    };
    for (const Caso& c : casos) Poner(c.nombre, c.tipo, c.datos);
    auto mapa = Mapa();
    ASSERT_TRUE(mapa->Open());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(mapa->ReadText(c.nombre), c.texto);
    }
    // A missing value reads just like an empty one, without an exception.
    EXPECT_EQ(mapa->ReadText("no such value"), "");
}

// The map reads names in the system's code page; a name with a character
// outside it, or a lone surrogate that no code page holds, comes back altered
// and can't be found again. That costs its own entry at most, never the list.
TEST_F(Registro, ANameOutsideTheCodePageCostsThatEntryAtMost) {
    // The array includes its terminator, so sizeof gives 5 characters of 2 bytes, 10 in all.
    const wchar_t datos[] = L"COM8";
    // The wide call stores the name as it is; the ANSI one used by Poner would convert it through
    // the code page first.
    ASSERT_EQ(::RegSetValueExW(clave, L"\\Device\\Serial\x4e2d\xd800", 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(datos), sizeof datos),
              ERROR_SUCCESS);
    PonerTexto("\\Device\\Serial0", "COM1");
    auto mapa = Mapa();
    ASSERT_TRUE(mapa->Open());
    const Nombres nombres = mapa->ValueNames();
    ASSERT_EQ(nombres.size(), 2u);
    // A multiset, so that two values reading alike would be counted twice and not merge into one.
    std::multiset<std::string> textos;
    for (const std::string& nombre : nombres) {
        try {
            textos.insert(mapa->ReadText(nombre));
        } catch (const ERegistryException& e) {
            ADD_FAILURE() << e.Message();
        }
    }
    EXPECT_EQ(textos.count("COM1"), 1u);
    // Altered, it reads as an empty entry; where it survives, as stored.
    EXPECT_EQ(textos.count("COM8") + textos.count(""), 1u);
}

TEST_F(Registro, DataOfAnotherTypeRaisesNamingTheValue) {
    const DWORD numero = 3;
    Poner("\\Device\\Serial2", REG_DWORD, std::string(reinterpret_cast<const char*>(&numero), sizeof numero));
    // Two texts, each with its zero, and one more zero to end the list: 5 + 5 + 1 = 11 bytes.
    Poner("multi", REG_MULTI_SZ, std::string("COM1\0COM2\0\0", 11));
    auto mapa = Mapa();
    ASSERT_TRUE(mapa->Open());
    for (const std::string nombre : {"\\Device\\Serial2", "multi"}) {
        try {
            mapa->ReadText(nombre);
            ADD_FAILURE() << nombre << " read";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), "Invalid data type for '" + nombre + "'");
        }
    }
}

TEST_F(Registro, AKeyWithoutValuesGivesNoNames) {
    auto mapa = Mapa();
    ASSERT_TRUE(mapa->Open());
    EXPECT_TRUE(mapa->ValueNames().empty());
}

TEST_F(Registro, AMissingKeyDoesntOpenAndIsNotCreated) {
    // The parent exists, made by SetUp on the way to `ruta`, so only the last part of this path is
    // missing.
    const std::string falta = raiz + "\\missing";
    auto mapa = RegistryDeviceMap(HKEY_CURRENT_USER, falta);
    EXPECT_FALSE(mapa->Open());
    // After a failed Open the map still answers, with no names and empty text, and accepts Close.
    EXPECT_TRUE(mapa->ValueNames().empty());
    EXPECT_EQ(mapa->ReadText("anything"), "");
    mapa->Close();
    HKEY creada = nullptr;
    EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER, falta.c_str(), 0, KEY_READ, &creada), ERROR_SUCCESS);
    // Set only if the key was there after all, in which case the handle must not stay open.
    if (creada) ::RegCloseKey(creada);
}

TEST_F(Registro, TheKeyIsClosedAfterAnErrorAndWhenTheMapGoes) {
    const DWORD numero = 3;
    Poner("dword", REG_DWORD, std::string(reinterpret_cast<const char*>(&numero), sizeof numero));
    // Counted with the fixture's own `clave` already open, so any rise from here on comes from the
    // map.
    const int antes = OpenHandles(L"Key");
    {
        auto mapa = Mapa();
        ASSERT_TRUE(mapa->Open());
        EXPECT_GT(OpenHandles(L"Key"), antes);
        EXPECT_THROW(mapa->ReadText("dword"), ERegistryException);
        mapa->Close();
        EXPECT_EQ(OpenHandles(L"Key"), antes);
        // Opened again and left open on purpose: leaving the block must close the key through the
        // map's destructor.
        ASSERT_TRUE(mapa->Open());
    }
    EXPECT_EQ(OpenHandles(L"Key"), antes);
}

TEST(RegistroSistema, TheSystemMapIsTheMachinesSerialCommKey) {
    // Wine rebuilds HKLM\HARDWARE at each server start; the harness keeps one server running.
    HKEY clave = nullptr;
    // Opens the key if the machine has it, otherwise creates it as volatile, to vanish at the next
    // system start.
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, SerialCommKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, &clave, nullptr) != ERROR_SUCCESS)
        GTEST_SKIP() << "needs the right to write HKEY_LOCAL_MACHINE";
    const std::string nombre = "\\Device\\simbalanza-test" + std::to_string(::GetCurrentProcessId());
    // Five characters and the terminator make the 6 bytes.
    ASSERT_EQ(::RegSetValueExA(clave, nombre.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("COM77"), 6),
              ERROR_SUCCESS);
    auto mapa = SystemDeviceMap();
    ASSERT_TRUE(mapa->Open());
    const Nombres nombres = mapa->ValueNames();
    // Results are kept in variables and checked only after the test's value has been deleted from
    // the machine's key.
    const bool listado = std::find(nombres.begin(), nombres.end(), nombre) != nombres.end();
    const std::string texto = mapa->ReadText(nombre);
    mapa->Close();
    ::RegDeleteValueA(clave, nombre.c_str());
    ::RegCloseKey(clave);
    EXPECT_TRUE(listado);
    EXPECT_EQ(texto, "COM77");
}

}  // namespace
