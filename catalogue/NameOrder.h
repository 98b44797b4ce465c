#pragma once

#include "common/HugePages.h"
#include "common/OutOfMemory.h"
#include "common/RunInTwo.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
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

// NamePrefix of a name after whose terminating zero at least seven more
// bytes may be read (as in a TextStore), taken from one eight-byte load.
inline uint64_t NamePrefixReadingAhead(const char* name)
{
    if (name == nullptr || std::endian::native != std::endian::little)
        return NamePrefix(name);
    uint64_t bytes = 0;
    std::memcpy(&bytes, name, sizeof bytes);
    // The lowest byte marked is the first zero (marks above it may be wrong).
    constexpr uint64_t kOnes = 0x0101010101010101;
    const uint64_t zeros = (bytes - kOnes) & ~bytes & (kOnes << 7);
    if (zeros != 0)
        bytes &= (uint64_t{1} << (std::countr_zero(zeros) & ~7)) - 1;
#if defined(__GNUC__)
    return __builtin_bswap64(bytes);
#else
    uint64_t prefix = 0;
    for (int i = 0; i < 8; ++i, bytes >>= 8)
        prefix = prefix << 8 | (bytes & 0xFF);
    return prefix;
#endif
}

namespace nameorder {

// A position of the list with the first sixteen bytes of its name, as two
// numbers that order like the bytes: prefix, and tail for the eight after
// it (zero where the name ends within prefix).
struct Key
{
    uint64_t prefix;
    uint64_t tail;
    uint32_t position;
};

// Eight bytes of a name (as NamePrefix gives them) whose last byte is not a
// zero: the name goes on after them.
inline bool GoesOn(uint64_t eight)
{
    return (eight & 0xFF) != 0;
}

// Storage of n values left unset, for arrays that are filled at once, in
// huge pages where the system offers them.
template <typename T> std::unique_ptr<T[]> Unset(std::size_t n)
{
    std::unique_ptr<T[]> values;
    ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>([&] { values = std::make_unique_for_overwrite<T[]>(n); });
    AdviseHugePages(values.get(), n * sizeof(T));
    return values;
}

// Lists from this long are sorted on two threads where the machine has two
// processors: a galaxy of a million names is sorted while the window waits.
inline constexpr std::size_t kInTwoFrom = std::size_t{1} << 17;

inline bool InTwo(std::size_t count)
{
    return count >= kInTwoFrom && std::thread::hardware_concurrency() > 1;
}

// The first and the last of the two parts of [0, count).
inline std::size_t PartBegin(std::size_t count, unsigned part)
{
    return part == 0 ? 0 : count / 2;
}
inline std::size_t PartEnd(std::size_t count, unsigned part)
{
    return part == 0 ? count / 2 : count;
}

// Runs work(0) and work(1), on two threads when inTwo.
template <typename Work> void RunInParts(bool inTwo, Work work)
{
    if (inTwo) {
        RunInTwo(work);
    } else {
        work(0);
        work(1);
    }
}

// Name order of keys, equal names in position order. Names that share their
// first sixteen bytes and go on are compared from there.
template <typename NameAt> struct NameThenPosition
{
    const NameAt& nameAt;

    // 0 when the names of a and b are the same, otherwise less or more than
    // 0 as a's comes before or after b's.
    int CompareNames(const Key& a, const Key& b) const
    {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        if (a.tail != b.tail)
            return a.tail < b.tail ? -1 : 1;
        if (!GoesOn(a.tail))
            return 0;
        // strcmp compares the bytes as unsigned, as the prefixes do.
        return std::strcmp(nameAt(a.position) + 16, nameAt(b.position) + 16);
    }

    bool operator()(const Key& a, const Key& b) const
    {
        const int order = CompareNames(a, b);
        return order != 0 ? order < 0 : a.position < b.position;
    }
};

// Numbers of eight bytes kept in an array of 32-bit words, two a number.
struct EightBytes
{
    uint32_t* words;

