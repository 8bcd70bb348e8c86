// The serial device map in the Win32 registry (advapi32).
#include "RegistryDeviceMap.h"

#include <vector>

namespace {

class Win32RegistryDeviceMap final : public DeviceMap {
public:
    Win32RegistryDeviceMap(HKEY root, std::string path) : FRoot(root), FPath(std::move(path)) {}
    ~Win32RegistryDeviceMap() override { Close(); }

    bool Open() override {
        Close();
        // KEY_READ and RegOpenKeyEx, never RegCreateKeyEx: a missing map stays missing.
        HKEY key = nullptr;
        if (::RegOpenKeyExA(FRoot, FPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        FKey = key;
        return true;
    }

    std::vector<std::string> ValueNames() override {
        std::vector<std::string> names;
        if (!FKey) return names;
        DWORD count = 0;
        DWORD longest = 0;
        if (::RegQueryInfoKeyA(FKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                               &longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        std::vector<char> name(longest + 1);
        for (DWORD index = 0; index < count;) {
            DWORD length = static_cast<DWORD>(name.size());
            const LONG result = ::RegEnumValueA(FKey, index, name.data(), &length, nullptr, nullptr,
                                                nullptr, nullptr);
            if (result == ERROR_MORE_DATA) {
                // A longer name was added since the key was queried.
                name.resize(name.size() * 2);
                continue;
            }
            if (result != ERROR_SUCCESS) break;  // values removed meanwhile
            names.emplace_back(name.data(), length);
            ++index;
        }
        return names;
    }

    std::string ReadText(const std::string& name) override {
        if (!FKey) return {};
        // A value rewritten between sizing and reading is sized again, a few times at most.
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD type = REG_NONE;
            DWORD size = 0;
            // Data that can't be sized, or is empty, is an empty entry whatever its type.
            if (::RegQueryValueExA(FKey, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
                size == 0)
                return {};
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                throw ERegistryException("Invalid data type for '" + name + "'");
            // Taken as stored: REG_EXPAND_SZ is not expanded.
            std::vector<char> data(size + 1, '\0');
            DWORD got = size;
            const LONG result = ::RegQueryValueExA(FKey, name.c_str(), nullptr, &type,
                                                   reinterpret_cast<BYTE*>(data.data()), &got);
            if (result == ERROR_MORE_DATA) continue;  // grew between the two calls
            if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
                throw ERegistryException("Failed to get data for '" + name + "'");
            // Stored text may or may not carry its terminator; it ends at the first zero.
            return std::string(data.data());
        }
        throw ERegistryException("Failed to get data for '" + name + "'");
    }

    void Close() override {
        if (FKey) ::RegCloseKey(FKey);
        FKey = nullptr;
    }

private:
    HKEY FRoot;
    std::string FPath;
    HKEY FKey = nullptr;
};

}  // namespace

std::unique_ptr<DeviceMap> RegistryDeviceMap(HKEY root, std::string path) {
    return std::make_unique<Win32RegistryDeviceMap>(root, std::move(path));
}

std::unique_ptr<DeviceMap> SystemDeviceMap() { return RegistryDeviceMap(); }
