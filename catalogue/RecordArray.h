#pragma once

#include "common/OutOfMemory.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// The item array of a catalogue list. Records sit in blocks of a fixed size
// that never move, so growing to hundreds of thousands of records copies
// nothing, and the blocks stay small enough for the allocator to hand the
// same memory out again instead of mapping fresh pages.
template <typename Record> class RecordArray final
{
public:
    RecordArray() = default;
    RecordArray(const RecordArray&) = delete;
    RecordArray& operator=(const RecordArray&) = delete;

    std::size_t size() const { return count; }

    Record& operator[](std::size_t index) { return blocks[index >> kBlockBits][index & (kBlockSize - 1)]; }
    const Record& operator[](std::size_t index) const
    {
        return blocks[index >> kBlockBits][index & (kBlockSize - 1)];
    }

    void push_back(const Record& record)
    {
        if (count == blocks.size() * kBlockSize) {
            ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>(
                [&] { blocks.push_back(std::make_unique_for_overwrite<Record[]>(kBlockSize)); });
        }
        (*this)[count] = record;
        ++count;
    }

    // Keeps the first size records.
    void truncate(std::size_t size)
    {
        if (size >= count)
            return;
        blocks.resize((size + kBlockSize - 1) >> kBlockBits);
        count = size;
    }

    void swap(RecordArray& other) noexcept
    {
        blocks.swap(other.blocks);
        std::swap(count, other.count);
    }

    void clear()
    {
        blocks.clear();
        blocks.shrink_to_fit();
        count = 0;
    }

private:
    static constexpr std::size_t kBlockBits = 10;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;

    std::vector<std::unique_ptr<Record[]>> blocks;
    std::size_t count = 0;
};
