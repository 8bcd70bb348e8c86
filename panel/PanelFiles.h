#pragma once

#include <span>
#include <string_view>

// One file of the browser panel as compiled into the program.
struct PanelFile {
    std::string_view path;  // what it is served at: "/index.html"
    std::string_view type;  // its Content-Type
    std::string_view bytes;
};

// Every file of the page, its script and its style; no network needed.
std::span<const PanelFile> PanelFiles();
