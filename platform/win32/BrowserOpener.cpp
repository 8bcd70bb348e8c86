#include "BrowserOpener.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

}  // namespace

std::string OpenInBrowser(const std::string& url) {
    // Only web addresses: the shell would run a program or open a file as readily.
    if (url.rfind("http://", 0) != 0) return "not a web address: " + url;
    const std::wstring wide = Wide(url);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // Values above 32 mean it was handed to the browser.
    if (result > 32) return {};
    return "the shell couldn't open it (error " + std::to_string(result) + ")";
}
