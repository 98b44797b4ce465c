// The search behind the Find window on a small catalogue: one table of typed
// texts and the ranked results they give.
#include "search/SystemSearch.h"

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each result of text as its system's name, and " planet " with the planet's
// for a planet match.
std::vector<std::string> ResultsOf(SystemSearch& search, const CSystem_List& systems, const std::string& text)
{
    // MatchCount, MatchAt, RankAt and PlanetNameAt all read what the last Find left in search, so
    // this one call serves the whole loop.
    search.Find(text);
    std::vector<std::string> lines;
    for (int32_t k = 0; k < search.MatchCount(); ++k) {
        // MatchAt gives a position in the list, not an identifier. The list passed here must
        // therefore be the one given to Build, in the same order.
        std::string line = systems.GetName(search.MatchAt(k));
        if (search.RankAt(k) == MatchRank::PlanetName)
            line += " planet " + search.PlanetNameAt(k);
        lines.push_back(line);
    }
    return lines;
}

// The constructor fills both lists, sorts the systems and only then builds the search. Results are
// positions in the sorted list, so a system added or moved after Build would put the names out of
// step.
class SmallGalaxy
{
public:
    SmallGalaxy()
    {
        systems.Add(1, "Alpha", "", 10, 20);
        systems.Add(2, "alphard", "", -30, 40);
        systems.Add(3, "Beta Alpha", "", 5, 5);
        systems.Add(4, "Gamma-alpha", "", 7, -7);
        systems.Add(5, "Malphas", "", 100, 100);
        // The literal is split because a hex escape takes in every hex digit after it: in one
        // piece, the c of "clair" would be read as part of the number.
        systems.Add(6,
                    "\xC9"
                    "clair",
                    "", -100, 0);
        systems.Add(7, "Zeta", "", 0, -200);
        systems.Add(8, "Kor", "", 300, 300);
        systems.Add(9,
                    "Stra\xDF"
                    "e",
                    "", -300, 300);
        // Two systems share identifier 10: both have its planets.
        systems.Add(10, "Twin", "", 1, 1);
        systems.Add(10, "Twain", "", 2, 2);
        // Planets named from a beginning many share, not from their system.
        systems.Add(11, "Orb", "", 3, 3);
        systems.Add(12, "Quill", "", 4, 4);
        // Within a rank, results come in list order, so this sort decides it: Twain is expected
        // before Twin although it was added later.
        systems.SortByName();
        // The sixth argument ties the planet to a system's identifier: Zeta Ring and Nowhere Alpha
        // both go to 7, which is Zeta.
        planets.Add(1, "Zeta Ring", "", 0, 0, 7, 0);
        planets.Add(2, "Nowhere Alpha", "", 0, 0, 7, 0);
        planets.Add(3, "Korvan", "", 0, 0, 8, 0);
        planets.Add(4, "Kor", "", 0, 0, 8, 0);
        planets.Add(5, "Moonbase", "", 0, 0, 10, 0);
        // No system has identifier 99, so a search for this name must find nothing.
        planets.Add(6, "Lost", "", 0, 0, 99, 0);
        planets.Add(7, "Planet 11-1", "", 0, 0, 11, 0);
        planets.Add(8, "PLANET 11-2", "", 0, 0, 11, 0);
        // Quill's two planets have "Planet 12-" in common, so "12-22" starts in the part they
        // share and ends in one planet's own bytes.
        planets.Add(9, "Planet 12-1", "", 0, 0, 12, 0);
        planets.Add(10, "Planet 12-22", "", 0, 0, 12, 0);
        search.Build(systems, planets);
    }

    std::vector<std::string> Results(const std::string& text) { return ResultsOf(search, systems, text); }

    CSystem_List systems;
    CPlanet_List planets;
    SystemSearch search;
};

struct Case
{
    const char* what;
    // A std::string rather than a C string, so that a text can hold a zero byte, as the two-byte
    // case "a" and zero does.
    std::string text;
    std::vector<std::string> expected;
};

using Lines = std::vector<std::string>;

