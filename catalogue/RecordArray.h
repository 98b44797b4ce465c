#pragma once

#include "catalogue/OutOfMemory.h"

#include <bit>
#include <cstddef>
#include <memory>
#include <vector>

// The item array of a catalogue list. Records sit in blocks that double in
// size and never move, so growing to hundreds of thousands of records copies
// nothing and touches each page once.
template <typename Record> class RecordArray final
{
public:
    RecordArray() = default;
    RecordArray(const RecordArray&) = delete;
    RecordArray& operator=(const RecordArray&) = delete;

    std::size_t size() const { return count; }

    Record& operator[](std::size_t index) { return At(index); }
    const Record& operator[](std::size_t index) const { return const_cast<RecordArray*>(this)->At(index); }

    void push_back(const Record& record)
    {
        if (count == capacity) {
            const std::size_t blockSize = kFirstBlock << blocks.size();
            OrExitOnOutOfMemory([&] {
                blocks.reserve(blocks.size() + 1);
                blocks.push_back(std::make_unique_for_overwrite<Record[]>(blockSize));
            });
            capacity += blockSize;
        }
        At(count) = record;
        ++count;
    }

    void clear()
    {
        blocks.clear();
        blocks.shrink_to_fit();
        count = 0;
        capacity = 0;
    }

private:
    static constexpr std::size_t kFirstBlockBits = 6;
    static constexpr std::size_t kFirstBlock = std::size_t{1} << kFirstBlockBits;

    // Block b holds positions kFirstBlock * (2^b - 1) up to kFirstBlock * (2^(b+1) - 1).
    Record& At(std::size_t index)
    {
        const std::size_t shifted = index + kFirstBlock;
        const auto block = static_cast<std::size_t>(std::bit_width(shifted)) - 1 - kFirstBlockBits;
        return blocks[block][shifted - (kFirstBlock << block)];
    }

    std::vector<std::unique_ptr<Record[]>> blocks;
    std::size_t count = 0;
    std::size_t capacity = 0;
};
