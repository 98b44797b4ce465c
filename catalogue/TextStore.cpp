#include "catalogue/TextStore.h"

#include "common/HugePages.h"
#include "common/OutOfMemory.h"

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

void TextStore::Swap(TextStore& other) noexcept
{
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
    blocks.clear();
    blocks.shrink_to_fit();
    slots.reset();
    slotsUsed = 0;
    next = nullptr;
    nextReference = 0;
    room = 0;
}
