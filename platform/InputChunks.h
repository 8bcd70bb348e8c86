#pragma once

#include <cstddef>
#include <memory>

// Raw reads of standard input, one implementation per system.
class InputChunks {
public:
    virtual ~InputChunks() = default;
    // Blocks until some bytes arrive; 0 at the end of input, after an error
    // or once Interrupt was called.
    virtual std::size_t Next(char* buffer, std::size_t size) = 0;
    // Any thread: makes a waiting Next return 0 soon, where the system allows.
    virtual void Interrupt() = 0;
};

std::unique_ptr<InputChunks> StandardInputChunks();
