#include "search/SystemSearch.h"

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "common/OutOfMemory.h"
#include "search/FoldText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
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
// A one-letter text that finds at least this share of the systems keeps its answer.
constexpr std::size_t kKeptLetterShare = 4;

// Set bits of a sixteen-bit mask. std::popcount becomes a library call where
// the compiler may not assume the processor's instruction, once a candidate.
constexpr std::array<uint8_t, 256> kByteBits = [] {
    std::array<uint8_t, 256> bits{};
    for (std::size_t b = 0; b < 256; ++b)
        bits[b] = static_cast<uint8_t>(std::popcount(b));
    return bits;
}();

inline std::size_t MaskBits(uint32_t mask)
{
    return std::size_t{kByteBits[mask & 0xFF]} + kByteBits[(mask >> 8) & 0xFF];
}
// The marks of the planets' entries (see SystemSearch::groupText_) and of
// the stems (SystemSearch::stems_): bytes a name rarely holds, and never
// where a mark stands, after a zero byte.
constexpr char kOwnName = 1;
constexpr char kAfterName = 2;
constexpr char kAfterStem = 3;
constexpr char kFirstHead = 4;
constexpr std::size_t kMostHeads = 28;
// Where every this many systems' stems start is kept.
constexpr std::size_t kStemStride = 16;
// A beginning shared by fewer planets is not worth a head.
constexpr uint32_t kHeadUses = 2;
// What a text makes of a group of planets: none, or any of these.
enum GroupMatch : uint8_t
{
    kNever = 0,
    kAlways = 1,    // one holds it, whatever the system's name and stem
    kByNameEnd = 2, // one holds it with the end of the system's name
    kByStemEnd = 4, // one holds it with the end of the system's stem
};
// A galaxy place as one number, ten bits an axis, for the set of places seen.
constexpr int32_t kReach = 500;
constexpr int32_t kAxisBits = 10;
constexpr int32_t kAxisOffset = 512;
constexpr std::size_t kCells = std::size_t{1} << (2 * kAxisBits);

uint32_t PlaceCell(int16_t x, int16_t y)
{
    const auto axis = [](int16_t v) {
        return static_cast<uint32_t>(std::clamp<int32_t>(v, -kReach, kReach) + kAxisOffset);
    };
    return axis(x) << kAxisBits | axis(y);
}

