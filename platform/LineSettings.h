#pragma once

// How the line is framed: speed, data bits, parity and stop bits. The default
// is the scale's own line, 9600 8N1.
struct LineSettings {
    enum class Parity : char { None = 'N', Even = 'E', Odd = 'O', Mark = 'M', Space = 'S' };

    unsigned BaudRate = 9600;
    unsigned DataBits = 8;  // 5 to 8
    Parity ParityMode = Parity::None;
    unsigned StopBits = 1;  // 1 or 2

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};
