#include "search/SystemSearch.h"

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "catalogue/OutOfMemory.h"
#include "search/FoldText.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

// The names block is scanned sixteen bytes at a time with SSE2 where the
// compiler offers it, as the catalogue reader scans its files.
#if defined(__SSE2__) && !defined(KESTRANE_PORTABLE_SCAN)
#define KESTRANE_SEARCH_SSE2 1
#include <emmintrin.h>
#else
#define KESTRANE_SEARCH_SSE2 0
#endif

namespace {

constexpr uint8_t kNoMatch = 0xFF;
constexpr std::size_t kPadding = 16;
constexpr char kAfterName = 'W';
constexpr char kOwnName = 'F';
// Galaxy places are counted on a grid of 1001 by 1001.
constexpr int32_t kReach = 500;
constexpr std::size_t kSide = 2 * kReach + 1;

std::size_t PlaceCell(GalaxyPoint place)
{
    const auto clamp = [](int16_t v) {
        return static_cast<std::size_t>(std::clamp<int32_t>(v, -kReach, kReach) + kReach);
    };
    return clamp(place.x) * kSide + clamp(place.y);
}

std::size_t NameLength(const char* name)
{
    return name != nullptr ? std::strlen(name) : 0;
}

// The folded copy of text, in place of scratch.
std::string_view Folded(std::string_view text, std::string& scratch)
{
    scratch.resize(text.size());
    for (std::size_t k = 0; k < text.size(); ++k)
        scratch[k] = foldtext::Fold(text[k]);
    return scratch;
}

// One planet entry of a group: its mark, its bytes, and where the next one starts.
struct Entry
{
    char mark;
    std::string_view own;
};

template <typename Visit> void ForEachEntry(const char* text, Visit&& visit)
{
    // A group ends at an empty mark.
    while (*text != '\0') {
        const char mark = *text++;
        const std::size_t length = std::strlen(text);
        if (visit(Entry{mark, std::string_view(text, length)}))
            return;
        text += length + 1;
    }
}

} // namespace

// What the current text makes of a group: unknown yet, no match, a match
// whatever the system's name, or a match for a system whose name ends with
// one of the text's beginnings of the lengths splits_[firstSplit...].
struct SystemSearch::Group
{
    enum : uint8_t
    {
        kUnknown,
        kNever,
        kAlways,
        kByNameEnd,
    };
    uint8_t state = kUnknown;
    uint32_t firstSplit = 0;
    uint32_t splitCount = 0;
};

SystemSearch::SystemSearch() = default;
SystemSearch::~SystemSearch() = default;

void SystemSearch::Clear()
{
    systems_ = nullptr;
    std::vector<char>().swap(names_);
    std::vector<char>().swap(groupText_);
    std::vector<uint32_t>().swap(starts_);
    std::vector<uint32_t>().swap(groupOf_);
    std::vector<uint32_t>().swap(groupStarts_);
    std::vector<GalaxyPoint>().swap(systemPlaces_);
    std::vector<uint8_t>().swap(best_);
    std::vector<Group>().swap(groups_);
    std::vector<uint32_t>().swap(splits_);
    std::vector<uint64_t>().swap(placeSeen_);
    std::vector<int32_t>().swap(matches_);
    std::vector<GalaxyPoint>().swap(places_);
    std::fill(std::begin(rankEnd_), std::end(rankEnd_), 0);
    needle_.clear();
}

void SystemSearch::Build(const CSystem_List& systems, const CPlanet_List& planets)
{
    Clear();
    OrExitOnOutOfMemory([&] {
        FoldNames(systems);
        GroupPlanets(systems, planets);
        best_.assign(systemPlaces_.size(), kNoMatch);
        placeSeen_.assign((kSide * kSide + 63) / 64, 0);
    });
    systems_ = &systems;
}

