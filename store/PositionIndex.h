#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Positions in a list by a 32-bit key (a system's identifier or index), held
// in one array probed from the key's hash: a look-up costs one or two reads
// of memory, where a node-based map costs an allocation an entry and a
// pointer to follow. A key keeps the first position given for it.
class PositionIndex final
{
public:
    void Clear();
    // Room for count keys without growing.
    void Reserve(std::size_t count);
    // Gives key position (at least 0) unless it has one; false when it has.
    bool Add(int32_t key, int32_t position);
    // The position of key, or -1.
    int32_t Find(int32_t key) const;
    std::size_t Size() const { return count_; }

private:
    struct Slot
    {
        int32_t key = 0;
        // -1 while the slot is free.
        int32_t position = -1;
    };
    std::size_t Home(int32_t key) const;
    void Grow(std::size_t slots);

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};
