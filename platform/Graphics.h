#pragma once

#include <string>

// The colours the window uses, by their role; each toolkit maps them.
enum class TColor { clBtnFace, clWindowText, clBlack, clRed };

// Height follows the desktop convention: negative is the character height
// in pixels at 96 dpi, without internal leading.
struct TFont {
    std::string Name;
    int Height;
    TColor Color;
};

// Pixels at 96 dpi; the toolkit scales them to the screen's density.
struct TBounds {
    int Left;
    int Top;
    int Width;
    int Height;
};