void SystemSearch::FoldNames(const CSystem_List& systems)
{
    const int32_t count = systems.GetCount();
    // A block past 4 GiB would need wider positions; the names past that
    // point are left out (no catalogue comes near it).
    constexpr std::size_t kMost = std::numeric_limits<uint32_t>::max() - kPadding;
    std::size_t total = 0;
    for (int32_t i = 0; i < count; ++i)
        total = std::min(kMost, total + NameLength(systems.GetName(i)) + 1);
    names_.assign(total + kPadding, '\0');
    starts_.resize(static_cast<std::size_t>(count) + 1);
    systemPlaces_.resize(static_cast<std::size_t>(count));
    std::size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        starts_[static_cast<std::size_t>(i)] = static_cast<uint32_t>(at);
        const char* name = systems.GetName(i);
        const std::size_t length = std::min(NameLength(name), total - std::min(total, at + 1));
        char* out = names_.data() + at;
        for (std::size_t k = 0; k < length; ++k)
            out[k] = foldtext::Fold(name[k]);
        at = std::min(total, at + length + 1);
        systemPlaces_[static_cast<std::size_t>(i)] = GalaxyPoint{systems.GetX(i), systems.GetY(i)};
    }
    starts_[static_cast<std::size_t>(count)] = static_cast<uint32_t>(at);
}

void SystemSearch::GroupPlanets(const CSystem_List& systems, const CPlanet_List& planets)
{
    const int32_t count = systems.GetCount();
    const int32_t planetCount = planets.GetCount();
    groupOf_.assign(static_cast<std::size_t>(count), 0);
    groupText_.assign(1, '\0'); // group 0: no planet
    groupStarts_.assign(1, 0);
    if (count == 0 || planetCount == 0)
        return;

    // The systems by identifier (a planet names its system by identifier;
    // several systems may share one, and each of them then has the planet).
    std::vector<std::pair<int32_t, int32_t>> byId(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        byId[static_cast<std::size_t>(i)] = {systems.GetId(i), i};
    std::sort(byId.begin(), byId.end());
    // For each planet, where its identifier's systems start in byId (-1 for
    // none): the planets are then placed without a second search.
    std::vector<int32_t> firstOfId(static_cast<std::size_t>(planetCount), -1);
    std::vector<uint32_t> firstPlanet(static_cast<std::size_t>(count) + 1, 0);
    for (int32_t p = 0; p < planetCount; ++p) {
        const int32_t id = planets.GetSystemId(p);
        const auto from =
            std::lower_bound(byId.begin(), byId.end(), std::pair<int32_t, int32_t>{id, INT32_MIN});
        if (from == byId.end() || from->first != id)
            continue;
        firstOfId[static_cast<std::size_t>(p)] = static_cast<int32_t>(from - byId.begin());
        for (auto it = from; it != byId.end() && it->first == id; ++it)
            ++firstPlanet[static_cast<std::size_t>(it->second) + 1];
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
        firstPlanet[i + 1] += firstPlanet[i];
    // The planets of each system, in catalogue order.
    std::vector<int32_t> planetsBySystem(firstPlanet.back());
    {
        std::vector<uint32_t> next(firstPlanet.begin(), firstPlanet.end() - 1);
        for (int32_t p = 0; p < planetCount; ++p) {
            const int32_t first = firstOfId[static_cast<std::size_t>(p)];
            if (first == -1)
                continue;
            const int32_t id = byId[static_cast<std::size_t>(first)].first;
            for (auto it = byId.begin() + first; it != byId.end() && it->first == id; ++it)
                planetsBySystem[next[static_cast<std::size_t>(it->second)]++] = p;
        }
    }
    std::vector<int32_t>().swap(firstOfId);
    std::vector<std::pair<int32_t, int32_t>>().swap(byId);

    // Each system's group, shared with every system whose planets add the
    // same bytes to its name.
    std::unordered_map<std::string, uint32_t> known;
    std::string key;
    for (int32_t i = 0; i < count; ++i) {
        const std::size_t from = firstPlanet[static_cast<std::size_t>(i)];
        const std::size_t to = firstPlanet[static_cast<std::size_t>(i) + 1];
        if (from == to)
            continue;
        const char* system = systems.GetName(i);
        const std::size_t systemLength = NameLength(system);
        key.clear();
        for (std::size_t k = from; k < to; ++k) {
            const char* planet = planets.GetName(planetsBySystem[k]);
            const std::size_t length = NameLength(planet);
            if (systemLength > 0 && length >= systemLength &&
                std::memcmp(planet, system, systemLength) == 0) {
                key += kAfterName;
                key.append(planet + systemLength, length - systemLength);
            } else {
                key += kOwnName;
                key.append(planet != nullptr ? planet : "", length);
            }
            key += '\0';
        }
        const auto [it, added] = known.try_emplace(key, static_cast<uint32_t>(groupStarts_.size()));
        if (added) {
            groupStarts_.push_back(static_cast<uint32_t>(groupText_.size()));
            groupText_.insert(groupText_.end(), key.begin(), key.end());
            groupText_.push_back('\0');
        }
        groupOf_[static_cast<std::size_t>(i)] = it->second;
    }
    groupText_.shrink_to_fit();
    groupStarts_.shrink_to_fit();
}

std::string_view SystemSearch::FoldedName(int32_t system) const
{
    const std::size_t start = starts_[static_cast<std::size_t>(system)];
    const std::size_t end = starts_[static_cast<std::size_t>(system) + 1];
    return std::string_view(names_.data() + start, end > start ? end - start - 1 : 0);
}

void SystemSearch::Find(std::string_view text)
{
    needle_ = foldtext::FoldedNeedle(text);
    matches_.clear();
    places_.clear();
    std::fill(std::begin(rankEnd_), std::end(rankEnd_), 0);
    if (!IsBuilt() || needle_.empty() || needle_.find('\0') != std::string::npos)
        return;
    OrExitOnOutOfMemory([&] {
        std::fill(best_.begin(), best_.end(), kNoMatch);
        groups_.assign(groupStarts_.size(), Group{});
        splits_.clear();
        ScanNames();
        CollectResults();
    });
}

void SystemSearch::ScanNames()
{
    const char* const block = names_.data();
    const std::size_t size = starts_.back();
    const std::size_t m = needle_.size();
    const char* const rest = needle_.data() + 1;
    std::size_t record = 0;
    const auto visit = [&](std::size_t pos) {
        if (pos + m > size || (m > 1 && std::memcmp(block + pos + 1, rest, m - 1) != 0))
            return;
        while (starts_[record + 1] <= pos)
            ++record;
        const std::size_t start = starts_[record];
        MatchRank rank;
        if (pos == start)
            rank = starts_[record + 1] - start - 1 == m ? MatchRank::WholeName : MatchRank::NameStart;
        else
            rank = foldtext::IsWordByte(block[pos - 1]) ? MatchRank::InName : MatchRank::WordStart;
        uint8_t& best = best_[record];
        best = std::min(best, static_cast<uint8_t>(rank));
    };
#if KESTRANE_SEARCH_SSE2
    const __m128i first = _mm_set1_epi8(needle_[0]);
    for (std::size_t base = 0; base < size; base += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + base));
        auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, first)));
        while (mask != 0) {
            visit(base + static_cast<std::size_t>(std::countr_zero(mask)));
            mask &= mask - 1;
        }
    }
