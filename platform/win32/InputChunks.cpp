// Standard input on Win32: blocking reads of the console, a pipe or a file.
#include "InputChunks.h"

#include "WindowsApi.h"

#include <atomic>

namespace {

class Win32InputChunks final : public InputChunks {
public:
    std::size_t Next(char* buffer, std::size_t size) override {
        if (FInterrupted.load()) return 0;
        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        if (input == nullptr || ToTHandle(input) == INVALID_HANDLE_VALUE) return 0;
        DWORD got = 0;
        // A pipe whose writer left ends with ERROR_BROKEN_PIPE: the end of input.
        if (!::ReadFile(input, buffer, static_cast<DWORD>(size), &got, nullptr)) return 0;
        return FInterrupted.load() ? 0 : got;
    }

    // A blocked ReadFile is left alone: the reading thread is detached and
    // ends with the process.
    void Interrupt() override { FInterrupted.store(true); }

private:
    std::atomic<bool> FInterrupted{false};
};

}  // namespace

std::unique_ptr<InputChunks> StandardInputChunks() { return std::make_unique<Win32InputChunks>(); }
