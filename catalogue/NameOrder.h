#pragma once

#include "catalogue/HugePages.h"
#include "common/OutOfMemory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

// The first eight bytes of a name as a number that orders like the bytes
// (zero-padded past the end, so a beginning sorts before the longer name).
inline uint64_t NamePrefix(const char* name)
{
    uint64_t prefix = 0;
    if (name != nullptr) {
        for (int i = 0; i < 8 && name[i] != '\0'; ++i)
            prefix |= uint64_t{static_cast<unsigned char>(name[i])} << (56 - 8 * i);
    }
    return prefix;
}

namespace nameorder {

// A position of the list with eight bytes of its name (as two halves), from
// the byte where the names it is compared with start to differ. The top bit
// of position marks, once sorted, an entry whose name differs from the one
// before. Three 32-bit words, so that the sort's second array can be reused
// as the 32-bit arrays that replay the exchanges.
struct Entry
{
    uint32_t high;
    uint32_t low;
    uint32_t position;

    uint64_t Prefix() const { return uint64_t{high} << 32 | low; }
    void SetPrefix(uint64_t prefix)
    {
        high = static_cast<uint32_t>(prefix >> 32);
        low = static_cast<uint32_t>(prefix);
    }
    // A zero last byte: the name ends within these eight bytes.
    bool NameGoesOn() const { return (low & 0xFF) != 0; }
};
static_assert(sizeof(Entry) == 3 * sizeof(uint32_t));

inline constexpr uint32_t kStartsName = uint32_t{1} << 31;

// Storage of n values left unset, for arrays that are filled at once, in
// huge pages where the system offers them.
template <typename T> std::unique_ptr<T[]> Unset(std::size_t n)
{
    std::unique_ptr<T[]> values;
    ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>([&] { values = std::make_unique_for_overwrite<T[]>(n); });
    AdviseHugePages(values.get(), n * sizeof(T));
    return values;
}

inline bool ByPrefixThenPosition(const Entry& a, const Entry& b)
{
    if (a.high != b.high)
        return a.high < b.high;
    return a.low != b.low ? a.low < b.low : a.position < b.position;
}

// Orders entries[0..count) by prefix, equal prefixes by position: an LSD
// radix sort through scratch (room for count entries), stable, on positions
// that come in ascending.
inline void SortByPrefix(Entry* entries, std::size_t count, Entry* scratch)
{
    if (count < 1024) {
        std::sort(entries, entries + count, ByPrefixThenPosition);
        return;
    }
    // Six passes of eleven bits cover the 64-bit prefix; a pass whose digit
    // is the same for every entry changes nothing and is skipped.
    constexpr unsigned kDigitBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    constexpr unsigned kPasses = (64 + kDigitBits - 1) / kDigitBits;
    std::vector<std::array<uint32_t, kBuckets>> counts;
    ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>(
        [&] { counts.assign(kPasses, std::array<uint32_t, kBuckets>{}); });
    for (std::size_t k = 0; k < count; ++k) {
        const uint64_t prefix = entries[k].Prefix();
        for (unsigned pass = 0; pass < kPasses; ++pass)
            ++counts[pass][(prefix >> (pass * kDigitBits)) & (kBuckets - 1)];
    }
    Entry* from = entries;
    Entry* to = scratch;
    for (unsigned pass = 0; pass < kPasses; ++pass) {
        const unsigned shift = pass * kDigitBits;
        auto& offsets = counts[pass];
        if (offsets[(from[0].Prefix() >> shift) & (kBuckets - 1)] == count)
            continue;
        uint32_t next = 0;
        for (uint32_t& offset : offsets)
            next += std::exchange(offset, next);
        for (std::size_t k = 0; k < count; ++k)
            to[offsets[(from[k].Prefix() >> shift) & (kBuckets - 1)]++] = from[k];
        std::swap(from, to);
    }
    if (from != entries)
        std::copy(from, from + count, entries);
}

// Puts entries[0..count), one per position with its name's first eight bytes,
// in name order, equal names by position, and marks where a name differs from
// the one before. Runs of equal eight bytes that do not end their names go on
// with their next eight bytes (most significant first), so that names are
// never compared byte by byte. tails[position] holds the eight bytes after
// those of the entry's prefix, and is moved on as a run goes deeper.
template <typename NameAt>
void SortByName(Entry* entries, std::size_t count, Entry* scratch, uint64_t* tails, NameAt& nameAt)
{
    struct Run
    {
        std::size_t first;
        std::size_t last;
        std::size_t depth;
    };
    std::vector<Run> runs;
    const auto markRuns = [&](std::size_t first, std::size_t last, std::size_t depth) {
        for (std::size_t k = first; k < last;) {
            std::size_t end = k + 1;
            while (end < last && entries[end].high == entries[k].high && entries[end].low == entries[k].low)
                ++end;
            entries[k].position |= kStartsName;
            if (end - k > 1 && entries[k].NameGoesOn()) {
                const Run run{k, end, depth + 8};
                ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>([&] { runs.push_back(run); });
            }
            k = end;
        }
    };

    SortByPrefix(entries, count, scratch);
    markRuns(0, count, 0);
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        // Only the run's first entry carries the mark; the order within the
        // run is decided afresh.
        entries[run.first].position &= ~kStartsName;
        for (std::size_t k = run.first; k < run.last; ++k) {
            Entry& entry = entries[k];
            uint64_t& tail = tails[entry.position];
            entry.SetPrefix(tail);
            tail = entry.NameGoesOn() ? NamePrefix(nameAt(entry.position) + run.depth + 8) : 0;
        }
        SortByPrefix(entries + run.first, run.last - run.first, scratch);
        markRuns(run.first, run.last, run.depth);
    }
}

