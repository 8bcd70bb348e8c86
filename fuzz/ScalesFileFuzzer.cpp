// A scales file of any bytes: read or refused with the file's name in one
// message, never a crash, and nothing read when refused.
//
// Inputs naming a scenario or, by its path, a protocol file are skipped:
// those read another file, which is not what is under test (the protocol
// file's reader has a target of its own).
#include "ScalesFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("scenario") != std::string::npos) return 0;
    // A protocol's path has a / or ends in .toml; an escape (a \) can spell
    // either, or the key.
    if (text.find('\\') != std::string::npos ||
        (text.find("protocol") != std::string::npos &&
         (text.find('/') != std::string::npos || text.find(".toml") != std::string::npos)))
        return 0;
    ScalesFile file;
    std::string error;
    const bool read = ReadScalesText(text, "fuzz.toml", file, error);
    const bool sound = read ? !file.scales.empty() && file.scales.size() <= MostScales && error.empty()
                            : file.scales.empty() && error.rfind("fuzz.toml", 0) == 0;
    if (!sound) {
        std::fprintf(stderr, "read %d, %zu scales, error %s\n", read, file.scales.size(), error.c_str());
        std::abort();
    }
    return 0;
}