GalaxyPoint CellPlace(uint32_t cell)
{
    return GalaxyPoint{
        static_cast<int16_t>(static_cast<int32_t>(cell >> kAxisBits) - kAxisOffset),
        static_cast<int16_t>(static_cast<int32_t>(cell & ((1u << kAxisBits) - 1)) - kAxisOffset)};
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

// The systems by identifier, with their positions (a planet names its system
// by identifier; several systems may share one, and each of them then has
// the planet).
using SystemsById = std::vector<std::pair<int32_t, int32_t>>;

SystemsById SortById(const CSystem_List& systems)
{
    const int32_t count = systems.GetCount();
    SystemsById byId(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        byId[static_cast<std::size_t>(i)] = {systems.GetId(i), i};
    std::sort(byId.begin(), byId.end());
    return byId;
}

// For each planet, where its identifier's systems start in byId (-1 for
// none); counts the planets of system i into planetsOf[i + 1].
std::vector<int32_t> FindPlanetSystems(const SystemsById& byId, const CPlanet_List& planets,
                                       std::vector<uint32_t>& planetsOf)
{
    const auto count = static_cast<int32_t>(byId.size());
    const int32_t planetCount = planets.GetCount();
    // Identifiers usually run from 1 to about the count: then a table finds
    // where an identifier's systems start in byId without a search.
    const int32_t highestId = byId.back().first;
    std::vector<int32_t> idStart;
    if (byId.front().first >= 0 && highestId <= 4 * count + 1024) {
        idStart.assign(static_cast<std::size_t>(highestId) + 1, -1);
        for (std::size_t k = byId.size(); k-- > 0;)
            idStart[static_cast<std::size_t>(byId[k].first)] = static_cast<int32_t>(k);
    }
    const auto startOf = [&](int32_t id) -> int32_t {
        if (!idStart.empty())
            return id >= 0 && id <= highestId ? idStart[static_cast<std::size_t>(id)] : -1;
        const auto from =
            std::lower_bound(byId.begin(), byId.end(), std::pair<int32_t, int32_t>{id, INT32_MIN});
        return from != byId.end() && from->first == id ? static_cast<int32_t>(from - byId.begin()) : -1;
    };
    std::vector<int32_t> firstOfId(static_cast<std::size_t>(planetCount), -1);
    for (int32_t p = 0; p < planetCount; ++p) {
        const int32_t id = planets.GetSystemId(p);
        const int32_t first = startOf(id);
        firstOfId[static_cast<std::size_t>(p)] = first;
        if (first == -1)
            continue;
        for (auto it = byId.begin() + first; it != byId.end() && it->first == id; ++it)
            ++planetsOf[static_cast<std::size_t>(it->second) + 1];
    }
    return firstOfId;
}

// The planets of each system, in catalogue order: those of system i are
// planets[first[i]] up to planets[first[i + 1]].
struct PlanetsBySystem
{
    std::vector<uint32_t> first;
    std::vector<int32_t> planets;
};

PlanetsBySystem ListPlanetsBySystem(const CSystem_List& systems, const CPlanet_List& planets)
{
    const int32_t count = systems.GetCount();
    const int32_t planetCount = planets.GetCount();
    const SystemsById byId = SortById(systems);
    PlanetsBySystem bySystem;
    bySystem.first.assign(static_cast<std::size_t>(count) + 1, 0);
    const std::vector<int32_t> firstOfId = FindPlanetSystems(byId, planets, bySystem.first);
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
        bySystem.first[i + 1] += bySystem.first[i];
    bySystem.planets.resize(bySystem.first.back());
    std::vector<uint32_t> next(bySystem.first.begin(), bySystem.first.end() - 1);
    for (int32_t p = 0; p < planetCount; ++p) {
        const int32_t first = firstOfId[static_cast<std::size_t>(p)];
        if (first == -1)
            continue;
        const int32_t id = byId[static_cast<std::size_t>(first)].first;
        for (auto it = byId.begin() + first; it != byId.end() && it->first == id; ++it)
            bySystem.planets[next[static_cast<std::size_t>(it->second)]++] = p;
    }
    return bySystem;
}

bool StartsWithName(std::string_view planet, const char* system)
{
    const std::size_t length = NameLength(system);
    return length > 0 && planet.size() >= length && std::memcmp(planet.data(), system, length) == 0;
}

// The beginning a planet's name may share with many others: up to and
// including its first byte that is not a letter or digit ("Planet " of
// "Planet 12-1"); empty when that is too short to be worth a head.
std::string_view HeadOf(std::string_view planet)
{
    for (std::size_t k = 0; k < planet.size(); ++k)
        if (!foldtext::IsWordByte(foldtext::Fold(planet[k])))
            return k >= 1 ? planet.substr(0, k + 1) : std::string_view();
    return {};
}

// The heads worth keeping: the beginnings that save the most bytes, among
// the planets whose names do not start with their system's.
std::vector<std::string> ChooseHeads(const CSystem_List& systems, const CPlanet_List& planets,
                                     const PlanetsBySystem& bySystem)
{
    // A bounded tally: a catalogue with no shared beginnings stops growing it.
    constexpr std::size_t kMostTallied = 4096;
    std::unordered_map<std::string_view, uint32_t> uses;
    const auto count = static_cast<int32_t>(bySystem.first.size()) - 1;
    for (int32_t i = 0; i < count; ++i) {
        const char* const system = systems.GetName(i);
        for (uint32_t k = bySystem.first[static_cast<std::size_t>(i)];
             k < bySystem.first[static_cast<std::size_t>(i) + 1]; ++k) {
            const char* const name = planets.GetName(bySystem.planets[k]);
            const std::string_view planet(name != nullptr ? name : "");
            if (StartsWithName(planet, system))
                continue;
            const std::string_view head = HeadOf(planet);
            if (head.empty())
                continue;
            if (const auto it = uses.find(head); it != uses.end())
                ++it->second;
            else if (uses.size() < kMostTallied)
                uses.emplace(head, 1);
        }
    }
    std::vector<std::pair<uint64_t, std::string_view>> worth;
    for (const auto& [head, used] : uses)
        if (used >= kHeadUses)
            worth.emplace_back(uint64_t{used} * head.size(), head);
    std::sort(worth.begin(), worth.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::string> heads;
    for (std::size_t k = 0; k < worth.size() && k < kMostHeads; ++k)
        heads.emplace_back(worth[k].second);
    return heads;
}

// The mark of the head that text starts with and the head's length, or
// kOwnName and 0 when it starts with none of the heads.
std::pair<char, std::size_t> HeadMark(std::string_view text, const std::vector<std::string>& heads)
{
    const std::string_view head = HeadOf(text);
    const auto known = head.empty() ? heads.end() : std::find(heads.begin(), heads.end(), head);
    if (known == heads.end())
        return {kOwnName, 0};
    return {static_cast<char>(kFirstHead + (known - heads.begin())), head.size()};
}

// The beginning that the planets [from, to) not named after their system
// share, as the catalogue spells it: the whole name of a lone one; empty
// when they share none.
std::string_view SharedStem(const char* system, const CPlanet_List& planets, const int32_t* from,
                            const int32_t* to)
{
    std::string_view stem;
    bool first = true;
    for (const int32_t* p = from; p != to; ++p) {
        const char* const name = planets.GetName(*p);
        const std::string_view planet(name != nullptr ? name : "");
        if (StartsWithName(planet, system))
            continue;
        if (first) {
            stem = planet;
            first = false;
            continue;
        }
        std::size_t shared = 0;
        while (shared < stem.size() && shared < planet.size() && stem[shared] == planet[shared])
            ++shared;
        stem = stem.substr(0, shared);
    }
    return stem;
}

// What the planets [from, to) add to the name of their system, to their
// stem or to a head, into key: for each a mark, its bytes, a zero byte (see
// SystemSearch::groupText_).
void GroupKey(const char* system, std::string_view stem, const CPlanet_List& planets, const int32_t* from,
              const int32_t* to, const std::vector<std::string>& heads, std::string& key)
{
    const std::size_t systemLength = NameLength(system);
    key.clear();
    for (const int32_t* p = from; p != to; ++p) {
        const char* const name = planets.GetName(*p);
        const std::string_view planet(name != nullptr ? name : "");
        if (StartsWithName(planet, system)) {
            key += kAfterName;
            key.append(planet.substr(systemLength));
        } else if (!stem.empty()) {
            key += kAfterStem;
            key.append(planet.substr(stem.size()));
        } else {
            const auto [mark, headLength] = HeadMark(planet, heads);
            key += mark;
            key.append(planet.substr(headLength));
        }
        key += '\0';
    }
}

} // namespace

// A one-letter text's results: rankEnd as for a search, the results in
// order as gaps, each the distance from the result before in its rank less
// one (from -1 for a rank's first), written as numbers of seven bits a byte,
// low bits first, the top bit set on every byte but a number's last: 2 x gap
// for one result, and 2 x (n - 2) + 1 for n results in a row of gap 0 (a run
// never crosses a rank); and the set of places seen, when it is smaller than
// the results' own places would be to look up.
struct SystemSearch::LetterAnswer
{
    bool kept = false;
    int32_t rankEnd[kMatchRanks] = {};
    std::vector<uint8_t> gaps;
    std::vector<uint64_t> places;
};

SystemSearch::SystemSearch() = default;
SystemSearch::~SystemSearch() = default;
SystemSearch::SystemSearch(SystemSearch&&) noexcept = default;
SystemSearch& SystemSearch::operator=(SystemSearch&&) noexcept = default;

void SystemSearch::Clear()
{
    systems_ = nullptr;
    std::vector<char>().swap(names_);
    std::vector<char>().swap(groupText_);
    std::vector<uint32_t>().swap(starts_);
    std::vector<uint32_t>().swap(groupOf_);
    std::vector<uint32_t>().swap(groupStarts_);
    std::vector<std::string>().swap(heads_);
    std::vector<std::string>().swap(foldedHeads_);
    std::vector<char>().swap(stems_);
    std::vector<uint32_t>().swap(stemStarts_);
    std::vector<std::pair<uint32_t, uint32_t>>().swap(stemSplits_);
    anyAfterName_ = false;
    std::vector<uint8_t>().swap(best_);
    std::vector<uint8_t>().swap(groupMatch_);
    std::vector<std::pair<uint32_t, uint32_t>>().swap(splits_);
    anyPlanetMatch_ = false;
    std::vector<uint64_t>().swap(placeSeen_);
    matchBuffer_.reset();
    matchRoom_ = 0;
    matchCount_ = 0;
    std::vector<GalaxyPoint>().swap(places_);
    std::fill(std::begin(rankEnd_), std::end(rankEnd_), 0);
    needle_.clear();
    recalling_ = nullptr;
    std::vector<LetterAnswer>().swap(letters_);
    std::vector<int32_t>().swap(recalled_);
}

void SystemSearch::Build(const CSystem_List& systems, const CPlanet_List& planets)
{
    Clear();
    // The letters' answers below read the places from the list.
    systems_ = &systems;
    ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>([&] {
        FoldNames(systems);
        GroupPlanets(systems, planets);
        std::string scratch;
        for (const std::string& head : heads_)
            foldedHeads_.emplace_back(Folded(head, scratch));
        best_.assign(static_cast<std::size_t>(systems.GetCount()), kNoMatch);
        groupMatch_.assign(groupStarts_.size(), kNever);
        placeSeen_.assign(kCells / 64, 0);
        AnswerLetters();
    });
}

void SystemSearch::AnswerLetters()
{
    // Only a byte found in a name or a planet's name finds anything, and a
    // blank alone is no text.
    std::array<bool, 256> occurs{};
    for (const char c : names_)
        occurs[static_cast<unsigned char>(c)] = true;
    for (const std::vector<char>* block : {&groupText_, &stems_})
        for (std::size_t k = 1; k < block->size(); ++k)
            if ((*block)[k - 1] != '\0') // not a mark
                occurs[static_cast<unsigned char>(foldtext::Fold((*block)[k]))] = true;
    for (const std::string& head : heads_)
        for (const char c : head)
            occurs[static_cast<unsigned char>(foldtext::Fold(c))] = true;
    // A letter that finds fewer than this is searched as fast as it is
    // recalled, and not worth its memory.
    const auto worthKeeping = std::max<int32_t>(1, static_cast<int32_t>(best_.size() / kKeptLetterShare));
    letters_.assign(256, LetterAnswer{});
    for (std::size_t letter = 1; letter < 256; ++letter) {
        needle_.assign(1, static_cast<char>(letter));
        if (!occurs[letter] || foldtext::FoldedNeedle(needle_) != needle_)
            continue;
        places_.clear();
        Search();
        if (matchCount_ < worthKeeping)
            continue;
        LetterAnswer& answer = letters_[letter];
        answer.kept = true;
        std::copy(std::begin(rankEnd_), std::end(rankEnd_), std::begin(answer.rankEnd));
        // Measured first and then written, so that no grown and dropped
        // copies are left behind in the heap.
        const auto encode = [&](uint8_t* out) {
            std::size_t bytes = 0;
            const auto put = [&](uint32_t value) {
                for (; value >= 0x80; value >>= 7, ++bytes)
                    if (out != nullptr)
                        out[bytes] = static_cast<uint8_t>(value | 0x80);
                if (out != nullptr)
                    out[bytes] = static_cast<uint8_t>(value);
                ++bytes;
            };
            uint32_t run = 0;
            const auto endRun = [&] {
                if (run == 1)
                    put(0);
                else if (run >= 2)
                    put((run - 2) << 1 | 1);
                run = 0;
            };
            int32_t k = 0;
            for (int r = 0; r < kMatchRanks; ++r) {
                int32_t previous = -1;
                for (; k < rankEnd_[r]; ++k) {
                    const int32_t i = matchBuffer_[static_cast<std::size_t>(k)];
                    const auto gap = static_cast<uint32_t>(i - previous - 1);
                    previous = i;
                    if (gap == 0) {
                        ++run;
                        continue;
                    }
                    endRun();
                    put(gap << 1);
                }
                endRun();
            }
            return bytes;
        };
        answer.gaps.resize(encode(nullptr));
        encode(answer.gaps.data());
        if (static_cast<std::size_t>(matchCount_) * sizeof(uint32_t) > placeSeen_.size() * sizeof(uint64_t))
            answer.places = placeSeen_;
    }
    // The results of the letters' searches are not kept: a text that
    // finds many systems grows them again.
    needle_.clear();
    matchCount_ = 0;
    matchBuffer_.reset();
    matchRoom_ = 0;
    std::vector<GalaxyPoint>().swap(places_);
    std::fill(std::begin(rankEnd_), std::end(rankEnd_), 0);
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
    std::size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        starts_[static_cast<std::size_t>(i)] = static_cast<uint32_t>(at);
        const char* name = systems.GetName(i);
        const std::size_t length = std::min(NameLength(name), total - std::min(total, at + 1));
        char* out = names_.data() + at;
        for (std::size_t k = 0; k < length; ++k)
            out[k] = foldtext::Fold(name[k]);
        at = std::min(total, at + length + 1);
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
    if (count > 0 && planetCount > 0) {
        const PlanetsBySystem bySystem = ListPlanetsBySystem(systems, planets);
        heads_ = ChooseHeads(systems, planets, bySystem);
        // Each system's group, shared with every system whose planets add
        // the same bytes: groups by a hash of their text, in a table of
        // group numbers that finds the text in the block itself.
        std::size_t withPlanets = 0;
        for (int32_t i = 0; i < count; ++i)
            withPlanets +=
                bySystem.first[static_cast<std::size_t>(i) + 1] > bySystem.first[static_cast<std::size_t>(i)];
        const std::size_t slots = std::bit_ceil(2 * withPlanets + 2);
        std::vector<uint32_t> table(slots, 0);
        const auto groupText = [&](uint32_t group) {
            const std::size_t from = groupStarts_[group];
            const std::size_t to =
                group + 1 < groupStarts_.size() ? groupStarts_[group + 1] : groupText_.size();
            return std::string_view(groupText_.data() + from, to - from);
        };
        std::string key;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t* const from = bySystem.planets.data() + bySystem.first[static_cast<std::size_t>(i)];
            const int32_t* const to =
                bySystem.planets.data() + bySystem.first[static_cast<std::size_t>(i) + 1];
            const char* const name = systems.GetName(i);
            const std::string_view stem =
                from != to ? SharedStem(name, planets, from, to) : std::string_view();
            AddStem(static_cast<std::size_t>(i), stem);
            if (from == to)
                continue;
            GroupKey(name, stem, planets, from, to, heads_, key);
            key += '\0'; // the empty mark that ends the group
            std::size_t slot = std::hash<std::string_view>{}(key) & (slots - 1);
            while (table[slot] != 0 && groupText(table[slot]) != key)
                slot = (slot + 1) & (slots - 1);
            if (table[slot] == 0) {
                table[slot] = static_cast<uint32_t>(groupStarts_.size());
                groupStarts_.push_back(static_cast<uint32_t>(groupText_.size()));
                groupText_.insert(groupText_.end(), key.begin(), key.end());
            }
            groupOf_[static_cast<std::size_t>(i)] = table[slot];
        }
    }
    for (std::size_t k = 1; k < groupText_.size(); ++k)
        anyAfterName_ = anyAfterName_ || (groupText_[k] == kAfterName && groupText_[k - 1] == '\0');
    groupText_.resize(groupText_.size() + kPadding, '\0');
    groupText_.shrink_to_fit();
    groupStarts_.shrink_to_fit();
    // A catalogue whose planets share no stem keeps none.
    if (std::all_of(stems_.begin(), stems_.end(), [](char c) { return c == '\0'; })) {
        std::vector<char>().swap(stems_);
        std::vector<uint32_t>().swap(stemStarts_);
    } else {
        stems_.resize(stems_.size() + kPadding, '\0');
        stems_.shrink_to_fit();
        stemStarts_.shrink_to_fit();
    }
}

void SystemSearch::AddStem(std::size_t system, std::string_view stem)
{
    if (system % kStemStride == 0)
        stemStarts_.push_back(static_cast<uint32_t>(stems_.size()));
    if (!stem.empty()) {
        const auto [mark, headLength] = HeadMark(stem, heads_);
        stems_.push_back(mark);
        stems_.insert(stems_.end(), stem.begin() + static_cast<std::ptrdiff_t>(headLength), stem.end());
    }
    stems_.push_back('\0');
}

std::string_view SystemSearch::StemOf(int32_t system) const
{
    const char* at = stems_.data() + stemStarts_[static_cast<std::size_t>(system) / kStemStride];
    for (std::size_t k = static_cast<std::size_t>(system) % kStemStride; k > 0; --k)
        at += std::strlen(at) + 1;
    return at;
}

// A system's place is read from the list, not kept: it is needed only for
// the results.
uint32_t SystemSearch::CellOf(int32_t system) const
{
    return PlaceCell(systems_->GetX(system), systems_->GetY(system));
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
    recalling_ = nullptr;
    matchCount_ = 0;
    places_.clear();
    std::fill(std::begin(rankEnd_), std::end(rankEnd_), 0);
    if (!IsBuilt() || needle_.empty() || needle_.find('\0') != std::string::npos)
        return;
    ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>([&] {
        const auto letter = static_cast<unsigned char>(needle_.front());
        if (needle_.size() == 1 && letter < letters_.size() && letters_[letter].kept)
            RecallLetter(letters_[letter]);
        else
            Search();
    });
}

void SystemSearch::Search()
{
    std::fill(best_.begin(), best_.end(), kNoMatch);
    ScanNames();
    MatchPlanets();
    CollectResults();
}

void SystemSearch::RecallLetter(const LetterAnswer& answer)
{
    std::copy(std::begin(answer.rankEnd), std::end(answer.rankEnd), std::begin(rankEnd_));
    matchCount_ = rankEnd_[kMatchRanks - 1];
    recalling_ = &answer;
    recalled_.clear();
    recallByte_ = 0;
    recallRank_ = 0;
    recallPrevious_ = -1;
    recallRun_ = 0;
    if (!answer.places.empty()) {
        PlacesFromSeen(answer.places.data(), static_cast<std::size_t>(matchCount_));
        return;
    }
    std::fill(placeSeen_.begin(), placeSeen_.end(), 0);
    uint64_t* const seen = placeSeen_.data();
    for (int32_t k = 0; k < matchCount_; ++k) {
        const uint32_t cell = CellOf(Recalled(k));
        seen[cell / 64] |= uint64_t{1} << (cell % 64);
    }
    PlacesFromSeen(seen, static_cast<std::size_t>(matchCount_));
}

int32_t SystemSearch::Recalled(int32_t k) const
{
    const uint8_t* const gaps = recalling_->gaps.data();
    while (recalled_.size() <= static_cast<std::size_t>(k)) {
        const auto at = static_cast<int32_t>(recalled_.size());
        while (at >= rankEnd_[recallRank_]) {
            ++recallRank_;
            recallPrevious_ = -1;
        }
        uint32_t gap = 0;
        if (recallRun_ > 0) {
            --recallRun_;
        } else {
            uint32_t value = 0;
            for (int shift = 0;; shift += 7) {
                const uint8_t byte = gaps[recallByte_++];
                value |= static_cast<uint32_t>(byte & 0x7F) << shift;
                if ((byte & 0x80) == 0)
                    break;
            }
            // An odd number starts a run of results that follow each other.
            if ((value & 1) != 0)
                recallRun_ = (value >> 1) + 1;
            else
                gap = value >> 1;
        }
        recallPrevious_ += static_cast<int32_t>(gap) + 1;
        recalled_.push_back(recallPrevious_);
    }
    return recalled_[static_cast<std::size_t>(k)];
}

void SystemSearch::PlacesFromSeen(const uint64_t* seen, std::size_t total)
{
    // Reserved for exactly the places: a one-letter text finds a million
    // systems on fewer places.
    std::size_t count = 0;
    for (std::size_t w = 0; w < kCells / 64; ++w)
        count += static_cast<std::size_t>(std::popcount(seen[w]));
    places_.reserve(std::min(count, total));
    for (std::size_t w = 0; w < kCells / 64; ++w)
        for (uint64_t bits = seen[w]; bits != 0; bits &= bits - 1)
            places_.push_back(
                CellPlace(static_cast<uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)))));
}