// The cases run one after another on the same search object, so a match left over from one text
// would show up in the results of the next.
TEST(SystemSearch, findsRankedResultsForEachKindOfText)
{
    SmallGalaxy galaxy;
    // One system or more for each rank, best first: the whole name, the start of the name, the
    // start of a later word (a hyphen begins one as a blank does), inside a word, and last a
    // planet's name.
    const Lines alpha{"Alpha",       "alphard", "Beta Alpha",
                      "Gamma-alpha", "Malphas", "Zeta planet Nowhere Alpha"};
    // A system is listed once, and through a planet only when its own name does not match: "e"
    // gives Zeta alone although Zeta Ring has an e too. Of several matching planets one is named,
    // Planet 11-1 for Orb. "lph" lies inside every name it finds, so list order alone counts, and
    // alphard comes after the capitals.
    const std::vector<Case> cases{
        {"whole name, start, word start, inside, planet", "Alpha", alpha},
        {"case", "ALPHA", alpha},
        {"blanks around", "  alpha\t ", alpha},
        {"no-break spaces around",
         "\xA0"
         "alpha"
         "\xA0",
         alpha},
        {"middle",
         "lph",
         {"Alpha", "Beta Alpha", "Gamma-alpha", "Malphas", "alphard", "Zeta planet Nowhere Alpha"}},
        {"accent folded in the name",
         "e",
         {"\xC9"
          "clair",
          "Beta Alpha",
          "Stra\xDF"
          "e",
          "Zeta", "Orb planet Planet 11-1", "Quill planet Planet 12-1", "Twain planet Moonbase",
          "Twin planet Moonbase"}},
        {"accent typed",
         "\xE9"
         "CLAIR",
         {"\xC9"
          "clair"}},
        {"word start after a hyphen", "alpha a", {}},
        {"planet named after its system", "ring", {"Zeta planet Zeta Ring"}},
        {"text running from the system's name into the planet's", "orva", {"Kor planet Korvan"}},
        {"planet's own bytes", "van", {"Kor planet Korvan"}},
        {"within a shared beginning", "lane", {"Orb planet Planet 11-1", "Quill planet Planet 12-1"}},
        {"running from a shared beginning into the rest", "t 12", {"Quill planet Planet 12-1"}},
        {"after a shared beginning", "11-1", {"Orb planet Planet 11-1"}},
        {"the catalogue's own spelling", "net 11-2", {"Orb planet PLANET 11-2"}},
        {"running from what a system's planets share into one's rest",
         "12-22",
         {"Quill planet Planet 12-22"}},
        {"from a shared beginning through what they share into the rest",
         "et 12-2",
         {"Quill planet Planet 12-22"}},
        {"within what they share", "t 12-", {"Quill planet Planet 12-1"}},
        {"planets of a shared identifier", "moon", {"Twain planet Moonbase", "Twin planet Moonbase"}},
        {"sharp s finds itself",
         "\xDF",
         {"Stra\xDF"
          "e"}},
        {"ss does not find sharp s", "strasse", {}},
        {"no match", "qqq", {}},
        {"blanks only", "   ", {}},
        {"empty", "", {}},
        {"a character the code page lacks", std::string("a\0", 2), {}},
        {"planet of no system", "lost", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(galaxy.Results(c.text), c.expected) << c.what;
        EXPECT_EQ(galaxy.search.MatchCount(), static_cast<int32_t>(c.expected.size())) << c.what;
    }
}

TEST(SystemSearch, givesEachPlaceOfTheMatchesOnce)
{
    CSystem_List systems;
    systems.Add(1, "Pair A", "", 10, 10);
    // The same place as Pair A, so three matches must give two places.
    systems.Add(2, "Pair B", "", 10, 10);
    systems.Add(3, "Pair C", "", -10, 10);
    systems.Add(4, "Other", "", 50, 50);
    CPlanet_List planets;
    SystemSearch search;
    search.Build(systems, planets);
    search.Find("pair");
    ASSERT_EQ(search.MatchCount(), 3);
    std::vector<std::pair<int, int>> places;
    for (const GalaxyPoint place : search.MatchPlaces())
        places.emplace_back(place.x, place.y);
    // Sorted because the test asks which places are given, not in what order.
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{-10, 10}, {10, 10}}));
    // An empty text must also drop the places of the search before it.
    search.Find("");
    EXPECT_TRUE(search.MatchPlaces().empty());
}

