#pragma once

#include "DeviceMap.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A device map held in memory. A value whose data is unset raises the
// given error text instead; the journal tells what the list did with it.
struct FakeDeviceMapState {
    bool exists = true;
    std::vector<std::pair<std::string, std::string>> values;  // name, data
    std::map<std::string, std::string> errors;                // name, message
    int opens = 0;
    int closes = 0;
    int alive = 0;  // maps made and not yet released
};

class FakeDeviceMap final : public DeviceMap {
public:
    explicit FakeDeviceMap(FakeDeviceMapState& state) : FState(state) { ++FState.alive; }
    ~FakeDeviceMap() override { --FState.alive; }

    bool Open() override {
        ++FState.opens;
        return FState.exists;
    }
    std::vector<std::string> ValueNames() override {
        std::vector<std::string> names;
        for (const auto& value : FState.values) names.push_back(value.first);
        return names;
    }
    std::string ReadText(const std::string& name) override {
        if (auto error = FState.errors.find(name); error != FState.errors.end())
            throw ERegistryException(error->second);
        for (const auto& value : FState.values)
            if (value.first == name) return value.second;
        throw ERegistryException("Failed to get data for '" + name + "'");
    }
    void Close() override { ++FState.closes; }

private:
    FakeDeviceMapState& FState;
};

inline auto FakeMapMaker(FakeDeviceMapState& state) {
    return [&state] { return std::unique_ptr<DeviceMap>(new FakeDeviceMap(state)); };
}