    uint64_t operator[](std::size_t k) const
    {
        uint64_t value = 0;
        std::memcpy(&value, words + 2 * k, sizeof value);
        return value;
    }
    void Set(std::size_t k, uint64_t value) const { std::memcpy(words + 2 * k, &value, sizeof value); }
};

// The names are first dealt into buckets by sixteen bits of their prefixes,
// the highest bits in which any two differ, and each bucket is then sorted
// alone: most buckets fit in a processor's cache, and on two threads each
// sorts its own buckets.
inline constexpr unsigned kBucketBits = 16;
inline constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
// Shorter lists are sorted as one bucket.
inline constexpr std::size_t kBucketsFrom = 4096;

// Sorts keys[0..n), whose prefixes differ only below bit number bits and
// whose positions come in ascending, into name order (see
// NameThenPosition), with scratch as room for n more. The prefixes are
// sorted a byte at a time from the lowest, which keeps equal ones in
// position order; a bucket mostly fits in the processor's cache, where this
// costs a few moves a key. Only names that share all eight bytes are then
// compared further, each such run alone.
template <typename NameAt>
void SortBucket(Key* keys, std::size_t n, Key* scratch, unsigned bits, const NameThenPosition<NameAt>& before)
{
    if (n < 64) {
        std::sort(keys, keys + n, before);
        return;
    }
    const unsigned passes = (bits + 7) / 8;
    std::array<std::array<uint32_t, 256>, 8> counts{};
    for (std::size_t k = 0; k < n; ++k) {
        const uint64_t prefix = keys[k].prefix;
        for (unsigned pass = 0; pass < passes; ++pass)
            ++counts[pass][(prefix >> (8 * pass)) & 0xFF];
    }
    Key* from = keys;
    Key* to = scratch;
    for (unsigned pass = 0; pass < passes; ++pass) {
        std::array<uint32_t, 256>& offsets = counts[pass];
        const unsigned shift = 8 * pass;
        // A byte that is the same in every prefix changes nothing.
        if (offsets[(from[0].prefix >> shift) & 0xFF] == n)
            continue;
        uint32_t next = 0;
        for (uint32_t& offset : offsets)
            next += std::exchange(offset, next);
        for (std::size_t k = 0; k < n; ++k)
            to[offsets[(from[k].prefix >> shift) & 0xFF]++] = from[k];
        std::swap(from, to);
    }
    if (from != keys)
        std::copy(from, from + n, keys);
    for (std::size_t k = 0; k < n;) {
        std::size_t end = k + 1;
        while (end < n && keys[end].prefix == keys[k].prefix)
            ++end;
        if (end - k > 1 && GoesOn(keys[k].prefix))
            std::sort(keys + k, keys + end, before);
        k = end;
    }
}

// Puts the positions [0, count) in name order, equal names by position, on
// two threads when inTwo, and hands them to place in two stretches, each
// with a call place(begin, end, positionAt, startsName): positionAt(k) is the
// position k-th in name order, startsName(k) whether its name differs from
// the one before, for begin <= k < end. The first stretch begins at 0, the
// second where the first ends, with a name of its own; the two calls may run
// at once. room, four words a position, holds the first sixteen bytes of
// each name until then, and is the caller's again when place is called:
// fresh memory costs a big list more than reusing it. nameAt gives the name
// at a position (or null), with seven bytes readable past its terminating
// zero, as in a TextStore.
template <typename NameAt, typename Place>
void SortByName(std::size_t count, const NameAt& nameAt, bool inTwo, uint32_t* room, const Place& place)
{
    const NameThenPosition<NameAt> before{nameAt};
    // The first sixteen bytes of each name, in room, and the bits in which
    // some prefix differs from the first one's.
    const EightBytes prefixes{room};
    const EightBytes tails{room + 2 * count};
    const uint64_t first = count == 0 ? 0 : NamePrefixReadingAhead(nameAt(0));
    std::array<uint64_t, 2> differing{};
    RunInParts(inTwo, [&](unsigned part) {
        uint64_t bits = 0;
        for (std::size_t p = PartBegin(count, part); p < PartEnd(count, part); ++p) {
            const char* const name = nameAt(static_cast<uint32_t>(p));
            const uint64_t prefix = NamePrefixReadingAhead(name);
            prefixes.Set(p, prefix);
            tails.Set(p, GoesOn(prefix) ? NamePrefixReadingAhead(name + 8) : 0);
            bits |= prefix ^ first;
        }
        differing[part] = bits;
    });
    const auto keyAt = [&](std::size_t p) { return Key{prefixes[p], tails[p], static_cast<uint32_t>(p)}; };

    std::unique_ptr<Key[]> keys;
    // Where the first thread's stretch ends: a bucket's end.
    std::size_t split = count;
    const uint64_t bits = differing[0] | differing[1];
    if (count >= kBucketsFrom && bits != 0) {
        const int highest = 63 - std::countl_zero(bits);
        const unsigned shift =
            static_cast<unsigned>(std::max(highest - static_cast<int>(kBucketBits) + 1, 0));
        const auto bucketOf = [shift](uint64_t prefix) {
            return static_cast<std::size_t>(prefix >> shift) & (kBuckets - 1);
        };
        std::vector<uint32_t> offsets;
        ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>([&] { offsets.assign(2 * kBuckets, 0); });
        RunInParts(inTwo, [&](unsigned part) {
            uint32_t* const tally = offsets.data() + part * kBuckets;
            for (std::size_t p = PartBegin(count, part); p < PartEnd(count, part); ++p)
                ++tally[bucketOf(prefixes[p])];
        });
        // Each bucket takes the first part's keys, then the second's, so
        // that positions stay ascending in it. The first stretch ends at the
        // first bucket end past the middle.
        std::vector<uint32_t> bucketEnds;
        ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>([&] { bucketEnds.resize(kBuckets); });
        uint32_t next = 0;
        for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
            for (unsigned part = 0; part < 2; ++part)
                next += std::exchange(offsets[part * kBuckets + bucket], next);
            bucketEnds[bucket] = next;
            if (split == count && next >= count / 2)
                split = next;
        }
        keys = Unset<Key>(count);
        RunInParts(inTwo, [&](unsigned part) {
            uint32_t* const offset = offsets.data() + part * kBuckets;
            for (std::size_t p = PartBegin(count, part); p < PartEnd(count, part); ++p)
                keys[offset[bucketOf(prefixes[p])]++] = keyAt(p);
        });
        // Each thread sorts the buckets of its stretch, with spare room for the
        // biggest of them.
        RunInParts(inTwo, [&](unsigned part) {
            std::size_t begin = part == 0 ? 0 : split;
            const std::size_t end = part == 0 ? split : count;
            if (begin >= end)
                return;
            const std::size_t firstBucket = bucketOf(keys[begin].prefix);
            std::size_t biggest = 0;
            for (std::size_t bucket = firstBucket, from = begin; from < end; from = bucketEnds[bucket++])
                biggest = std::max<std::size_t>(biggest, bucketEnds[bucket] - from);
            auto spare = Unset<Key>(biggest);
            for (std::size_t bucket = firstBucket; begin < end; ++bucket) {
                const std::size_t bucketEnd = bucketEnds[bucket];
                if (bucketEnd - begin > 1)
                    SortBucket(keys.get() + begin, bucketEnd - begin, spare.get(), shift, before);
                begin = bucketEnd;
            }
        });
    } else {
        keys = Unset<Key>(count);
        for (std::size_t p = 0; p < count; ++p)
            keys[p] = keyAt(p);
        std::sort(keys.get(), keys.get() + count, before);
    }