void SystemSearch::ScanNames()
{
    const char* const block = names_.data();
    const std::size_t size = starts_.back();
    const std::size_t m = needle_.size();
    uint8_t* const best = best_.data();
    // The name holding a match is the number of zero bytes, each ending a
    // name, before it: counted as the scan goes, so that the scan never reads
    // where names start.
    // Inlined into both loops: in a one-letter search it runs for most bytes.
    // (clang-format 14 and 19 disagree on where an attributed lambda's brace
    // goes; this line keeps the one form.)
    // clang-format off
    const auto visit = [&](std::size_t pos, std::size_t record) __attribute__((always_inline)) {
        // clang-format on
        if (pos + m > size || (m > 2 && std::memcmp(block + pos + 1, needle_.data() + 1, m - 2) != 0))
            return;
        uint8_t rank;
        if (pos == 0 || block[pos - 1] == '\0')
            rank = static_cast<uint8_t>(block[pos + m] == '\0' ? MatchRank::WholeName : MatchRank::NameStart);
        else
            rank = static_cast<uint8_t>(foldtext::IsWordByte(block[pos - 1]) ? MatchRank::InName
                                                                             : MatchRank::WordStart);
        best[record] = std::min(best[record], rank);
    };
    // Candidates are the places where the text's first and last bytes both
    // are, sixteen places at a time; the bytes between are then compared.
    const char firstByte = needle_.front();
    const char lastByte = needle_.back();
    std::size_t base = 0;
    std::size_t record = 0;
#if KESTRANE_SEARCH_SSE2
    const __m128i first = _mm_set1_epi8(firstByte);
    const __m128i last = _mm_set1_epi8(lastByte);
    const __m128i zero = _mm_setzero_si128();
    for (; base < size && base + m - 1 + 16 <= names_.size(); base += 16) {
        const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + base));
        const __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + base + m - 1));
        auto mask = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atFirst, first), _mm_cmpeq_epi8(atLast, last))));
        const auto ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(atFirst, zero)));
        while (mask != 0) {
            const int bit = std::countr_zero(mask);
            visit(base + static_cast<std::size_t>(bit), record + MaskBits(ends & ((1u << bit) - 1)));
            mask &= mask - 1;
        }
        record += MaskBits(ends);
    }
