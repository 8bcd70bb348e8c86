#pragma once

#include <string>

// Before the toolkit starts: why no display can be had, as a message for
// standard error that says what to do; empty when one may be. Qt itself
// would abort. A platform the user chose (QT_QPA_PLATFORM) is left to Qt.
std::string MissingDisplay(const std::string& program);