#else
    for (const char* at = block;
         (at = static_cast<const char*>(
              std::memchr(at, needle_[0], size - static_cast<std::size_t>(at - block)))) != nullptr;
         ++at)
        visit(static_cast<std::size_t>(at - block));
#endif
}

bool SystemSearch::NameEndsWith(int32_t system, std::size_t length) const
{
    const std::string_view name = FoldedName(system);
    return name.size() >= length &&
           std::memcmp(name.data() + name.size() - length, needle_.data(), length) == 0;
}

const SystemSearch::Group& SystemSearch::GroupState(uint32_t group)
{
    Group& state = groups_[group];
    if (state.state != Group::kUnknown)
        return state;
    const std::size_t m = needle_.size();
    std::string scratch;
    state.state = Group::kNever;
    state.firstSplit = static_cast<uint32_t>(splits_.size());
    ForEachEntry(groupText_.data() + groupStarts_[group], [&](const Entry& entry) {
        const std::string_view own = Folded(entry.own, scratch);
        if (own.find(needle_) != std::string_view::npos) {
            state.state = Group::kAlways;
            return true;
        }
        // A planet named after its system also matches where the text runs
        // from the end of the system's name into the planet's own bytes.
        if (entry.mark == kAfterName) {
            for (std::size_t j = m > own.size() ? m - own.size() : 1; j < m; ++j)
                if (own.compare(0, m - j, needle_, j, m - j) == 0)
                    splits_.push_back(static_cast<uint32_t>(j));
        }
        return false;
    });
    if (state.state == Group::kNever && splits_.size() > state.firstSplit) {
        state.state = Group::kByNameEnd;
        state.splitCount = static_cast<uint32_t>(splits_.size()) - state.firstSplit;
    }
    return state;
}