#endif
    for (; base < size; ++base) {
        if (block[base] == firstByte && base + m <= size && block[base + m - 1] == lastByte)
            visit(base, record);
        if (block[base] == '\0')
            ++record;
    }
}

void SystemSearch::MatchNameSplits()
{
    // The lengths j for which some group's planets go on with the text after
    // its first j bytes; splits_ is sorted by group, then length.
    std::vector<uint32_t> lengths;
    for (const auto& split : splits_)
        if (std::find(lengths.begin(), lengths.end(), split.second) == lengths.end())
            lengths.push_back(split.second);
    const char* const block = names_.data();
    const std::size_t size = starts_.back();
    uint8_t* const best = best_.data();
    // Up to eight of the text's first bytes compare as one word: the eight
    // bytes up to a name's end, whose top j bytes are the name's last ones.
    const bool byWord = std::endian::native == std::endian::little;
    std::vector<uint64_t> heads(lengths.size());
    for (std::size_t k = 0; k < lengths.size(); ++k)
        std::memcpy(&heads[k], needle_.data(), std::min<std::size_t>(lengths[k], sizeof(uint64_t)));
    const auto endsWith = [&](std::size_t pos, std::size_t k) {
        const uint32_t j = lengths[k];
        if (pos < j)
            return false;
        if (byWord && j <= 8 && pos >= 8) {
            uint64_t last;
            std::memcpy(&last, block + pos - 8, sizeof last);
            return last >> (64 - 8 * j) == heads[k];
        }
        return std::memcmp(block + pos - j, needle_.data(), j) == 0;
    };
    // With one length, every group marked has it.
    const bool oneLength = lengths.size() == 1;
    const auto nameEnd = [&](std::size_t pos, std::size_t record) {
        if (pos >= size || best[record] != kNoMatch)
            return;
        // A name shorter than j ends after the zero before it, which the
        // text never holds.
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            if (!endsWith(pos, k))
                continue;
            const uint32_t group = groupOf_[record];
            if ((groupMatch_[group] & kByNameEnd) != 0 &&
                (oneLength ||
                 std::binary_search(splits_.begin(), splits_.end(), std::make_pair(group, lengths[k])))) {
                best[record] = static_cast<uint8_t>(MatchRank::PlanetName);
                return;
            }
        }
    };
    // Candidates are the names' ends whose last byte is one the text's first
    // j bytes end with, sixteen places at a time, counting the names on the way.
    std::size_t base = 0;
    std::size_t record = 0;
