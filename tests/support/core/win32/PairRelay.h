#pragma once

#include "WindowsApi.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// The words of an environment variable the Wine harness sets
// (SIMBALANZA_PTY_PAIRS, SIMBALANZA_PTY_PAIR_DIRS).
inline std::vector<std::string> HarnessWords(const char* variable) {
    std::vector<std::string> words;
    const char* list = std::getenv(variable);
    std::istringstream in(list ? list : "");
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The relay of the harness's first pair ended and started again half a
// second later (tests/wine/run.sh): its COM ports hang up, then lead to the
// new one.
class PairRelayAgain {
public:
    PairRelayAgain() {
        const std::vector<std::string> dirs = HarnessWords("SIMBALANZA_PTY_PAIR_DIRS");
        if (dirs.empty()) return;
        FBack = "Z:" + dirs[0] + "/back";
        ::DeleteFileA(FBack.c_str());
        // Wine runs a Unix program it is given, though it can't wait for it.
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::string command = "/bin/sh " + dirs[0] + "/again.sh";
        if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        FStarted = true;
    }
    bool Started() const { return FStarted; }
    // True once the new relay is there.
    bool Back() const { return ::GetFileAttributesA(FBack.c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    std::string FBack;
    bool FStarted = false;
};
