#include "DeviceMap.h"

namespace {

// Placeholder until the sysfs scan lands: a map with no ports.
class EmptyDeviceMap final : public DeviceMap {
public:
    bool Open() override { return true; }
    std::vector<std::string> ValueNames() override { return {}; }
    std::string ReadText(const std::string&) override { return {}; }
    void Close() override {}
};

}  // namespace

std::unique_ptr<DeviceMap> SystemDeviceMap() { return std::make_unique<EmptyDeviceMap>(); }
