#pragma once

#include <span>
#include <string_view>

// One protocol file built into the program.
struct FamilyFile {
    std::string_view file;  // "sbi.toml"
    std::string_view text;
};

// The families' files, in the order --help lists them.
std::span<const FamilyFile> FamilyFiles();