#if KESTRANE_SEARCH_SSE2
    const __m128i zero = _mm_setzero_si128();
    // The distinct last bytes; past a few, every name's end is a candidate.
    std::string lastOnes;
    for (const uint32_t j : lengths)
        if (lastOnes.find(needle_[j - 1]) == std::string::npos)
            lastOnes.push_back(needle_[j - 1]);
    constexpr std::size_t kMostWanted = 4;
    __m128i wanted[kMostWanted];
    const std::size_t wantedCount = std::min(lastOnes.size(), kMostWanted);
    for (std::size_t k = 0; k < wantedCount; ++k)
        wanted[k] = _mm_set1_epi8(lastOnes[k]);
    const bool everyEnd = lastOnes.size() > kMostWanted;
    for (; base < size; base += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + base));
        // The bytes before these: at the block's start, a zero before the first.
        const __m128i before = base == 0
                                   ? _mm_slli_si128(bytes, 1)
                                   : _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + base - 1));
        __m128i lastBytes = _mm_cmpeq_epi8(before, wanted[0]);
        for (std::size_t k = 1; k < wantedCount; ++k)
            lastBytes = _mm_or_si128(lastBytes, _mm_cmpeq_epi8(before, wanted[k]));
        const auto ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
        const uint32_t candidates =
            everyEnd ? ends : ends & static_cast<uint32_t>(_mm_movemask_epi8(lastBytes));
        for (auto mask = candidates; mask != 0; mask &= mask - 1) {
            const int bit = std::countr_zero(mask);
            nameEnd(base + static_cast<std::size_t>(bit), record + MaskBits(ends & ((1u << bit) - 1)));
        }
        record += MaskBits(ends);
    }
