#pragma once

#include "Exception.h"

#include <memory>
#include <string>
#include <vector>

// A value of the device map that can't be read as text:
// "Invalid data type for '<name>'" or "Failed to get data for '<name>'".
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// The system's map of serial devices: one value per port, named after the
// device, whose data is the port name that the serial link opens.
class DeviceMap {
public:
    virtual ~DeviceMap() = default;

    // Opens the map for reading; false when it is missing or access is refused.
    virtual bool Open() = 0;
    // The value names, in the map's own order.
    virtual std::vector<std::string> ValueNames() = 0;
    // One value's data as text; raises ERegistryException.
    virtual std::string ReadText(const std::string& name) = 0;
    virtual void Close() = 0;
};

// The serial ports this system knows.
std::unique_ptr<DeviceMap> SystemDeviceMap();
