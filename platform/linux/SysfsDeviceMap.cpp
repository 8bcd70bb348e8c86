#include "SysfsDeviceMap.h"

#include "ControllingTerminals.h"
#include "NaturalOrder.h"
#include "SmallFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <linux/serial.h>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// tntN: the ports of the tty0tty null-modem driver, which have no device.
bool IsNullModemPort(const std::string& name) {
    return name.size() > 3 && name.compare(0, 3, "tnt") == 0 && AllDigits(name.substr(3));
}

// The name of the driver bound to `device`, looking through the serial-base
// devices that newer kernels put between a UART's driver and its tty; empty
// when no driver is bound.
std::string UartDriverName(fs::path device) {
    std::error_code ec;
    for (int depth = 0; depth < 8; ++depth) {
        const fs::path driver = fs::canonical(device / "driver", ec);
        if (ec) return {};
        if (driver.parent_path().parent_path().filename() != "serial-base")
            return driver.filename().string();
        device = device.parent_path();
    }
    return {};
}

// The type as the serial core writes it, a number and a newline; nothing
// when the text holds no number.
std::optional<int> UartType(std::string_view text) {
    int type = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), type);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    for (const char* rest = end; rest != text.data() + text.size(); ++rest)
        if (*rest != '\n') return std::nullopt;
    return type;
}

}  // namespace

SysfsDeviceMap::SysfsDeviceMap(SystemRoots roots, UartProbe probe)
    : FRoots(std::move(roots)), FProbe(std::move(probe)) {}

bool SysfsDeviceMap::Open() {
    std::vector<Port> ports;
    AddDevicePorts(ports);
    AddPseudoTerminals(ports);
    std::stable_sort(ports.begin(), ports.end(),
                     [](const Port& a, const Port& b) { return NaturalLess(a.name, b.name); });
    // A port name opens one thing; a second entry with the same name would
    // show twice and open the first.
    ports.erase(std::unique(ports.begin(), ports.end(),
                            [](const Port& a, const Port& b) { return a.name == b.name; }),
                ports.end());
    FPorts = std::move(ports);
    return true;
}

std::vector<std::string> SysfsDeviceMap::ValueNames() {
    std::vector<std::string> names;
    names.reserve(FPorts.size());
    for (const Port& port : FPorts) names.push_back(port.device);
    return names;
}

std::string SysfsDeviceMap::ReadText(const std::string& name) {
    for (const Port& port : FPorts)
        if (port.device == name) return port.name;
    throw ERegistryException("Failed to get data for '" + name + "'");
}

void SysfsDeviceMap::Close() { FPorts.clear(); }

void SysfsDeviceMap::AddDevicePorts(std::vector<Port>& ports) const {
    const fs::path classTty = fs::path(FRoots.sys) / "class" / "tty";
    std::error_code ec;
    fs::directory_iterator entry(classTty, ec), end;
    for (; !ec && entry != end; entry.increment(ec)) {
        const std::string sysfsName = entry->path().filename().string();
        // sysfs writes the '/' of a device name in a subfolder of /dev as '!'.
        std::string name = sysfsName;
        std::replace(name.begin(), name.end(), '!', '/');
        std::error_code linkError;
        const bool hasDevice = fs::is_symlink(entry->path() / "device", linkError);
        if (!hasDevice && !IsNullModemPort(name)) continue;  // consoles, ptmx, virtual terminals
        if (hasDevice && !HasUart(entry->path(), name)) continue;
        // Named by its device node, as a user knows it (/dev/ttyS0).
        ports.push_back({(fs::path(FRoots.dev) / name).string(), name});
    }
}

// The 8250 driver makes its legacy ports (ttyS0 to ttyS31 on PCs) whether or
// not a UART answers there. Other drivers make a tty only for a device they
// found, and some of them (cdc-acm) report no UART type at all, so they are
// not asked.
bool SysfsDeviceMap::HasUart(const fs::path& ttyEntry, const std::string& portName) const {
    std::error_code ec;
    const fs::path resolved = fs::canonical(ttyEntry / "device", ec);
    if (ec || UartDriverName(resolved) != "serial8250") return true;
    // The serial core shows the type without an open, which would raise DTR
    // and RTS and reset a board wired to them, and needs no right to the port.
    // Present but unreadable or not a number: it can't tell, and listing a
    // port costs less than hiding one.
    const auto text = ReadSmallFile((ttyEntry / "type").string());
    const int error = errno;
    if (text) {
        const auto type = UartType(*text);
        return !type || *type != PORT_UNKNOWN;
    }
    if (error != ENOENT) return true;
    // Kernels without the file: only the device itself can tell.
    const UartProbeResult probe = FProbe(FRoots.dev + "/" + portName);
    // Held open exclusively by another program: the UART is there.
    if (probe.error == EBUSY) return true;
    return probe.error == 0 && probe.type != 0;
}

void SysfsDeviceMap::AddPseudoTerminals(std::vector<Port>& ports) const {
    const fs::path dev = fs::path(FRoots.dev).lexically_normal();
    const fs::path pts = dev / "pts";
    const std::set<unsigned> controlling = ControllingPseudoTerminals(FRoots.proc);

    // Free pseudo-terminals by path; each maps to the names it is listed under.
    std::map<std::string, std::vector<std::string>> freeEnds;
    std::error_code ec;
    fs::directory_iterator entry(pts, ec), end;
    for (; !ec && entry != end; entry.increment(ec)) {
        const std::string number = entry->path().filename().string();
        if (!AllDigits(number) || number.size() > 9) continue;  // ptmx
        if (controlling.count(static_cast<unsigned>(std::stoul(number)))) continue;
        freeEnds[(pts / number).string()];
    }
    if (freeEnds.empty()) return;

    // Links such as socat's link=/dev/ttyV0: one level only, read as written.
    for (fs::directory_iterator link(dev, ec); !ec && link != end; link.increment(ec)) {
        std::error_code linkError;
        if (!link->is_symlink(linkError)) continue;
        const fs::path target = fs::read_symlink(link->path(), linkError);
        if (linkError) continue;
        const fs::path resolved = (target.is_absolute() ? target : dev / target).lexically_normal();
        const auto pty = freeEnds.find(resolved.string());
        if (pty != freeEnds.end()) pty->second.push_back(link->path().filename().string());
    }

    for (const auto& [path, links] : freeEnds) {
        if (links.empty()) {
            ports.push_back({path, fs::path(path).lexically_relative(dev).string()});
            continue;
        }
        // Several links may name one pair end; each is a name the user may
        // know it by, and each path is unique.
        for (const std::string& name : links) ports.push_back({(dev / name).string(), name});
    }
}

std::unique_ptr<DeviceMap> SystemDeviceMap() { return std::make_unique<SysfsDeviceMap>(); }
