#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CPlanet_List;
class CSystem_List;

// A place of the galaxy, in galaxy coordinates (-500..500 on both axes).
struct GalaxyPoint
{
    int16_t x;
    int16_t y;
};

// How a system matches the searched text, best first.
enum class MatchRank : uint8_t
{
    WholeName,  // the folded name is the text
    NameStart,  // the name starts with it
    WordStart,  // a later word of the name starts with it
    InName,     // anywhere else in the name
    PlanetName, // only in the name of one of its planets
};
inline constexpr int kMatchRanks = 5;

// Finds systems by any part of their name or of one of their planets' names,
// as the Find window shows them: case and accents folded (foldtext), results
// ranked by MatchRank and, within a rank, in list order (the order of the
// systems list).
//
// Build takes a folded copy of the system names in one block and the
// planets grouped by system (the systems' places are read from the list).
// The planets of a system are kept as what their names add to the system's
// name when they start with it ("Korvan III" is "Korvan" + " III"), or else
// to the stem shared by its planets not named after it ("Planet 12-1" and
// "Planet 12-2" are "Planet 12-" + "1" and "2"), the stem itself kept once
// a system, after a beginning that many share ("Planet " + "12-").
// Systems whose planets add the same share one copy: in a catalogue named
// after its systems the planets cost little more than four bytes a system,
// and in one numbered by system about nine more. Each search scans the names
// block, the planets block and the stems block once, sixteen bytes at a
// time, and then only looks up the state of each system's planets.
class SystemSearch final
{
public:
    SystemSearch();
    ~SystemSearch();
    SystemSearch(const SystemSearch&) = delete;
    SystemSearch& operator=(const SystemSearch&) = delete;
    // An index built elsewhere (on another thread, say) is moved in whole.
    SystemSearch(SystemSearch&&) noexcept;
    SystemSearch& operator=(SystemSearch&&) noexcept;

    // Indexes the catalogue. The lists must stay as they are until the next
    // Build or Clear: results are positions in systems, and the names shown
    // are read from both lists.
    void Build(const CSystem_List& systems, const CPlanet_List& planets);
    // Forgets the catalogue and the results.
    void Clear();
    bool IsBuilt() const { return systems_ != nullptr; }

    // Searches for text (Windows-1252, as typed); a text that is empty once
    // its blanks are trimmed, or that holds a zero byte (a character the
    // code page lacks), finds nothing.
    void Find(std::string_view text);

    int32_t MatchCount() const { return matchCount_; }
    // The position in the systems list of result k (0 <= k < MatchCount()).
    int32_t MatchAt(int32_t k) const
    {
        return recalling_ == nullptr ? matchBuffer_[static_cast<std::size_t>(k)] : Recalled(k);
    }
    MatchRank RankAt(int32_t k) const;
    // For a planet match, the name of the first planet of the system, in
    // catalogue order, whose name holds the text; empty for other ranks.
    std::string PlanetNameAt(int32_t k) const;
    // Every place where a matching system lies, each place once.
    const std::vector<GalaxyPoint>& MatchPlaces() const { return places_; }

    // Bytes the index holds, results included.
    std::size_t MemoryBytes() const;

private:
    struct LetterAnswer;

    void AnswerLetters();
    void Search();
    void RecallLetter(const LetterAnswer& answer);
    int32_t Recalled(int32_t k) const;
    void PlacesFromSeen(const uint64_t* seen, std::size_t total);

