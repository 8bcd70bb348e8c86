#pragma once

#include <optional>
#include <string>

// Start-up of the real program: from its start to its window being mapped on
// the X display named by DISPLAY. Nothing when there is no display or no
// window within five seconds.
std::optional<double> MilisegundosHastaVentana(const std::string& programa, const std::string& titulo);

// Start-up of the real command-line program with `--virtual`: from its
// start to its `ready` line. Nothing when that line doesn't come within five
// seconds. It is asked to quit, and waited for, before this returns.
std::optional<double> MilisegundosHastaListo(const std::string& programa);