// Moves the smallest position of a heap to its top after the top changed.
// Slot k of the heap is slots[2k] (a position); slots[1], beside the top,
// is not part of the heap.
inline void SiftDown(uint32_t* slots, std::size_t size)
{
    std::size_t node = 0;
    const uint32_t value = slots[0];
    for (;;) {
        std::size_t child = 2 * node + 1;
        if (child >= size)
            break;
        if (child + 1 < size && slots[2 * (child + 1)] < slots[2 * child])
            ++child;
        if (slots[2 * child] >= value)
            break;
        slots[2 * node] = slots[2 * child];
        node = child;
    }
    slots[2 * node] = value;
}

} // namespace nameorder

// Leaves items in exactly the order a selection sort leaves them: for each
// position i, the first position m >= i holding the smallest name is found and
// the records at i and m are exchanged. Equal names are ordered by those
// exchanges, not kept stable, and lists compared across versions of the
// program must come out the same, so the exchanges are replayed rather than
// replaced by another sort.
//
// Sorting the names once tells which names are equal and in which order the
// groups of equal names come: step i always takes from the first group that
// still has records, and from it the record at the lowest position. The
// exchange moves the record from i to m; that record's group has i as its
// lowest position (all lower ones are placed), so its positions lose i and
// gain m. Each group keeps its positions in a min-heap, which makes every
// step O(1) for a name that occurs once and O(log k) for one that occurs k
// times, after a radix sort of the names, eight bytes at a time.
template <typename Items, typename NameOf> void SortLikeSelectionSort(Items& items, NameOf nameOf)
{
    using nameorder::Entry;
    const std::size_t count = items.size();
    if (count < 2)
        return;
    const auto nameAt = [&](uint32_t position) -> const char* {
        return nameOf(items[position & ~nameorder::kStartsName]);
    };

    // Fresh memory is costly on a big list, so the sort's second array is
    // reused for the replay: slots (two words a name: a position, and in the
    // first slot of each group the end of its slots) and groupAt (the first
    // slot of the group of the record at each position). A group's slots
    // hold its positions ascending, already a min-heap.
    auto scratch = nameorder::Unset<Entry>(count);
    auto* const slots = reinterpret_cast<uint32_t*>(scratch.get());
    uint32_t* const groupAt = slots + 2 * count;
    {
        auto entries = nameorder::Unset<Entry>(count);
        auto tails = nameorder::Unset<uint64_t>(count);
        for (std::size_t p = 0; p < count; ++p) {
            const char* const name = nameAt(static_cast<uint32_t>(p));
            entries[p].SetPrefix(NamePrefix(name));
            entries[p].position = static_cast<uint32_t>(p);
            tails[p] = entries[p].NameGoesOn() ? NamePrefix(name + 8) : 0;
        }
        nameorder::SortByName(entries.get(), count, scratch.get(), tails.get(), nameAt);
        tails.reset();
        std::size_t first = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const uint32_t marked = entries[k].position;
            const uint32_t position = marked & ~nameorder::kStartsName;
            if ((marked & nameorder::kStartsName) != 0 && k != 0) {
                slots[2 * first + 1] = static_cast<uint32_t>(k);
                first = k;
            }
            slots[2 * k] = position;
            groupAt[position] = static_cast<uint32_t>(first);
        }
        slots[2 * first + 1] = static_cast<uint32_t>(count);
    }

    // The group being placed: its first slot, the end of its slots as they
    // shrink, and where the next group starts.
    std::size_t group = 0;
    std::size_t groupEnd = slots[1];
    std::size_t nextGroup = groupEnd;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (groupEnd == group) {
            group = nextGroup;
            groupEnd = slots[2 * group + 1];
            nextGroup = groupEnd;
        }
        uint32_t* const smallest = slots + 2 * group;
        const uint32_t m = smallest[0];
        --groupEnd;
        smallest[0] = slots[2 * groupEnd];
        nameorder::SiftDown(smallest, groupEnd - group);
        if (m != i) {
            // The record at i belongs to a later group, whose lowest
            // position is i.
            const uint32_t moved = groupAt[i];
            uint32_t* const movedSlots = slots + 2 * moved;
            movedSlots[0] = m;
            if (movedSlots[1] - moved > 1)
                nameorder::SiftDown(movedSlots, movedSlots[1] - moved);
            groupAt[m] = moved;
            std::swap(items[i], items[m]);
        }
    }
}