    void FoldNames(const CSystem_List& systems);
    void GroupPlanets(const CSystem_List& systems, const CPlanet_List& planets);
    void ScanNames();
    void AddStem(std::size_t system, std::string_view stem);
    void MatchPlanets();
    void MatchSplits(char mark, uint8_t byEnd, std::vector<std::pair<uint32_t, uint32_t>>& splits);
    void MatchStems();
    template <typename Hit> void ScanPlanetText(const std::vector<char>& text, Hit&& hit) const;
    template <typename Hit> static void ScanMarks(const std::vector<char>& text, char mark, Hit&& hit);
    template <typename Hit> void MatchHeads(const std::vector<char>& block, Hit&& hit) const;
    template <typename Hit> auto InGroups(Hit&& hit) const;
    template <typename Visit> void ForEachStem(Visit&& visit) const;
    static bool OwnStartsWith(const std::vector<char>& block, std::size_t at, std::string_view text);
    void MatchNameSplits();
    bool StemEndsWith(std::string_view stem, std::size_t length) const;
    uint32_t CellOf(int32_t system) const;
    std::string_view FoldedName(int32_t system) const;
    std::string_view StemOf(int32_t system) const;
    void CollectResults();

    const CSystem_List* systems_ = nullptr;

    // Folded names, each followed by a zero byte, in list order; name i starts
    // at starts_[i], and a few zero bytes pad the block for the word-wide scan.
    std::vector<char> names_;
    std::vector<uint32_t> starts_;

    // The planets of system i are group groupOf_[i]; group 0 is no planet.
    // A group is a run of entries in groupText_ from groupStarts_[g]: a mark
    // byte, the planet's own bytes as the catalogue spells them, a zero byte;
    // an empty mark ends it, and a few zero bytes pad the block. The mark
    // says what comes before those bytes: nothing, the system's name, the
    // system's stem, or one of the heads_ (foldedHeads_ folded).
    std::vector<uint32_t> groupOf_;
    std::vector<char> groupText_;
    std::vector<uint32_t> groupStarts_;
    std::vector<std::string> heads_;
    std::vector<std::string> foldedHeads_;
    bool anyAfterName_ = false;
    // The stems: what the names of a system's planets that are not named
    // after it share ("Planet 12-" of "Planet 12-1" and "Planet 12-2"), so
    // that their group holds only the rest ("1", "2") and is shared with the
    // systems whose planets go on alike. One entry a system, in list order:
    // a mark (nothing or a head comes before) and the stem's bytes as the
    // catalogue spells them, then a zero byte; a zero byte alone for none.
    // System 16k's entry starts at stemStarts_[k], and the next fifteen
    // follow it. Empty when no system has a stem.
    std::vector<char> stems_;
    std::vector<uint32_t> stemStarts_;

    // The answers to the one-letter texts that find a good part of the
    // galaxy, worked out as the index is built: the first key a player types
    // is often one of them, and its search would cost most of a frame. Each
    // is the ranked results as gaps between positions in the list, a byte or
    // two apiece, and the places seen. By letter byte; empty when not kept.
    std::vector<LetterAnswer> letters_;
    // The answer the current text reads its results from, or none; its
    // results are decoded into recalled_ as they are asked for (the window
    // lists only the first few thousand).
    const LetterAnswer* recalling_ = nullptr;
    mutable std::vector<int32_t> recalled_;
    mutable std::size_t recallByte_ = 0;
    mutable int recallRank_ = 0;
    mutable int32_t recallPrevious_ = -1;
    mutable uint32_t recallRun_ = 0;

    // The search under way.
    std::string needle_;
    std::vector<uint8_t> best_;
    // What the text makes of each group (GroupMatch), and for the groups
    // that match by the end of their system's name, the lengths of the
    // text's beginnings that name must end with, by group in order.
    std::vector<uint8_t> groupMatch_;
    std::vector<std::pair<uint32_t, uint32_t>> splits_;
    // Likewise for the groups that match by the end of their system's stem.
    std::vector<std::pair<uint32_t, uint32_t>> stemSplits_;
    bool anyPlanetMatch_ = false;
    std::vector<uint64_t> placeSeen_;

    std::unique_ptr<int32_t[]> matchBuffer_;
    std::size_t matchRoom_ = 0;
    int32_t matchCount_ = 0;
    int32_t rankEnd_[kMatchRanks] = {};
    std::vector<GalaxyPoint> places_;
};