#endif
    for (; base < size; ++base)
        if (block[base] == '\0')
            nameEnd(base, record++);
}

namespace {

// Whether a planet's byte may fold to the folded byte wanted: the byte
// itself, its upper case, or any byte above 127 where one of them folds to
// it. A candidate is then compared whole.
struct FoldedByteFilter
{
    explicit FoldedByteFilter(char wanted)
        : same(wanted),
          upper(wanted >= 'a' && wanted <= 'z' ? static_cast<char>(wanted - 'a' + 'A') : wanted),
          fromHigh([wanted] {
              for (unsigned b = 0x80; b < 0x100; ++b)
                  if (foldtext::Fold(static_cast<char>(b)) == wanted)
                      return true;
              return false;
          }())
    {
    }
    char same;
    char upper;
    bool fromHigh;
};

} // namespace

bool SystemSearch::OwnStartsWith(const std::vector<char>& block, std::size_t at, std::string_view text)
{
    // The text holds no zero byte, so the end of the entry ends a match.
    for (std::size_t k = 0; k < text.size(); ++k)
        if (foldtext::Fold(block[at + k]) != text[k])
            return false;
    return true;
}

// Calls hit(position, zeros) for each place in block (the planets or the
// stems) where an entry's own bytes hold the text, in block order; zeros is
// the number of zero bytes before it, the system of a stem.
template <typename Hit> void SystemSearch::ScanPlanetText(const std::vector<char>& text, Hit&& hit) const
{
    const char* const block = text.data();
    const std::size_t size = text.size() - kPadding;
    const std::size_t m = needle_.size();
    const auto visit = [&](std::size_t pos, std::size_t zeros) {
        // A mark stands after a zero byte; the text never runs into one.
        if (pos == 0 || block[pos - 1] == '\0' || pos + m > size || !OwnStartsWith(text, pos, needle_))
            return;
        hit(pos, zeros);
    };
    const FoldedByteFilter first(needle_.front());
    const FoldedByteFilter last(needle_.back());
    std::size_t base = 0;
    std::size_t zeros = 0;
#if KESTRANE_SEARCH_SSE2
    const __m128i firstSame = _mm_set1_epi8(first.same);
    const __m128i firstUpper = _mm_set1_epi8(first.upper);
    const __m128i lastSame = _mm_set1_epi8(last.same);
    const __m128i lastUpper = _mm_set1_epi8(last.upper);
    const __m128i zero = _mm_setzero_si128();
    const int firstHigh = first.fromHigh ? 0xFFFF : 0;
    const int lastHigh = last.fromHigh ? 0xFFFF : 0;
    for (; base < size && base + m - 1 + 16 <= text.size(); base += 16) {
        const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + base));
        const __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + base + m - 1));
        const int firstMask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(atFirst, firstSame),
                                                             _mm_cmpeq_epi8(atFirst, firstUpper))) |
                              (_mm_movemask_epi8(atFirst) & firstHigh);
        const int lastMask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(atLast, lastSame),
                                                            _mm_cmpeq_epi8(atLast, lastUpper))) |
                             (_mm_movemask_epi8(atLast) & lastHigh);
        const auto ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(atFirst, zero)));
        for (auto mask = static_cast<uint32_t>(firstMask & lastMask); mask != 0; mask &= mask - 1) {
            const int bit = std::countr_zero(mask);
            visit(base + static_cast<std::size_t>(bit), zeros + MaskBits(ends & ((1u << bit) - 1)));
        }
        zeros += MaskBits(ends);
    }
#endif
    for (; base < size; ++base) {
        if (foldtext::Fold(block[base]) == first.same && base + m <= size &&
            foldtext::Fold(block[base + m - 1]) == last.same)
            visit(base, zeros);
        if (block[base] == '\0')
            ++zeros;
    }
}

// Calls hit(position, zeros) for each entry of block with the mark, in
// block order, as ScanPlanetText.
template <typename Hit> void SystemSearch::ScanMarks(const std::vector<char>& text, char mark, Hit&& hit)
{
    const char* const block = text.data();
    const std::size_t size = text.size() - kPadding;
    std::size_t base = 0;
    std::size_t zeros = 0;
#if KESTRANE_SEARCH_SSE2
    const __m128i wanted = _mm_set1_epi8(mark);
    const __m128i zero = _mm_setzero_si128();
    for (; base + 16 <= size; base += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + base));
        const auto ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
        for (auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))); mask != 0;
             mask &= mask - 1) {
            const int bit = std::countr_zero(mask);
            const std::size_t pos = base + static_cast<std::size_t>(bit);
            if (pos == 0 || block[pos - 1] == '\0')
                hit(pos, zeros + MaskBits(ends & ((1u << bit) - 1)));
        }
        zeros += MaskBits(ends);
    }
#endif
    for (; base < size; ++base) {
        if (block[base] == mark && (base == 0 || block[base - 1] == '\0'))
            hit(base, zeros);
        if (block[base] == '\0')
            ++zeros;
    }
}