    const auto positionAt = [&](std::size_t k) { return keys[k].position; };
    RunInParts(inTwo && split < count, [&](unsigned part) {
        const std::size_t begin = part == 0 ? 0 : split;
        const std::size_t end = part == 0 ? split : count;
        const auto startsName = [&, begin](std::size_t k) {
            return k == begin || before.CompareNames(keys[k - 1], keys[k]) != 0;
        };
        place(begin, end, positionAt, startsName);
    });
}

// A hint that the memory at place is about to be written.
inline void FetchForWriting(const void* place)
{
#if defined(__GNUC__)
    __builtin_prefetch(place, 1);
#else
    (void)place;
#endif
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

// Lays out the groups of equal names, from the positions SortByName hands
// over for k in [begin, end), as slots and groupAt (see
// SortLikeSelectionSort). A group's slots hold its positions ascending,
// already a min-heap.
template <typename PositionAt, typename StartsName>
void GroupEqualNames(std::size_t begin, std::size_t end, const PositionAt& positionAt,
                     const StartsName& startsName, uint32_t* slots, uint32_t* groupAt)
{
    if (begin == end)
        return;
    std::size_t first = begin;
    for (std::size_t k = begin; k < end; ++k) {
        const uint32_t position = positionAt(k);
        if (k != begin && startsName(k)) {
            slots[2 * first + 1] = static_cast<uint32_t>(k);
            first = k;
        }
        slots[2 * k] = position;
        groupAt[position] = static_cast<uint32_t>(first);
    }
    slots[2 * first + 1] = static_cast<uint32_t>(end);
}

// Replays the selection sort's exchanges on items from the groups
// GroupEqualNames laid out, which it uses up.
template <typename Items> void ReplayExchanges(Items& items, uint32_t* slots, uint32_t* groupAt)
{
    const std::size_t count = items.size();
    // The group being placed: its first slot, the end of its slots as they
    // shrink, and where the next group starts.
    std::size_t group = 0;
    std::size_t groupEnd = slots[1];
    std::size_t nextGroup = groupEnd;
    // The record an exchange fetches sits anywhere in the list, as does the
    // group of the record it moves away, and waiting for them is most of the
    // replay's time. A name that occurs once has one slot and is placed at
    // the step of that slot, so the slots a little ahead tell where the
    // coming steps will fetch from; a stale one only wastes the hint.
    constexpr std::size_t kFetchAhead = 16;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (i + kFetchAhead < count) {
            const uint32_t ahead = slots[2 * (i + kFetchAhead)];
            FetchForWriting(&items[ahead]);
            FetchForWriting(&groupAt[ahead]);
            // The group of the record an exchange moves away.
            FetchForWriting(&slots[2 * groupAt[i + kFetchAhead]]);
        }
        if (groupEnd == group) {
            group = nextGroup;
            groupEnd = slots[2 * group + 1];
            nextGroup = groupEnd;
        }
        uint32_t* const smallest = slots + 2 * group;
        const uint32_t m = smallest[0];
        --groupEnd;
        smallest[0] = slots[2 * groupEnd];
        SiftDown(smallest, groupEnd - group);
        if (m != i) {
            // The record at i belongs to a later group, whose lowest
            // position is i.
            const uint32_t moved = groupAt[i];
            uint32_t* const movedSlots = slots + 2 * moved;
            movedSlots[0] = m;
            if (movedSlots[1] - moved > 1)
                SiftDown(movedSlots, movedSlots[1] - moved);
            groupAt[m] = moved;
            std::swap(items[i], items[m]);
        }
    }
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
// times, after one sort of the names (nameorder::SortByName).
//
// nameOf gives a record's name, or null; seven bytes past a name's
// terminating zero must be readable, as they are in a TextStore.
template <typename Items, typename NameOf> void SortLikeSelectionSort(Items& items, NameOf nameOf)
{
    const std::size_t count = items.size();
    if (count < 2)
        return;
    const auto nameAt = [&](uint32_t position) -> const char* { return nameOf(items[position]); };

    // The sort's room becomes the replay's arrays: slots (two words a name:
    // a position, and in the first slot of each group the end of its slots)
    // and groupAt (the first slot of the group of the record at each
    // position).
    auto room = nameorder::Unset<uint32_t>(4 * count);
    uint32_t* const slots = room.get();
    uint32_t* const groupAt = slots + 2 * count;
    nameorder::SortByName(
        count, nameAt, nameorder::InTwo(count), room.get(),
        [&](std::size_t begin, std::size_t end, const auto& positionAt, const auto& startsName) {
            nameorder::GroupEqualNames(begin, end, positionAt, startsName, slots, groupAt);
        });
    nameorder::ReplayExchanges(items, slots, groupAt);
}
