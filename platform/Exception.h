#pragma once

#include <exception>
#include <string>

// Base of every error the program raises: carries only its message text,
// which the error report shows.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}

    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// Raised when the operating system can't create a worker thread.
class EThread : public Exception {
public:
    using Exception::Exception;
};
