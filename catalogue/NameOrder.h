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

// The radix sorts' digits: six passes of eleven bits cover the 64-bit prefix.
inline constexpr unsigned kDigitBits = 11;
inline constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
inline constexpr unsigned kPasses = (64 + kDigitBits - 1) / kDigitBits;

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
    // A pass whose digit is the same for every entry changes nothing and is
    // skipped.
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

// SortByPrefix on two threads, with the same result: each pass, each thread
// moves one half of the entries, the first half's entries of a bucket going
// before the second's, so every pass stays stable. Each thread counts, as it
// moves an entry, the next pass's digit for the half the entry lands in.
inline void SortByPrefixInTwo(Entry* entries, std::size_t count, Entry* scratch)
{
    using Counts = std::array<uint32_t, kBuckets>;
    const auto digit = [](const Entry& entry, unsigned pass) {
        return static_cast<std::size_t>(entry.Prefix() >> (pass * kDigitBits)) & (kBuckets - 1);
    };
    const std::size_t half = PartBegin(count, 1);
    // counts[part]: the digits of the pass to come in that half of from.
    // moved[thread][part]: what one thread counted as it moved its half.
    std::vector<std::array<Counts, 2>> moved;
    ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>([&] { moved.resize(3); });
    std::array<Counts, 2>& counts = moved[2];
    Entry* from = entries;
    Entry* to = scratch;
    const auto countDigits = [&](unsigned pass) {
        RunInTwo([&](unsigned part) {
            Counts& tally = counts[part];
            tally.fill(0);
            for (std::size_t k = PartBegin(count, part); k < PartEnd(count, part); ++k)
                ++tally[digit(from[k], pass)];
        });
    };
    countDigits(0);
    for (unsigned pass = 0; pass < kPasses; ++pass) {
        const std::size_t first = digit(from[0], pass);
        if (counts[0][first] + counts[1][first] == count) {
            // Every entry has the same digit: the pass would change nothing.
            if (pass + 1 < kPasses)
                countDigits(pass + 1);
            continue;
        }
        std::array<Counts, 2> offsets;
        uint32_t next = 0;
        for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
            for (unsigned part = 0; part < 2; ++part) {
                offsets[part][bucket] = next;
                next += counts[part][bucket];
            }
        }
        const bool last = pass + 1 == kPasses;
        RunInTwo([&](unsigned part) {
            Counts& offset = offsets[part];
            std::array<Counts, 2>& tally = moved[part];
            tally[0].fill(0);
            tally[1].fill(0);
            for (std::size_t k = PartBegin(count, part); k < PartEnd(count, part); ++k) {
                const Entry entry = from[k];
                const uint32_t place = offset[digit(entry, pass)]++;
                to[place] = entry;
                if (!last)
                    ++tally[place >= half ? 1 : 0][digit(entry, pass + 1)];
            }
        });
        if (!last) {
            for (unsigned part = 0; part < 2; ++part) {
                for (std::size_t bucket = 0; bucket < kBuckets; ++bucket)
                    counts[part][bucket] = moved[0][part][bucket] + moved[1][part][bucket];
            }
        }
        std::swap(from, to);
    }
    if (from != entries) {
        RunInTwo([&](unsigned part) {
            std::copy(from + PartBegin(count, part), from + PartEnd(count, part),
                      entries + PartBegin(count, part));
        });
    }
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
    // Marks, in entries[first..last) sorted at depth, where a name differs
    // from the one before, and notes the stretches to sort deeper in runs.
    const auto markRuns = [entries](std::vector<Run>& runs, std::size_t first, std::size_t last,
                                    std::size_t depth) {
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
    // Marks entries[first..last) and sorts every stretch that needs it, and
    // the stretches those lead to. A run is sorted with the scratch entries
    // beside it, so that two of these can work on different parts at once.
    const auto markAndSortRuns = [&](std::size_t first, std::size_t last) {
        std::vector<Run> runs;
        markRuns(runs, first, last, 0);
        while (!runs.empty()) {
            const Run run = runs.back();
            runs.pop_back();
            // Only the run's first entry carries the mark; the order within
            // the run is decided afresh.
            entries[run.first].position &= ~kStartsName;
            for (std::size_t k = run.first; k < run.last; ++k) {
                Entry& entry = entries[k];
                uint64_t& tail = tails[entry.position];
                entry.SetPrefix(tail);
                tail = entry.NameGoesOn() ? NamePrefix(nameAt(entry.position) + run.depth + 8) : 0;
            }
            SortByPrefix(entries + run.first, run.last - run.first, scratch + run.first);
            markRuns(runs, run.first, run.last, run.depth);
        }
    };

    if (!InTwo(count)) {
        SortByPrefix(entries, count, scratch);
        markAndSortRuns(0, count);
        return;
    }
    SortByPrefixInTwo(entries, count, scratch);
    // The second half starts with a new prefix, so that no stretch of equal
    // ones is split between the two.
    std::size_t middle = PartBegin(count, 1);
    while (middle < count && entries[middle].Prefix() == entries[middle - 1].Prefix())
        ++middle;
    RunInTwo([&](unsigned part) {
        if (part == 0)
            markAndSortRuns(0, middle);
        else
            markAndSortRuns(middle, count);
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

// Fills entries[0..count), one per position with its name's first eight
// bytes, and tails with the eight bytes after those; on two threads where a
// long list makes it worth one.
template <typename NameAt>
void FillEntries(Entry* entries, uint64_t* tails, std::size_t count, const NameAt& nameAt)
{
    const auto fill = [&](std::size_t first, std::size_t last) {
        for (std::size_t p = first; p < last; ++p) {
            const char* const name = nameAt(static_cast<uint32_t>(p));
            entries[p].SetPrefix(NamePrefixReadingAhead(name));
            entries[p].position = static_cast<uint32_t>(p);
            tails[p] = entries[p].NameGoesOn() ? NamePrefixReadingAhead(name + 8) : 0;
        }
    };
    if (InTwo(count))
        RunInTwo([&](unsigned part) { fill(PartBegin(count, part), PartEnd(count, part)); });
    else
        fill(0, count);
}

// Sorts the names of positions [0, count) with scratch as the sort's second
// array, then lays the groups of equal names out over it, in name order, as
// slots and groupAt (see SortLikeSelectionSort). A group's slots hold its
// positions ascending, already a min-heap.
template <typename NameAt>
void GroupEqualNames(std::size_t count, const NameAt& nameAt, Entry* scratch, uint32_t* slots,
                     uint32_t* groupAt)
{
    auto entries = Unset<Entry>(count);
    auto tails = Unset<uint64_t>(count);
    FillEntries(entries.get(), tails.get(), count, nameAt);
    SortByName(entries.get(), count, scratch, tails.get(), nameAt);
    tails.reset();
    std::size_t first = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const uint32_t marked = entries[k].position;
        const uint32_t position = marked & ~kStartsName;
        if ((marked & kStartsName) != 0 && k != 0) {
            slots[2 * first + 1] = static_cast<uint32_t>(k);
            first = k;
        }
        slots[2 * k] = position;
        groupAt[position] = static_cast<uint32_t>(first);
    }
    slots[2 * first + 1] = static_cast<uint32_t>(count);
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
// times, after a radix sort of the names, eight bytes at a time.
//
// nameOf gives a record's name, or null; seven bytes past a name's
// terminating zero must be readable, as they are in a TextStore.
template <typename Items, typename NameOf> void SortLikeSelectionSort(Items& items, NameOf nameOf)
{
    const std::size_t count = items.size();
    if (count < 2)
        return;
    const auto nameAt = [&](uint32_t position) -> const char* {
        return nameOf(items[position & ~nameorder::kStartsName]);
    };

    // Fresh memory is costly on a big list, so the sort's second array is
    // reused for the replay: slots (two words a name: a position, and in the
    // first slot of each group the end of its slots) and groupAt (the first
    // slot of the group of the record at each position).
    auto scratch = nameorder::Unset<nameorder::Entry>(count);
    auto* const slots = reinterpret_cast<uint32_t*>(scratch.get());
    uint32_t* const groupAt = slots + 2 * count;
    nameorder::GroupEqualNames(count, nameAt, scratch.get(), slots, groupAt);
    nameorder::ReplayExchanges(items, slots, groupAt);
}
