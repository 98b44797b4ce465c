#include "store/CatalogueDiff.h"

#include "common/IntToDecimal.h"
#include "common/RunInTwo.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// An id made unsigned, in the same order.
uint32_t IdBits(int32_t id)
{
    return static_cast<uint32_t>(id) ^ 0x80000000u;
}

// A record's id bits in the high half, so that the order of the keys is the
// order of the ids, and its index in the list in the low half.
uint64_t Key(int32_t id, int32_t index)
{
    return (uint64_t{IdBits(id)} << 32) | static_cast<uint32_t>(index);
}

int32_t IndexOf(uint64_t key)
{
    return static_cast<int32_t>(static_cast<uint32_t>(key));
}

uint32_t IdBitsOf(uint64_t key)
{
    return static_cast<uint32_t>(key >> 32);
}

// The records of a list in id order, those of the same id in list order:
// the list's own order when it is in id order already (the server's usual
// order), which costs one look at every id, or none when taken unchecked; or
// else keys sorted by their ids with a stable radix sort in up to three passes
// of 11 bits, which needs a second array as large while it runs.
template <typename List> class IdOrder final
{
public:
    explicit IdOrder(const List& list);
    // The list's own order, taken to be the id order unchecked: the walk
    // below checks it on its way, and gives up where it is not.
    struct Unchecked
    {
    };
    IdOrder(const List& listToOrder, Unchecked)
        : list(listToOrder), count(static_cast<std::size_t>(listToOrder.GetCount()))
    {
    }

    std::size_t size() const { return count; }
    bool InListOrder() const { return keys.empty(); }
    uint32_t IdBits(std::size_t k) const
    {
        return keys.empty() ? ::IdBits(list.GetId(static_cast<int32_t>(k))) : IdBitsOf(keys[k]);
    }
    int32_t Index(std::size_t k) const { return keys.empty() ? static_cast<int32_t>(k) : IndexOf(keys[k]); }

private:
    const List& list;
    std::size_t count;
    std::vector<uint64_t> keys;
};

template <typename List>
IdOrder<List>::IdOrder(const List& listToOrder)
    : list(listToOrder), count(static_cast<std::size_t>(listToOrder.GetCount()))
{
    std::size_t k = 1;
    while (k < count && list.GetId(static_cast<int32_t>(k - 1)) <= list.GetId(static_cast<int32_t>(k)))
        ++k;
    if (k >= count)
        return;
    keys.resize(count);
    constexpr int kDigitBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    constexpr int kDigits = 3;
    // How many keys have each value of each digit, counted in one pass. A
    // digit that all keys share (the high ones, as ids rarely reach
    // millions) leaves the order as it is: its pass is skipped.
    std::vector<std::array<std::size_t, kBuckets>> starts(kDigits);
    for (std::size_t i = 0; i < count; ++i) {
        const uint64_t key = Key(list.GetId(static_cast<int32_t>(i)), static_cast<int32_t>(i));
        keys[i] = key;
        for (int digit = 0; digit < kDigits; ++digit)
            ++starts[digit][(key >> (32 + digit * kDigitBits)) & (kBuckets - 1)];
    }
    std::vector<uint64_t> other;
    for (int digit = 0; digit < kDigits; ++digit) {
        const int shift = 32 + digit * kDigitBits;
        if (starts[digit][(keys[0] >> shift) & (kBuckets - 1)] == count)
            continue;
        if (other.empty())
            other.resize(count);
        std::size_t at = 0;
        for (std::size_t& start : starts[digit])
            at += std::exchange(start, at);
        for (const uint64_t key : keys)
            other[starts[digit][(key >> shift) & (kBuckets - 1)]++] = key;
        keys.swap(other);
    }
}