bool SystemSearch::PlanetMatches(int32_t system)
{
    const uint32_t group = groupOf_[static_cast<std::size_t>(system)];
    if (group == 0)
        return false;
    const Group& state = GroupState(group);
    if (state.state != Group::kByNameEnd)
        return state.state == Group::kAlways;
    for (uint32_t s = 0; s < state.splitCount; ++s)
        if (NameEndsWith(system, splits_[state.firstSplit + s]))
            return true;
    return false;
}

void SystemSearch::CollectResults()
{
    const auto count = static_cast<int32_t>(best_.size());
    int32_t perRank[kMatchRanks] = {};
    for (int32_t i = 0; i < count; ++i) {
        uint8_t& best = best_[static_cast<std::size_t>(i)];
        if (best == kNoMatch && PlanetMatches(i))
            best = static_cast<uint8_t>(MatchRank::PlanetName);
        if (best != kNoMatch)
            ++perRank[best];
    }
    int32_t next[kMatchRanks];
    int32_t total = 0;
    for (int r = 0; r < kMatchRanks; ++r) {
        next[r] = total;
        total += perRank[r];
        rankEnd_[r] = total;
    }
    matches_.resize(static_cast<std::size_t>(total));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t best = best_[static_cast<std::size_t>(i)];
        if (best != kNoMatch)
            matches_[static_cast<std::size_t>(next[best]++)] = i;
    }

    std::fill(placeSeen_.begin(), placeSeen_.end(), 0);
    for (const int32_t i : matches_) {
        const GalaxyPoint place = systemPlaces_[static_cast<std::size_t>(i)];
        const std::size_t cell = PlaceCell(place);
        uint64_t& word = placeSeen_[cell / 64];
        const uint64_t bit = uint64_t{1} << (cell % 64);
        if ((word & bit) == 0) {
            word |= bit;
            places_.push_back(place);
        }
    }
}

MatchRank SystemSearch::RankAt(int32_t k) const
{
    int r = 0;
    while (r + 1 < kMatchRanks && k >= rankEnd_[r])
        ++r;
    return static_cast<MatchRank>(r);
}

std::string SystemSearch::PlanetNameAt(int32_t k) const
{
    if (RankAt(k) != MatchRank::PlanetName)
        return {};
    const int32_t system = MatchAt(k);
    const uint32_t group = groupOf_[static_cast<std::size_t>(system)];
    const std::string_view systemName = FoldedName(system);
    const std::size_t m = needle_.size();
    std::string found;
    std::string scratch;
    std::string joined;
    ForEachEntry(groupText_.data() + groupStarts_[group], [&](const Entry& entry) {
        const std::string_view own = Folded(entry.own, scratch);
        bool match = own.find(needle_) != std::string_view::npos;
        if (!match && entry.mark == kAfterName) {
            // The text may run on from the end of the system's name.
            const std::size_t keep = std::min(systemName.size(), m - 1);
            joined.assign(systemName.substr(systemName.size() - keep));
            joined.append(own);
            match = joined.find(needle_) != std::string::npos;
        }
        if (!match)
            return false;
        const char* original = systems_->GetName(system);
        if (entry.mark == kAfterName && original != nullptr)
            found = original;
        found.append(entry.own);
        return true;
    });
    return found;
}

std::size_t SystemSearch::MemoryBytes() const
{
    return names_.capacity() + starts_.capacity() * sizeof(uint32_t) +
           systemPlaces_.capacity() * sizeof(GalaxyPoint) + groupOf_.capacity() * sizeof(uint32_t) +
           groupText_.capacity() + groupStarts_.capacity() * sizeof(uint32_t) + best_.capacity() +
           groups_.capacity() * sizeof(Group) + splits_.capacity() * sizeof(uint32_t) +
           placeSeen_.capacity() * sizeof(uint64_t) + matches_.capacity() * sizeof(int32_t) +
           places_.capacity() * sizeof(GalaxyPoint) + needle_.capacity();
}
