#pragma once

#include <cstdint>
#include <memory>

// A byte buffer and its length: a downloaded body, or a file read into memory.
// A new VFile has no data and length 0.
struct VFile final
{
    std::unique_ptr<char[]> data;
    int32_t length = 0;
};