bool SameText(const char* a, const char* b)
{
    // An absent text differs from an empty one, as the files tell them apart.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// The byte at k of a text as UnescapeNewlines leaves it, which turns every
// backslash-n pair into CR LF. Pairs cannot overlap (an n is no backslash)
// and nothing it writes is a backslash, so the bytes beside k in the text as
// it stands tell.
char Unescaped(const char* text, std::size_t k)
{
    if (text[k] == '\\' && text[k + 1] == 'n')
        return '\r';
    if (text[k] == 'n' && k > 0 && text[k - 1] == '\\')
        return '\n';
    return text[k];
}

// A downloaded description keeps the server's backslash-n pairs until the
// saved file is read back, when they become line breaks: the same text either
// way. Compared in one pass, as both read back; the pairs keep the length.
bool SameDescription(const char* a, const char* b)
{
    // An absent text differs from an empty one, as the files tell them apart.
    if (a == nullptr || b == nullptr)
        return a == b;
    for (std::size_t k = 0;; ++k) {
        // Only a backslash or an n can read otherwise.
        if (a[k] == b[k] && a[k] != '\\' && a[k] != 'n') {
            if (a[k] == '\0')
                return true;
            continue;
        }
        if (a[k] == '\0' || b[k] == '\0' || Unescaped(a, k) != Unescaped(b, k))
            return false;
    }
}

// The texts of two records are the same when they are byte for byte (the
// usual case, one comparison), or else when both names are and the
// descriptions read the same.
template <typename List> bool SameTexts(const List& a, int32_t i, const List& b, int32_t j)
{
    return a.SameTexts(i, b, j) || (SameText(a.GetName(i), b.GetName(j)) &&
                                    SameDescription(a.GetDescription(i), b.GetDescription(j)));
}

bool SameRecord(const CSystem_List& a, int32_t i, const CSystem_List& b, int32_t j)
{
    return a.GetX(i) == b.GetX(j) && a.GetY(i) == b.GetY(j) && SameTexts(a, i, b, j);
}

bool SameRecord(const CPlanet_List& a, int32_t i, const CPlanet_List& b, int32_t j)
{
    return a.GetX(i) == b.GetX(j) && a.GetY(i) == b.GetY(j) && a.GetType(i) == b.GetType(j) &&
           a.GetSystemId(i) == b.GetSystemId(j) && SameTexts(a, i, b, j);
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

// How far ahead of the walk below the records of a list out of id order are
// fetched: they lie scattered, and the walk would wait for each.
constexpr std::size_t kFetchAhead = 32;

// The records the walk reaches kFetchAhead places after k, and the texts of
// those it reaches half as far after k, read through their records fetched
// before. Always inlined (RecordArray::Fetch says why).
template <typename List>
[[gnu::always_inline]] inline void FetchAhead(const List& list, const IdOrder<List>& order, std::size_t k)
{
    if (order.InListOrder())
        return;
    if (k + kFetchAhead < order.size())
        list.FetchRecord(order.Index(k + kFetchAhead));
    if (k + kFetchAhead / 2 < order.size())
        list.FetchTexts(order.Index(k + kFetchAhead / 2));
}

// What changed in one kind of record.
struct Changes
{
    ChangeList added;
    ChangeList removed;
    ChangeList changed;
    // Where each added system is (none for the planets).
    std::vector<GalaxyPoint> addedPlaces;
};

void NoteAdded(Changes& changes, const CSystem_List& list, int32_t index)
{
    Note(changes.added, list, index);
    changes.addedPlaces.push_back(GalaxyPoint{list.GetX(index), list.GetY(index)});
}

void NoteAdded(Changes& changes, const CPlanet_List& list, int32_t index)
{
    Note(changes.added, list, index);
}

// Whether the record after k in a list taken in its own order (and so far
// found in id order) keeps the id order. Sorted keys always do.
template <typename List> bool StillInOrder(const IdOrder<List>& order, std::size_t k)
{
    return !order.InListOrder() || k + 1 >= order.size() || order.IdBits(k) <= order.IdBits(k + 1);
}

// Walks both lists in id order, matching the n-th record of an id in one
// with the n-th of that id in the other. False, with the changes noted only
// in part, when a list taken unchecked proves out of id order on the way.
template <typename List>
bool Walk(const List& before, const List& after, const IdOrder<List>& old, const IdOrder<List>& now,
          Changes& changes)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < old.size() || j < now.size()) {
        FetchAhead(before, old, i);
        FetchAhead(after, now, j);
        if (j == now.size() || (i < old.size() && old.IdBits(i) < now.IdBits(j))) {
            if (!StillInOrder(old, i))
                return false;
            Note(changes.removed, before, old.Index(i++));
        } else if (i == old.size() || now.IdBits(j) < old.IdBits(i)) {
            if (!StillInOrder(now, j))
                return false;
            NoteAdded(changes, after, now.Index(j++));
        } else {
            if (!StillInOrder(old, i) || !StillInOrder(now, j))
                return false;
            const int32_t index = now.Index(j++);
            if (!SameRecord(before, old.Index(i++), after, index))
                Note(changes.changed, after, index);
        }
    }
    return true;
}

// The lists are first walked in their own order, as the server sends them
// in id order, which reads each record once; a list not in id order is then
// put in order, and the walk starts again.
template <typename List> Changes Compare(const List& before, const List& after)
{
    using Unchecked = typename IdOrder<List>::Unchecked;
    Changes changes;
    if (Walk(before, after, IdOrder<List>(before, Unchecked{}), IdOrder<List>(after, Unchecked{}), changes))
        return changes;
    changes = Changes{};
    Walk(before, after, IdOrder<List>(before), IdOrder<List>(after), changes);
    return changes;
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
            Changes systems = Compare(oldSystems, newSystems);
            summary.systemsAdded = std::move(systems.added);
            summary.systemsRemoved = std::move(systems.removed);
            summary.systemsChanged = std::move(systems.changed);
            summary.addedPlaces = std::move(systems.addedPlaces);
        } else {
            Changes planets = Compare(oldPlanets, newPlanets);
            summary.planetsAdded = std::move(planets.added);
            summary.planetsRemoved = std::move(planets.removed);
            summary.planetsChanged = std::move(planets.changed);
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
