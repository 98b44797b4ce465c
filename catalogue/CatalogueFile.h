#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

// A zero-terminated copy of text in an allocation of exactly its length plus
// one; null stays null.
std::unique_ptr<char[]> CopyText(const char* text);

inline std::size_t TextLength(const char* text)
{
    return text == nullptr ? 0 : std::strlen(text);
}

// A list's item array has room for blockCount blocks of 128 entries and grows
// by one block whenever count reaches blockCount * 128 - 1, before a record is
// stored. Returns the block count that holds one more record.
inline int32_t GrownBlockCount(int32_t count, int32_t blockCount)
{
    return int64_t{count} >= int64_t{blockCount} * 128 - 1 ? blockCount + 1 : blockCount;
}
