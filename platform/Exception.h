#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The platform's exception: its message is what the standard exception report
// shows. Anything else that escapes a handler is reported with an empty text.
class Exception : public std::runtime_error
{
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Raised when a file cannot be opened for reading ("Cannot open file %s").
class EFOpenError final : public Exception
{
public:
    explicit EFOpenError(const std::string& fileName) : Exception("Cannot open file " + fileName) {}
};

} // namespace platform
