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

    // A hint that the record at index is about to be read. Always inlined,
    // like every function that only passes such a hint on: GCC takes a call
    // of a function that does nothing else for one without effect, and drops it.
    [[gnu::always_inline]] void Fetch(std::size_t index) const
    {
#if defined(__GNUC__)
        __builtin_prefetch(&(*this)[index]);
#else
        (void)index;
#endif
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

    // Moves other's records after these, each changed by change, reusing
    // other's blocks; other is left empty.
    template <typename Change> void Append(RecordArray& other, Change change)
    {
        const std::size_t used = count & (kBlockSize - 1);
        ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>(
            [&] { blocks.reserve(blocks.size() + other.blocks.size()); });
        // A record moves to the same block of other or an earlier one, and
        // to an earlier place in it, so moving them in order overwrites only
        // records already moved. The first ones fill this array's last block.
        const std::size_t firstNew = blocks.size();
        for (auto& block : other.blocks)
            blocks.push_back(std::move(block));
        if (used == 0) {
            for (std::size_t k = 0; k < other.count; ++k)
                change((*this)[count + k]);
        } else {
            const std::size_t shift = kBlockSize - used;
            for (std::size_t k = 0; k < other.count; ++k) {
                const std::size_t from = (firstNew << kBlockBits) + k;
                Record record = (*this)[from];
                change(record);
                (*this)[from - shift] = record;
            }
        }
        count += other.count;
        blocks.resize((count + kBlockSize - 1) >> kBlockBits);
        other.blocks.clear();
        other.count = 0;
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
