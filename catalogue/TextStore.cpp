#include "catalogue/TextStore.h"

#include "common/HugePages.h"
#include "common/OutOfMemory.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

void TextStore::StartBlock(std::size_t size)
{
    // Whole slots; the pages a list never fills are never touched.
    const std::size_t slotCount = size / kSlotSize + 1;
    ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>([&] {
        // Texts beyond what the references can reach count as memory run out.
        if (slotCount > kSlots - slotsUsed)
            throw std::bad_alloc();
        if (!slots)
            slots = std::make_unique<char*[]>(kSlots);
        blocks.push_back(std::make_unique_for_overwrite<char[]>(slotCount * kSlotSize + kTextOverread));
    });
    char* const block = blocks.back().get();
    for (std::size_t k = 0; k < slotCount; ++k)
        slots[slotsUsed + k] = block + k * kSlotSize;
    next = block;
    nextReference = static_cast<uint32_t>(slotsUsed << kSlotBits);
    slotsUsed += slotCount;
    room = slotCount * kSlotSize;
    std::memset(next + room, 0, kTextOverread);
    // A catalogue fills a block at once as it loads; see HugePages.h.
    if (slotCount > 1)
        AdviseHugePages(next, room);
}

namespace {

// A hash of a text of at least four bytes from up to 24 of them and its
// length: texts that differ only elsewhere share a place and take turns in it.
uint64_t Sample(const char* text, std::size_t length)
{
    uint64_t head = 0;
    uint64_t tail = 0;
    if (length >= 8) {
        std::memcpy(&head, text, 8);
        std::memcpy(&tail, text + length - 8, 8);
    } else {
        uint32_t shortHead;
        uint32_t shortTail;
        std::memcpy(&shortHead, text, 4);
        std::memcpy(&shortTail, text + length - 4, 4);
        head = shortHead;
        tail = shortTail;
    }
    uint64_t middle = 0;
    if (length > 16)
        std::memcpy(&middle, text + length / 2 - 4, 8);
    const uint64_t mixed = (head * 0x9E3779B97F4A7C15ULL) ^ (middle * 0xC2B2AE3D27D4EB4FULL) ^
                           (tail * 0x165667B19E3779F9ULL) ^ length;
    return (mixed ^ (mixed >> 29)) * 0xBF58476D1CE4E5B9ULL;
}

// Whether two texts of length bytes are equal, a word at a time: texts
// here are a few dozen bytes, too short for a call to pay.
bool SameBytes(const char* a, const char* b, std::size_t length)
{
    if (length < 8)
        return std::memcmp(a, b, length) == 0;
    uint64_t x;
    uint64_t y;
    for (std::size_t at = 0; at + 8 < length; at += 8) {
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        if (x != y)
            return false;
    }
    // The last eight bytes, overlapping the words before when length is
    // not a multiple of eight.
    std::memcpy(&x, a + length - 8, 8);
    std::memcpy(&y, b + length - 8, 8);
    return x == y;
}

} // namespace

bool TextStore::FindRecent(uint32_t reference, std::size_t length, uint32_t& earlier)
{
    if (length < 4 || length > UINT32_MAX)
        return false;
    if (!recent) {
        // Without room for it, texts are simply kept again.
        recent.reset(new (std::nothrow) Recent[std::size_t{1} << kRecentBits]());
        if (!recent)
            return false;
    }
    const char* const text = At(reference);
    Recent& place = recent[Sample(text, length) >> (64 - kRecentBits)];
    if (place.length == length && SameBytes(At(place.reference), text, length)) {
        earlier = place.reference;
        return true;
    }
    place = Recent{reference, static_cast<uint32_t>(length)};
    return false;
}

void TextStore::Swap(TextStore& other) noexcept
{
    recent.swap(other.recent);
    blocks.swap(other.blocks);
    slots.swap(other.slots);
    std::swap(slotsUsed, other.slotsUsed);
    std::swap(next, other.next);
    std::swap(nextReference, other.nextReference);
    std::swap(room, other.room);
}

uint32_t TextStore::Append(TextStore& other)
{
    if (other.slotsUsed == 0)
        return 0;
    ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>([&] {
        if (other.slotsUsed > kSlots - slotsUsed)
            throw std::bad_alloc();
        if (!slots)
            slots = std::make_unique<char*[]>(kSlots);
        blocks.reserve(blocks.size() + other.blocks.size());
    });
    const auto offset = static_cast<uint32_t>(slotsUsed << kSlotBits);
    for (std::size_t k = 0; k < other.slotsUsed; ++k)
        slots[slotsUsed + k] = other.slots[k];
    for (auto& block : other.blocks)
        blocks.push_back(std::move(block));
    slotsUsed += other.slotsUsed;
    next = other.next;
    room = other.room;
    nextReference = other.nextReference + offset;
    other.blocks.clear();
    other.Clear();
    return offset;
}

void TextStore::Clear()
{
    recent.reset();
    blocks.clear();
    blocks.shrink_to_fit();
    slots.reset();
    slotsUsed = 0;
    next = nullptr;
    nextReference = 0;
    room = 0;
}
