#pragma once

#include "common/InputFile.h"

#include <cstdint>
#include <string>

namespace platform {

// A file opened by name for reading. The constructor raises EFOpenError
// ("Cannot open file <name>") when the file cannot be opened.
class FileStream final
{
public:
    explicit FileStream(const std::string& fileName);

    int64_t Size() const;
    // Reads up to count bytes; returns how many were read.
    int64_t Read(void* buffer, int64_t count);

private:
    InputFile file_;
};

} // namespace platform
