#pragma once

#include <string>

// How many handles of one kind (L"File", L"Key", L"Thread"...) this process holds.
int OpenHandles(const std::wstring& type);