template <typename Hit> void SystemSearch::MatchHeads(const std::vector<char>& block, Hit&& hit) const
{
    const std::size_t m = needle_.size();
    std::vector<std::size_t> lengths;
    for (std::size_t h = 0; h < foldedHeads_.size(); ++h) {
        const std::string_view head = foldedHeads_[h];
        const char mark = static_cast<char>(kFirstHead + static_cast<char>(h));
        if (head.find(needle_) != std::string_view::npos) {
            ScanMarks(block, mark, hit);
            continue;
        }
        lengths.clear();
        for (std::size_t j = 1; j < m && j <= head.size(); ++j)
            if (head.compare(head.size() - j, j, needle_, 0, j) == 0)
                lengths.push_back(j);
        if (lengths.empty())
            continue;
        ScanMarks(block, mark, [&](std::size_t pos, std::size_t zeros) {
            for (const std::size_t j : lengths)
                if (OwnStartsWith(block, pos + 1, std::string_view(needle_).substr(j))) {
                    hit(pos, zeros);
                    return;
                }
        });
    }
}

template <typename Hit> auto SystemSearch::InGroups(Hit&& hit) const
{
    return [this, &hit, group = uint32_t{0}](std::size_t pos, std::size_t) mutable {
        // Each scan starts again from the block's beginning.
        if (groupStarts_[group] > pos)
            group = 0;
        while (group + 1 < groupStarts_.size() && groupStarts_[group + 1] <= pos)
            ++group;
        hit(pos, group);
    };
}

void SystemSearch::MatchSplits(char mark, uint8_t byEnd, std::vector<std::pair<uint32_t, uint32_t>>& splits)
{
    // The group matches the systems whose names (or stems) end with the
    // text's first j bytes, each length j once a group.
    uint8_t* const match = groupMatch_.data();
    ScanMarks(groupText_, mark, InGroups([&](std::size_t pos, uint32_t group) {
                  if ((match[group] & kAlways) != 0)
                      return;
                  for (std::size_t j = 1; j < needle_.size(); ++j) {
                      if (!OwnStartsWith(groupText_, pos + 1, std::string_view(needle_).substr(j)))
                          continue;
                      const std::pair<uint32_t, uint32_t> split{group, static_cast<uint32_t>(j)};
                      // This group's lengths are the last ones listed.
                      auto known = splits.rbegin();
                      while (known != splits.rend() && known->first == group && *known != split)
                          ++known;
                      if (known == splits.rend() || known->first != group) {
                          splits.push_back(split);
                          match[group] |= byEnd;
                      }
                  }
              }));
    // Splits of the groups a later entry found always matching stay listed
    // and are never asked for; the lengths of each group keep the sort.
    std::sort(splits.begin(), splits.end());
}

void SystemSearch::MatchPlanets()
{
    std::fill(groupMatch_.begin(), groupMatch_.end(), kNever);
    splits_.clear();
    stemSplits_.clear();
    anyPlanetMatch_ = false;
    if (groupStarts_.size() <= 1)
        return;
    uint8_t* const match = groupMatch_.data();
    const auto always = [&](std::size_t, uint32_t group) {
        match[group] = kAlways;
        anyPlanetMatch_ = true;
    };
    // The text within a planet's own bytes, within a head, or running from
    // a head's end into the bytes after it.
    ScanPlanetText(groupText_, InGroups(always));
    MatchHeads(groupText_, InGroups(always));
    // Running from the end of the system's name, or of its stem, into a
    // planet's own bytes.
    if (needle_.size() >= 2) {
        if (anyAfterName_)
            MatchSplits(kAfterName, kByNameEnd, splits_);
        if (!stems_.empty())
            MatchSplits(kAfterStem, kByStemEnd, stemSplits_);
    }
    if (!splits_.empty())
        MatchNameSplits();
    MatchStems();
}

void SystemSearch::MatchStems()
{
    if (stems_.empty())
        return;
    // Each system has one stem, empty or not: the zero bytes before a place
    // in the block count the systems before it.
    uint8_t* const best = best_.data();
    const auto planet = [best](std::size_t, std::size_t system) {
        best[system] = std::min(best[system], static_cast<uint8_t>(MatchRank::PlanetName));
    };
    ScanPlanetText(stems_, planet);
    MatchHeads(stems_, planet);
    // Running from the stem's end into a planet's own bytes: the systems of
    // the groups so found whose stems end with the text's first bytes.
    if (stemSplits_.empty())
        return;
    // Neighbours often share a group: its lengths are looked up once a run.
    uint32_t lengthsOf = 0;
    auto lengths = std::make_pair(stemSplits_.cend(), stemSplits_.cend());
    ForEachStem([&](std::size_t system, std::string_view stem) {
        if (stem.empty() || best[system] != kNoMatch)
            return;
        const uint32_t group = groupOf_[system];
        if ((groupMatch_[group] & kByStemEnd) == 0)
            return;
        if (group != lengthsOf) {
            lengthsOf = group;
            lengths = std::equal_range(stemSplits_.cbegin(), stemSplits_.cend(), std::make_pair(group, 0u),
                                       [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        for (auto it = lengths.first; it != lengths.second; ++it)
            if (StemEndsWith(stem, it->second)) {
                best[system] = static_cast<uint8_t>(MatchRank::PlanetName);
                return;
            }
    });
}

// Calls visit(system, stem) for each system's entry in the stems block, its
// mark and bytes (empty for none), in list order.
template <typename Visit> void SystemSearch::ForEachStem(Visit&& visit) const
{
    const char* const block = stems_.data();
    const std::size_t size = stems_.size() - kPadding;
    std::size_t system = 0;
    std::size_t from = 0;
    const auto end = [&](std::size_t pos) {
        visit(system++, std::string_view(block + from, pos - from));
        from = pos + 1;
    };
    std::size_t base = 0;
#if KESTRANE_SEARCH_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; base + 16 <= size; base += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + base));
        for (auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))); mask != 0;
             mask &= mask - 1)
            end(base + static_cast<std::size_t>(std::countr_zero(mask)));
    }