// Texts that run from the end of a system's name into its planets' own
// bytes, split after more than one length: names ending in the text's
// first bytes, of up to eight bytes and past them, beside names that end
// the same way but too soon.
TEST(SystemSearch, findsTextsRunningFromAnyEndOfTheNameIntoThePlanets)
{
    CSystem_List systems;
    CPlanet_List planets;
    // Each planet's name starts with its system's name. For "abcdefg", Qa supplies "a" and its
    // planet the rest, Qab supplies "ab", and so on up to Qabcde. Vcde ends in "cde" as Qabcde
    // does, but lacks the "ab" in front, so it must not be found. Andromed likewise lacks the last
    // a that "andromeda gat" needs.
    const char* const names[] = {"Qa", "Qab", "Qabc", "Qabcd", "Qabcde", "Vcde", "Far Andromeda", "Andromed"};
    const char* const planetNames[] = {"Qabcdefg", "Qabcdefg", "Qabcdefg",           "Qabcdefg",
                                       "Qabcdefg", "Vcdefg",   "Far Andromeda Gate", "Andromed Gate"};
    for (int32_t k = 0; k < 8; ++k) {
        // Identifier k + 1 pairs each system with the planet at the same place in the other array,
        // and the pairing survives the sort below.
        systems.Add(k + 1, names[k], "", static_cast<int16_t>(k), 0);
        planets.Add(k + 1, planetNames[k], "", 0, 0, k + 1, 0);
    }
    systems.SortByName();
    SystemSearch search;
    search.Build(systems, planets);
    const std::vector<Case> cases{
        {"five lengths, five last bytes",
         "abcdefg",
         {"Qa planet Qabcdefg", "Qab planet Qabcdefg", "Qabc planet Qabcdefg", "Qabcd planet Qabcdefg",
          "Qabcde planet Qabcdefg"}},
        {"four lengths, and a planet's own bytes",
         "bcdefg",
         {"Qa planet Qabcdefg", "Qab planet Qabcdefg", "Qabc planet Qabcdefg", "Qabcd planet Qabcdefg",
          "Qabcde planet Qabcdefg"}},
        {"a name's end longer than a word", "ar andromeda g", {"Far Andromeda planet Far Andromeda Gate"}},
        {"a name that ends too soon", "andromeda gat", {"Far Andromeda planet Far Andromeda Gate"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultsOf(search, systems, c.text), c.expected) << c.what;
}

// One-letter texts on a galaxy large enough for many of them to find most
// systems, against a plain scan of the names.
TEST(SystemSearch, findsEveryOneLetterTextAsAPlainScanDoes)
{
    constexpr int32_t kCount = 50000;
    // Each vowel stands twice, so vowels turn up in more names than consonants do. The letters q
    // and x are missing, so those two texts must find nothing.
    const std::string letters = "aaeeiioouubcdklmnrstvz";
    // A fixed seed, so that a failure can be repeated.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods. The result runs from 0 to below - 1.
        return (seed >> 16) % below;
    };
    CSystem_List systems;
    CPlanet_List planets;
    std::vector<std::string> planetNames(kCount + 1);
    for (int32_t id = 1; id <= kCount; ++id) {
        std::string name;
        for (uint32_t words = 1 + next(3); words > 0; --words) {
            if (!name.empty())
                name += next(4) == 0 ? "-" : " ";
            for (uint32_t length = 1 + next(6); length > 0; --length)
                name += letters[next(static_cast<uint32_t>(letters.size()))];
        }
        // Coordinates run from -100 to 99, which makes 40000 places for 50000 systems, so some
        // systems must share one.
        systems.Add(id, name.c_str(), "", static_cast<int16_t>(next(200)) - 100,
                    static_cast<int16_t>(next(200)) - 100);
        // Planets named after their system, and now and then one of its own.
        planetNames[static_cast<std::size_t>(id)] = next(7) == 0 ? "moon" : name + " i";
        planets.Add(id, planetNames[static_cast<std::size_t>(id)].c_str(), "", 0, 0, id, 0);
    }
    systems.SortByName();
    SystemSearch search;
    search.Build(systems, planets);

    for (const char letter : std::string("aeioubkzqx")) {
        std::vector<std::pair<int, int32_t>> expected;
        std::set<std::pair<int, int>> expectedPlaces;
        for (int32_t i = 0; i < systems.GetCount(); ++i) {
            const std::string name = systems.GetName(i);
            // The ranks are the numbers that MatchRank casts to further down, lower being better;
            // -1 means no match yet.
            int rank = -1;
            for (std::size_t at = name.find(letter); at != std::string::npos && rank != 0;
                 at = name.find(letter, at + 1)) {
                // For "a" in "ba-a", the first hit follows a letter and gives 3, the second
                // follows the hyphen and gives 2, and the smaller is kept. Rank 0 needs a name of
                // just that letter, and nothing can better it, so the loop stops there.
                const int here = name.size() == 1 ? 0 : at == 0 ? 1 : std::isalpha(name[at - 1]) ? 3 : 2;
                rank = rank == -1 ? here : std::min(rank, here);
            }
            // The planet counts only when the system's own name has no hit. It is looked up by
            // identifier because the sort has moved the positions.
            if (rank == -1 &&
                planetNames[static_cast<std::size_t>(systems.GetId(i))].find(letter) != std::string::npos)
                rank = 4;
            if (rank == -1)
                continue;
            expected.emplace_back(rank, i);
            expectedPlaces.emplace(systems.GetX(i), systems.GetY(i));
        }
        // Stable, so that systems of equal rank stay in list order, as the search must give them.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });

        search.Find(std::string(1, letter));
        std::vector<std::pair<int, int32_t>> found;
        for (int32_t k = 0; k < search.MatchCount(); ++k)
            found.emplace_back(static_cast<int>(search.RankAt(k)), search.MatchAt(k));
        EXPECT_EQ(found, expected) << letter;
        std::set<std::pair<int, int>> places;
        for (const GalaxyPoint place : search.MatchPlaces())
            places.emplace(place.x, place.y);
        EXPECT_EQ(places, expectedPlaces) << letter;
        // The set above swallows repeats, so only the sizes can show a place given twice.
        EXPECT_EQ(places.size(), search.MatchPlaces().size()) << letter;
    }
}

} // namespace
