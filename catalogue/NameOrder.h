#pragma once

#include "catalogue/OutOfMemory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// Names compare byte by byte as unsigned values, a beginning before the longer
// name (strcmp's order). An absent name ranks as the empty one.
inline int CompareNames(const char* a, const char* b)
{
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
}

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

// A position of the list with the first eight bytes of its name.
struct Entry
{
    uint64_t prefix;
    uint32_t position;
};

// Whether two entries' names differ beyond equal prefixes: only names of
// eight bytes or more (a prefix whose last byte is not zero) go on.
template <typename NameAt> int CompareTails(const Entry& a, const Entry& b, NameAt& nameAt)
{
    if ((a.prefix & 0xFF) == 0)
        return 0;
    return CompareNames(nameAt(a.position) + 8, nameAt(b.position) + 8);
}

// Puts the entries in name order, equal names by position. An LSD radix sort
// on the prefixes (stable, so positions stay ascending within equal
// prefixes), then runs of equal long prefixes sorted on the rest of their
// names, which is rare and short with real names.
template <typename NameAt> void SortEntries(std::vector<Entry>& entries, NameAt& nameAt)
{
    const auto byName = [&nameAt](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int order = CompareTails(a, b, nameAt);
        return order != 0 ? order < 0 : a.position < b.position;
    };
    const std::size_t count = entries.size();
    if (count < 1024) {
        std::sort(entries.begin(), entries.end(), byName);
        return;
    }

    // Six passes of eleven bits cover the 64-bit prefix; a pass whose digit
    // is the same for every entry changes nothing and is skipped.
    constexpr unsigned kDigitBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    constexpr unsigned kPasses = (64 + kDigitBits - 1) / kDigitBits;
    std::vector<std::array<uint32_t, kBuckets>> counts;
    std::vector<Entry> scratch;
    OrExitOnOutOfMemory([&] {
        counts.assign(kPasses, std::array<uint32_t, kBuckets>{});
        scratch.resize(count);
    });
    for (const Entry& entry : entries)
        for (unsigned pass = 0; pass < kPasses; ++pass)
            ++counts[pass][(entry.prefix >> (pass * kDigitBits)) & (kBuckets - 1)];
    for (unsigned pass = 0; pass < kPasses; ++pass) {
        const unsigned shift = pass * kDigitBits;
        auto& offsets = counts[pass];
        if (offsets[(entries[0].prefix >> shift) & (kBuckets - 1)] == count)
            continue;
        uint32_t next = 0;
        for (uint32_t& offset : offsets)
            next += std::exchange(offset, next);
        for (const Entry& entry : entries)
            scratch[offsets[(entry.prefix >> shift) & (kBuckets - 1)]++] = entry;
        entries.swap(scratch);
    }
    scratch.clear();
    scratch.shrink_to_fit();

    for (std::size_t first = 0; first < count;) {
        std::size_t last = first + 1;
        while (last < count && entries[last].prefix == entries[first].prefix)
            ++last;
        if (last - first > 1 && (entries[first].prefix & 0xFF) != 0)
            std::sort(entries.begin() + static_cast<std::ptrdiff_t>(first),
                      entries.begin() + static_cast<std::ptrdiff_t>(last), byName);
        first = last;
    }
}

// Moves the smallest of heap[0..size) down to its place after heap[0] changed.
inline void SiftDown(uint32_t* heap, std::size_t size)
{
    std::size_t node = 0;
    const uint32_t value = heap[0];
    for (;;) {
        std::size_t child = 2 * node + 1;
        if (child >= size)
            break;
        if (child + 1 < size && heap[child + 1] < heap[child])
            ++child;
        if (heap[child] >= value)
            break;
        heap[node] = heap[child];
        node = child;
    }
    heap[node] = value;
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
// lowest position (all lower ones are placed), so its position set loses i and
// gains m. Each group keeps its positions in a min-heap, which makes every
// step O(1) for a name that occurs once and O(log k) for one that occurs k
// times, after an O(n) radix sort of the names' first bytes.
template <typename Items, typename NameOf> void SortLikeSelectionSort(Items& items, NameOf nameOf)
{
    using nameorder::Entry;
    const std::size_t count = items.size();
    if (count < 2)
        return;
    const auto nameAt = [&](uint32_t position) -> const char* { return nameOf(items[position]); };

    std::vector<Entry> entries;
    OrExitOnOutOfMemory([&] { entries.resize(count); });
    for (std::size_t p = 0; p < count; ++p)
        entries[p] = Entry{NamePrefix(nameAt(static_cast<uint32_t>(p))), static_cast<uint32_t>(p)};
    nameorder::SortEntries(entries, nameAt);

    // The groups of equal names in name order: group g's positions are
    // heap[groupStart[g] .. groupStart[g + 1]), ascending, so already a
    // min-heap. groupAt tells the group of the record at each position.
    std::vector<uint32_t> heap;
    std::vector<uint32_t> groupAt;
    std::vector<uint32_t> groupStart;
    OrExitOnOutOfMemory([&] {
        heap.resize(count);
        groupAt.resize(count);
        groupStart.reserve(count + 1);
    });
    for (std::size_t k = 0; k < count; ++k) {
        if (k == 0 || entries[k].prefix != entries[k - 1].prefix ||
            nameorder::CompareTails(entries[k], entries[k - 1], nameAt) != 0)
            groupStart.push_back(static_cast<uint32_t>(k));
        heap[k] = entries[k].position;
        groupAt[entries[k].position] = static_cast<uint32_t>(groupStart.size() - 1);
    }
    groupStart.push_back(static_cast<uint32_t>(count));
    entries.clear();
    entries.shrink_to_fit();

    // The group being placed and the end of its shrinking heap.
    std::size_t group = 0;
    std::size_t groupEnd = groupStart[1];
    for (std::size_t i = 0; i + 1 < count; ++i) {
        while (groupStart[group] == groupEnd) {
            ++group;
            groupEnd = groupStart[group + 1];
        }
        uint32_t* const smallest = heap.data() + groupStart[group];
        const uint32_t m = smallest[0];
        --groupEnd;
        smallest[0] = heap[groupEnd];
        nameorder::SiftDown(smallest, groupEnd - groupStart[group]);
        if (m != i) {
            // The record at i belongs to a later group, whose lowest
            // position is i.
            const uint32_t moved = groupAt[i];
            uint32_t* const movedHeap = heap.data() + groupStart[moved];
            movedHeap[0] = m;
            nameorder::SiftDown(movedHeap, groupStart[moved + 1] - groupStart[moved]);
            groupAt[m] = moved;
            std::swap(items[i], items[m]);
        }
    }
}