#endif
    for (; base < size; ++base)
        if (block[base] == '\0')
            end(base);
}

bool SystemSearch::StemEndsWith(std::string_view stem, std::size_t length) const
{
    // The stem's own bytes after its mark, from the last, and then its head.
    const std::string_view own = stem.substr(1);
    const std::size_t inOwn = std::min(length, own.size());
    for (std::size_t k = 1; k <= inOwn; ++k)
        if (foldtext::Fold(own[own.size() - k]) != needle_[length - k])
            return false;
    const std::size_t inHead = length - inOwn;
    if (inHead == 0)
        return true;
    if (stem.front() < kFirstHead)
        return false;
    const std::string& head = foldedHeads_[static_cast<std::size_t>(stem.front() - kFirstHead)];
    return head.size() >= inHead && head.compare(head.size() - inHead, inHead, needle_, 0, inHead) == 0;
}

namespace {

// Calls visit(i) for each i below count whose best[i] is a match, in order,
// eight systems at a time: most searches match few of them.
template <typename Visit> void ForEachMatched(const uint8_t* best, int32_t count, Visit&& visit)
{
    constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
    int32_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= count; i += 8) {
            uint64_t eight;
            std::memcpy(&eight, best + i, sizeof eight);
            // The top bit of each byte that is not kNoMatch (0xFF).
            const uint64_t other = ~eight;
            for (uint64_t found = (((other & kLow) + kLow) | other) & ~kLow; found != 0; found &= found - 1)
                visit(i + std::countr_zero(found) / 8);
        }
    }
    for (; i < count; ++i)
        if (best[i] != kNoMatch)
            visit(i);
}

} // namespace

void SystemSearch::CollectResults()
{
    const auto count = static_cast<int32_t>(best_.size());
    int32_t perRank[kMatchRanks] = {};
    uint8_t* const best = best_.data();
    const uint32_t* const groupOf = groupOf_.data();
    // The text often matches no planet at all: the systems' groups need not
    // be read then.
    const uint8_t* const groupMatch = groupMatch_.data();
    if (anyPlanetMatch_) {
        for (int32_t i = 0; i < count; ++i) {
            if (best[i] == kNoMatch) {
                if ((groupMatch[groupOf[i]] & kAlways) == 0)
                    continue;
                best[i] = static_cast<uint8_t>(MatchRank::PlanetName);
            }
            ++perRank[best[i]];
        }
    } else {
        ForEachMatched(best, count, [&](int32_t i) { ++perRank[best[i]]; });
    }
    int32_t next[kMatchRanks];
    int32_t total = 0;
    for (int r = 0; r < kMatchRanks; ++r) {
        next[r] = total;
        total += perRank[r];
        rankEnd_[r] = total;
    }
    // Grown, never shrunk, and never zeroed: zeroing a million results a
    // keystroke only to overwrite them would cost a good part of a frame.
    if (matchRoom_ < static_cast<std::size_t>(total)) {
        matchRoom_ = static_cast<std::size_t>(total);
        matchBuffer_ = std::make_unique_for_overwrite<int32_t[]>(matchRoom_);
    }
    matchCount_ = total;
    int32_t* const matches = matchBuffer_.get();
    std::fill(placeSeen_.begin(), placeSeen_.end(), 0);
    uint64_t* const seen = placeSeen_.data();
    ForEachMatched(best, count, [&](int32_t i) { matches[next[best[i]]++] = i; });
    // The places, read from the systems' records a few results ahead of
    // their use: the records of scattered results are rarely in the cache.
    constexpr int32_t kAhead = 16;
    for (int32_t k = 0; k < total; ++k) {
        if (k + kAhead < total)
            systems_->FetchRecord(matches[k + kAhead]);
        const uint32_t cell = CellOf(matches[k]);
        seen[cell / 64] |= uint64_t{1} << (cell % 64);
    }
    PlacesFromSeen(seen, static_cast<std::size_t>(total));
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
    std::string found;
    std::string name;
    std::string scratch;
    ForEachEntry(groupText_.data() + groupStarts_[group], [&](const Entry& entry) {
        // The planet's name as the catalogue spells it: what comes before
        // the entry's own bytes, and those.
        name.clear();
        if (entry.mark == kAfterName) {
            name = FoldedName(system).empty() ? "" : systems_->GetName(system);
        } else if (entry.mark == kAfterStem) {
            const std::string_view stem = StemOf(system);
            if (stem.front() >= kFirstHead)
                name = heads_[static_cast<std::size_t>(stem.front() - kFirstHead)];
            name.append(stem.substr(1));
        } else if (entry.mark >= kFirstHead) {
            name = heads_[static_cast<std::size_t>(entry.mark - kFirstHead)];
        }
        name.append(entry.own);
        if (Folded(name, scratch).find(needle_) == std::string_view::npos)
            return false;
        found = name;
        return true;
    });
    return found;
}

std::size_t SystemSearch::MemoryBytes() const
{
    std::size_t letters = letters_.capacity() * sizeof(LetterAnswer) + recalled_.capacity() * sizeof(int32_t);
    for (const LetterAnswer& answer : letters_)
        letters += answer.gaps.capacity() + answer.places.capacity() * sizeof(uint64_t);
    std::size_t heads = (heads_.capacity() + foldedHeads_.capacity()) * sizeof(std::string);
    for (const std::string& head : heads_)
        heads += 2 * head.capacity();
    return names_.capacity() + starts_.capacity() * sizeof(uint32_t) +
           groupOf_.capacity() * sizeof(uint32_t) + groupText_.capacity() +
           groupStarts_.capacity() * sizeof(uint32_t) + heads + best_.capacity() + groupMatch_.capacity() +
           (splits_.capacity() + stemSplits_.capacity()) * sizeof(std::pair<uint32_t, uint32_t>) +
           stems_.capacity() + stemStarts_.capacity() * sizeof(uint32_t) +
           placeSeen_.capacity() * sizeof(uint64_t) + matchRoom_ * sizeof(int32_t) +
           places_.capacity() * sizeof(GalaxyPoint) + needle_.capacity() + letters;
}
