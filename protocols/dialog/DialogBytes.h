#pragma once

// The control bytes of the Dialog records.
namespace dialog {
inline constexpr char STX = '\x02';
inline constexpr char ETX = '\x03';
inline constexpr char EOT = '\x04';
inline constexpr char ENQ = '\x05';
inline constexpr char ACK = '\x06';
inline constexpr char NAK = '\x15';
inline constexpr char ESC = '\x1B';
}  // namespace dialog
