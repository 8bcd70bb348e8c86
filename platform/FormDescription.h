#pragma once

#include "Controls.h"
#include "Graphics.h"

#include <optional>
#include <string>
#include <vector>

enum class TControlKind { Label, TrackBar, Button, ComboBox, RadioGroup };

// One control of a window as the window's source describes it. Fields that a
// kind doesn't use keep their defaults; the defaults are the toolkit's usual.
struct TControlDescription {
    TControlKind Kind;
    std::string Name;
    TBounds Bounds;
    std::string Caption{};
    int TabOrder = -1;  // -1: takes no focus by tab
    // Label
    bool AutoSize = true;
    std::optional<TColor> Color{};  // opaque background when set
    std::optional<TFont> Font{};    // the window's font when unset
    // Track bar
    int Min = 0;
    int Max = 10;
    int Position = 0;
    int LineSize = 1;
    int PageSize = 2;
    bool TickMarks = true;
    // Drop-down: always pick-only, never sorted
    int ItemHeight = 13;
    int DropDownCount = 8;
    // Radio group
    std::vector<std::string> Items{};
    int Columns = 1;
    int ItemIndex = -1;
    // OnChange of a track bar, OnClick of a button or radio group.
    TNotifyEvent OnEvent{};
};

// A fixed-size dialog-framed window, centred on the screen, with a close
// box only.
struct TFormDescription {
    std::string Name;
    std::string Caption;
    int ClientWidth;
    int ClientHeight;
    TColor Color;
    TFont Font;
    std::vector<TControlDescription> Controls;
    TNotifyEvent OnCreate;
    TNotifyEvent OnClose;
};
