#pragma once

#include "LineSettings.h"

// 9600 7E1, the line of US point-of-sale scales and their hosts.
inline constexpr LineSettings SevenEvenOne{9600, 7, LineSettings::Parity::Even, 1};
