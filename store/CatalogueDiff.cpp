#include "store/CatalogueDiff.h"

#include "common/IntToDecimal.h"
#include "common/RunInTwo.h"
#include "common/UnescapeNewlines.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// A record's id in the high half, made unsigned so that the order of the keys
// is the order of the ids, and its index in the list in the low half.
uint64_t Key(int32_t id, int32_t index)
{
    const uint32_t high = static_cast<uint32_t>(id) ^ 0x80000000u;
    return (uint64_t{high} << 32) | static_cast<uint32_t>(index);
}

int32_t IndexOf(uint64_t key)
{
    return static_cast<int32_t>(static_cast<uint32_t>(key));
}

uint32_t IdBitsOf(uint64_t key)
{
    return static_cast<uint32_t>(key >> 32);
}

// The keys of a list in id order; records of the same id stay in list
// order. A list already in id order (the server's usual order) costs one
// pass; any other is sorted by its ids with a stable radix sort in three
// passes of 11 bits, which needs a second array as large.
template <typename List> std::vector<uint64_t> KeysInIdOrder(const List& list)
{
    const auto count = static_cast<std::size_t>(list.GetCount());
    std::vector<uint64_t> keys(count);
    bool sorted = true;
    for (std::size_t i = 0; i < count; ++i) {
        keys[i] = Key(list.GetId(static_cast<int32_t>(i)), static_cast<int32_t>(i));
        sorted = sorted && (i == 0 || IdBitsOf(keys[i - 1]) <= IdBitsOf(keys[i]));
    }
    if (sorted)
        return keys;
    constexpr int kDigitBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    std::vector<uint64_t> other(count);
    for (int shift = 32; shift < 64; shift += kDigitBits) {
        std::array<std::size_t, kBuckets> starts{};
        for (const uint64_t key : keys)
            ++starts[(key >> shift) & (kBuckets - 1)];
        std::size_t at = 0;
        for (std::size_t& start : starts)
            at += std::exchange(start, at);
        for (const uint64_t key : keys)
            other[starts[(key >> shift) & (kBuckets - 1)]++] = key;
        keys.swap(other);
    }
    return keys;
}

bool SameText(const char* a, const char* b)
{
    // An absent text differs from an empty one, as the files tell them apart.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// A downloaded description keeps the server's backslash-n pairs until the
// saved file is read back, when they become line breaks: the same text either
// way.
bool SameDescription(const char* a, const char* b)
{
    if (SameText(a, b))
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    std::string first = a;
    std::string second = b;
    UnescapeNewlines(first.data(), static_cast<int32_t>(first.size()));
    UnescapeNewlines(second.data(), static_cast<int32_t>(second.size()));
    return first == second;
}

bool SameSystem(const CSystem_List& a, int32_t i, const CSystem_List& b, int32_t j)
{
    return a.GetX(i) == b.GetX(j) && a.GetY(i) == b.GetY(j) && SameText(a.GetName(i), b.GetName(j)) &&
           SameDescription(a.GetDescription(i), b.GetDescription(j));
}

bool SamePlanet(const CPlanet_List& a, int32_t i, const CPlanet_List& b, int32_t j)
{
    return a.GetX(i) == b.GetX(j) && a.GetY(i) == b.GetY(j) && a.GetType(i) == b.GetType(j) &&
           a.GetSystemId(i) == b.GetSystemId(j) && SameText(a.GetName(i), b.GetName(j)) &&
           SameDescription(a.GetDescription(i), b.GetDescription(j));
}

template <typename List> void Note(ChangeList& changes, const List& list, int32_t index)
{
    if (changes.listed.size() < UpdateSummary::kListedRecords) {
        const char* name = list.GetName(index);
        changes.listed.push_back(ChangedRecord{list.GetId(index), name != nullptr ? name : "",
                                               list.GetX(index), list.GetY(index)});
    }
    ++changes.count;
}

// Walks both lists in id order, matching the n-th record of an id in one
// with the n-th of that id in the other.
template <typename List, typename Same, typename OnAdded>
void Compare(const List& before, const List& after, Same same, ChangeList& added, ChangeList& removed,
             ChangeList& changed, OnAdded onAdded)
{
    const std::vector<uint64_t> old = KeysInIdOrder(before);
    const std::vector<uint64_t> now = KeysInIdOrder(after);
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < old.size() || j < now.size()) {
        if (j == now.size() || (i < old.size() && IdBitsOf(old[i]) < IdBitsOf(now[j]))) {
            Note(removed, before, IndexOf(old[i++]));
        } else if (i == old.size() || IdBitsOf(now[j]) < IdBitsOf(old[i])) {
            const int32_t index = IndexOf(now[j++]);
            Note(added, after, index);
            onAdded(index);
        } else {
            const int32_t index = IndexOf(now[j++]);
            if (!same(before, IndexOf(old[i++]), after, index))
                Note(changed, after, index);
        }
    }
}

std::string Counts(const char* what, const ChangeList& added, const ChangeList& removed,
                   const ChangeList& changed)
{
    return std::string(what) + ": " + GroupedDecimal(added.count) + " added, " +
           GroupedDecimal(removed.count) + " removed, " + GroupedDecimal(changed.count) + " changed.";
}

} // namespace

bool UpdateSummary::NothingChanged() const
{
    for (const ChangeList* list :
         {&systemsAdded, &systemsRemoved, &systemsChanged, &planetsAdded, &planetsRemoved, &planetsChanged})
        if (list->count != 0)
            return false;
    return true;
}

std::string UpdateSummary::CountsText() const
{
    if (NothingChanged())
        return "Nothing changed.";
    return Counts("Systems", systemsAdded, systemsRemoved, systemsChanged) + " " +
           Counts("Planets", planetsAdded, planetsRemoved, planetsChanged);
}

UpdateSummary CompareCatalogues(const CSystem_List& oldSystems, const CSystem_List& newSystems,
                                const CPlanet_List& oldPlanets, const CPlanet_List& newPlanets)
{
    UpdateSummary summary;
    // The systems and the planets touch nothing of each other's: one
    // processor each.
    RunInTwo([&](int part) {
        if (part == 0) {
            Compare(oldSystems, newSystems, SameSystem, summary.systemsAdded, summary.systemsRemoved,
                    summary.systemsChanged, [&](int32_t index) {
                        summary.addedPlaces.push_back(
                            GalaxyPoint{newSystems.GetX(index), newSystems.GetY(index)});
                    });
        } else {
            Compare(oldPlanets, newPlanets, SamePlanet, summary.planetsAdded, summary.planetsRemoved,
                    summary.planetsChanged, [](int32_t) {});
        }
    });
    return summary;
}

std::vector<std::string> ChangeLines(const ChangeList& list, bool withPlace)
{
    std::vector<std::string> lines;
    lines.reserve(list.listed.size() + 1);
    for (const ChangedRecord& record : list.listed) {
        std::string line = record.name + " (id " + DecimalText(record.id);
        if (withPlace)
            line += ", at " + DecimalText(record.x) + ", " + DecimalText(record.y);
        lines.push_back(line + ")");
    }
    const int64_t more = list.count - static_cast<int64_t>(list.listed.size());
    if (more > 0)
        lines.push_back("... and " + GroupedDecimal(more) + " more");
    return lines;
}
