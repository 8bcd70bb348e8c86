#pragma once

#include "DeviceMap.h"
#include "WindowsApi.h"

#include <memory>
#include <string>

// Where Windows lists its serial ports, one value per device.
inline constexpr const char* SerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// The device map read from a registry key, opened read-only and never created.
std::unique_ptr<DeviceMap> RegistryDeviceMap(HKEY root = HKEY_LOCAL_MACHINE,
                                             std::string path = SerialCommKey);
