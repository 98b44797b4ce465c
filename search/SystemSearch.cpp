#include "search/SystemSearch.h"

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "common/OutOfMemory.h"
#include "search/FoldText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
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
constexpr std::size_t kFewGroups = 64;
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
constexpr char kAfterName = 'W';
constexpr char kOwnName = 'F';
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

// What the planets [from, to) add to the name of their system, into key: for
// each a mark, its bytes, a zero byte (see SystemSearch::groupText_).
void GroupKey(const char* system, const CPlanet_List& planets, const int32_t* from, const int32_t* to,
              std::string& key)
{
    const std::size_t systemLength = NameLength(system);
    key.clear();
    for (const int32_t* p = from; p != to; ++p) {
        const char* planet = planets.GetName(*p);
        const std::size_t length = NameLength(planet);
        if (systemLength > 0 && length >= systemLength && std::memcmp(planet, system, systemLength) == 0) {
            key += kAfterName;
            key.append(planet + systemLength, length - systemLength);
        } else {
            key += kOwnName;
            key.append(planet != nullptr ? planet : "", length);
        }
        key += '\0';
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

// A one-letter text's results: rankEnd as for a search, the results in
// order as gaps, each the distance from the result before in its rank less
// one (from -1 for a rank's first), seven bits a byte, low bits first, the
// top bit set on every byte but a number's last; and the set of places seen,
// when it is smaller than the results' own places would be to look up.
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
    std::vector<uint32_t>().swap(cells_);
    std::vector<uint8_t>().swap(best_);
    std::vector<Group>().swap(groups_);
    std::vector<uint32_t>().swap(splits_);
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
    ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>([&] {
        FoldNames(systems);
        GroupPlanets(systems, planets);
        best_.assign(cells_.size(), kNoMatch);
        placeSeen_.assign(kCells / 64, 0);
        AnswerLetters();
    });
    systems_ = &systems;
}

void SystemSearch::AnswerLetters()
{
    // Only a byte found in a name or a planet's name finds anything, and a
    // blank alone is no text.
    std::array<bool, 256> occurs{};
    for (const char c : names_)
        occurs[static_cast<unsigned char>(c)] = true;
    for (const char c : groupText_)
        occurs[static_cast<unsigned char>(foldtext::Fold(c))] = true;
    // A letter that finds fewer than this is searched as fast as it is
    // recalled, and not worth its memory.
    const auto worthKeeping = std::max<int32_t>(1, static_cast<int32_t>(cells_.size() / kKeptLetterShare));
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
            int32_t k = 0;
            for (int r = 0; r < kMatchRanks; ++r) {
                int32_t previous = -1;
                for (; k < rankEnd_[r]; ++k) {
                    const int32_t i = matchBuffer_[static_cast<std::size_t>(k)];
                    auto gap = static_cast<uint32_t>(i - previous - 1);
                    for (; gap >= 0x80; gap >>= 7, ++bytes)
                        if (out != nullptr)
                            out[bytes] = static_cast<uint8_t>(gap | 0x80);
                    if (out != nullptr)
                        out[bytes] = static_cast<uint8_t>(gap);
                    ++bytes;
                    previous = i;
                }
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
    cells_.resize(static_cast<std::size_t>(count));
    std::size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        starts_[static_cast<std::size_t>(i)] = static_cast<uint32_t>(at);
        const char* name = systems.GetName(i);
        const std::size_t length = std::min(NameLength(name), total - std::min(total, at + 1));
        char* out = names_.data() + at;
        for (std::size_t k = 0; k < length; ++k)
            out[k] = foldtext::Fold(name[k]);
        at = std::min(total, at + length + 1);
        cells_[static_cast<std::size_t>(i)] = PlaceCell(systems.GetX(i), systems.GetY(i));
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

    const PlanetsBySystem bySystem = ListPlanetsBySystem(systems, planets);
    // Each system's group, shared with every system whose planets add the
    // same bytes to its name.
    std::unordered_map<std::string, uint32_t> known;
    std::string key;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t* const from = bySystem.planets.data() + bySystem.first[static_cast<std::size_t>(i)];
        const int32_t* const to = bySystem.planets.data() + bySystem.first[static_cast<std::size_t>(i) + 1];
        if (from == to)
            continue;
        GroupKey(systems.GetName(i), planets, from, to, key);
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
    for (std::size_t length = 1; length < needleHeads_.size(); ++length) {
        needleHeads_[length] = 0;
        std::memcpy(&needleHeads_[length], needle_.data(), std::min(length, needle_.size()));
    }
    std::fill(best_.begin(), best_.end(), kNoMatch);
    groups_.assign(groupStarts_.size(), Group{});
    splits_.clear();
    ScanNames();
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
    if (!answer.places.empty()) {
        PlacesFromSeen(answer.places.data(), static_cast<std::size_t>(matchCount_));
        return;
    }
    std::fill(placeSeen_.begin(), placeSeen_.end(), 0);
    uint64_t* const seen = placeSeen_.data();
    for (int32_t k = 0; k < matchCount_; ++k) {
        const uint32_t cell = cells_[static_cast<std::size_t>(Recalled(k))];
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
        for (int shift = 0;; shift += 7) {
            const uint8_t byte = gaps[recallByte_++];
            gap |= static_cast<uint32_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                break;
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

bool SystemSearch::NameEndsWith(int32_t system, std::size_t length) const
{
    const std::string_view name = FoldedName(system);
    if (name.size() < length)
        return false;
    const char* const end = name.data() + name.size();
    // Up to eight bytes in one word: the block's eight bytes up to the
    // name's end, whose top length bytes are the name's own last ones.
    if (std::endian::native == std::endian::little && length <= 8 && end - names_.data() >= 8) {
        uint64_t last;
        std::memcpy(&last, end - 8, sizeof last);
        return last >> (64 - 8 * length) == needleHeads_[length];
    }
    return std::memcmp(end - length, needle_.data(), length) == 0;
}

bool SystemSearch::NameEndsWithSplit(const Group& state, int32_t system) const
{
    for (uint32_t s = 0; s < state.splitCount; ++s)
        if (NameEndsWith(system, splits_[state.firstSplit + s]))
            return true;
    return false;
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
            // Each length once: planets "I", "II" and "III" give the same ones.
            for (std::size_t j = m > own.size() ? m - own.size() : 1; j < m; ++j)
                if (own.compare(0, m - j, needle_, j, m - j) == 0 &&
                    std::find(splits_.begin() + state.firstSplit, splits_.end(), j) == splits_.end())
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
    return NameEndsWithSplit(state, system);
}

void SystemSearch::CollectResults()
{
    const auto count = static_cast<int32_t>(best_.size());
    int32_t perRank[kMatchRanks] = {};
    uint8_t* const best = best_.data();
    const uint32_t* const groupOf = groupOf_.data();
    // Where the planets come in few groups (a catalogue whose planets are
    // named after their systems), the text often matches none of them: the
    // systems' groups need not be read at all then.
    bool planetsMayMatch = true;
    if (groups_.size() <= kFewGroups) {
        planetsMayMatch = false;
        for (uint32_t group = 1; group < groups_.size(); ++group)
            planetsMayMatch = planetsMayMatch || GroupState(group).state != Group::kNever;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (best[i] == kNoMatch) {
            if (!planetsMayMatch)
                continue;
            const uint32_t group = groupOf[i];
            if (group == 0)
                continue;
            const Group& state = groups_[group];
            const bool planet = state.state == Group::kAlways ||
                                (state.state == Group::kByNameEnd && NameEndsWithSplit(state, i)) ||
                                (state.state == Group::kUnknown && PlanetMatches(i));
            if (!planet)
                continue;
            best[i] = static_cast<uint8_t>(MatchRank::PlanetName);
        }
        ++perRank[best[i]];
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
    for (int32_t i = 0; i < count; ++i) {
        // Eight systems without a match at a time.
        if ((i & 7) == 0 && i + 8 <= count) {
            uint64_t eight;
            std::memcpy(&eight, best + i, sizeof eight);
            if (eight == ~uint64_t{0}) {
                i += 7;
                continue;
            }
        }
        const uint8_t rank = best[i];
        if (rank == kNoMatch)
            continue;
        matches[next[rank]++] = i;
        const uint32_t cell = cells_[static_cast<std::size_t>(i)];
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
    std::size_t letters = letters_.capacity() * sizeof(LetterAnswer) + recalled_.capacity() * sizeof(int32_t);
    for (const LetterAnswer& answer : letters_)
        letters += answer.gaps.capacity() + answer.places.capacity() * sizeof(uint64_t);
    return names_.capacity() + starts_.capacity() * sizeof(uint32_t) + cells_.capacity() * sizeof(uint32_t) +
           groupOf_.capacity() * sizeof(uint32_t) + groupText_.capacity() +
           groupStarts_.capacity() * sizeof(uint32_t) + best_.capacity() +
           groups_.capacity() * sizeof(Group) + splits_.capacity() * sizeof(uint32_t) +
           placeSeen_.capacity() * sizeof(uint64_t) + matchRoom_ * sizeof(int32_t) +
           places_.capacity() * sizeof(GalaxyPoint) + needle_.capacity() + letters;
}
