/*
 * Maps 32-bit keys to positions by open addressing with linear probing in one power-of-two array.
 * Add grows the table before it would pass half full, so a free slot ends the probe loops of Add
 * and Find, which have no other bound. Entries are not removed singly, so a probe may stop at the
 * first free slot.
 */
#include "store/PositionIndex.h"

#include <utility>

namespace {

// Slots for count keys: a power of two, at most half full.
std::size_t SlotsFor(std::size_t count)
{
    std::size_t slots = 16;
    while (slots < count * 2)
        slots *= 2;
    return slots;
}

} // namespace

void PositionIndex::Clear()
{
    slots_.clear();
    count_ = 0;
}

void PositionIndex::Reserve(std::size_t count)
{
    if (SlotsFor(count) > slots_.size())
        Grow(SlotsFor(count));
}

std::size_t PositionIndex::Home(int32_t key) const
{
    // The high bits of a multiplicative hash: consecutive keys spread.
    const std::uint64_t hash = static_cast<std::uint64_t>(static_cast<uint32_t>(key)) * 0x9E3779B97F4A7C15ull;
    // The mask needs a power-of-two size and at least one slot, which Add and Find make sure of
    // first.
    return static_cast<std::size_t>(hash >> 32) & (slots_.size() - 1);
}

void PositionIndex::Grow(std::size_t slots)
{
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots));
    count_ = 0;
    for (const Slot& slot : old)
        if (slot.position >= 0)
            Add(slot.key, slot.position);
}

bool PositionIndex::Add(int32_t key, int32_t position)
{
    if (position < 0)
        return false;
    // With 16 slots the ninth key gives 18 > 16 and grows the table to 32.
    if ((count_ + 1) * 2 > slots_.size())
        Grow(SlotsFor(count_ + 1));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = Home(key);; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.position < 0) {
            slot = {key, position};
            ++count_;
            return true;
        }
        if (slot.key == key)
            return false;
    }
}

int32_t PositionIndex::Find(int32_t key) const
{
    if (slots_.empty())
        return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = Home(key);; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.position < 0)
            return -1;
        if (slot.key == key)
            return slot.position;
    }
}
