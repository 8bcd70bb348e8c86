#pragma once

#include <string>

// Asks the desktop to open `url` in the user's default browser, without
// waiting for the browser: xdg-open on Linux (found on PATH, so a test can
// stand its own in), the shell's "open" on Windows. The reason when it
// couldn't even be asked; an empty text when it was.
std::string OpenInBrowser(const std::string& url);
