#pragma once

#include "DeviceMap.h"
#include "UartProbe.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Where the map looks; tests point these at a small tree of their own.
struct SystemRoots {
    std::string sys = "/sys";
    std::string dev = "/dev";
    std::string proc = "/proc";
};

// The serial ports of a Linux system, as the device map the port list reads:
//  - ports backed by a device under <sys>/class/tty, leaving out the legacy
//    serial8250 ports that have no UART behind them, plus the tntN ports of
//    the virtual null-modem driver;
//  - pseudo-terminals <dev>/pts/N that are no process's controlling terminal
//    (the free ends of virtual pairs), each listed under the name of a link
//    directly in <dev> that points at it when there is one.
// Value names are device nodes (<dev>/ttyS0, <dev>/pts/3); data is the port name under <dev>, which the
// serial link opens as "/dev/" + name. The order is the natural order of the
// port names.
class SysfsDeviceMap final : public DeviceMap {
public:
    explicit SysfsDeviceMap(SystemRoots roots = {}, UartProbe probe = ProbeUart);

    bool Open() override;
    std::vector<std::string> ValueNames() override;
    std::string ReadText(const std::string& name) override;
    void Close() override;

private:
    struct Port {
        std::string device;  // the value name
        std::string name;    // the data
    };

    void AddDevicePorts(std::vector<Port>& ports) const;
    void AddPseudoTerminals(std::vector<Port>& ports) const;
    bool HasUart(const std::filesystem::path& ttyEntry, const std::string& portName) const;

    SystemRoots FRoots;
    UartProbe FProbe;
    std::vector<Port> FPorts;
};
