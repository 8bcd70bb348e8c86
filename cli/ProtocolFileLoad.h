#pragma once

#include <string>
#include <vector>

// A protocol file read and its protocol added to the one table of protocols.
struct ProtocolFileLoad {
    std::string name;                 // the protocol's, once in the table; empty when it isn't
    std::vector<std::string> faults;  // else why not, one a fault: "FILE:LINE: FIELD: what"
    bool taken = false;               // a sound file, but its name or a setting's is another protocol's
};

// Whether a protocol's name, as --protocol takes it, is the path of a file.
bool NamesProtocolFile(const std::string& text);

// Reads the file at `path` (named `shown` in the faults) and adds its
// protocol, unless its name or one of its settings' is taken.
ProtocolFileLoad LoadProtocolFile(const std::string& path, const std::string& shown);
