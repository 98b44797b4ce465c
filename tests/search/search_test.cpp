// The search behind the Find window on a small catalogue: one table of typed
// texts and the ranked results they give.
#include "search/SystemSearch.h"

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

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
        systems.SortByName();
        planets.Add(1, "Zeta Ring", "", 0, 0, 7, 0);
        planets.Add(2, "Nowhere Alpha", "", 0, 0, 7, 0);
        planets.Add(3, "Korvan", "", 0, 0, 8, 0);
        planets.Add(4, "Kor", "", 0, 0, 8, 0);
        planets.Add(5, "Moonbase", "", 0, 0, 10, 0);
        planets.Add(6, "Lost", "", 0, 0, 99, 0);
        search.Build(systems, planets);
    }

    // Each result as its system's name, and " planet " with the planet's for
    // a planet match.
    std::vector<std::string> Results(const std::string& text)
    {
        search.Find(text);
        std::vector<std::string> lines;
        for (int32_t k = 0; k < search.MatchCount(); ++k) {
            std::string line = systems.GetName(search.MatchAt(k));
            if (search.RankAt(k) == MatchRank::PlanetName)
                line += " planet " + search.PlanetNameAt(k);
            lines.push_back(line);
        }
        return lines;
    }

    CSystem_List systems;
    CPlanet_List planets;
    SystemSearch search;
};

struct Case
{
    const char* what;
    std::string text;
    std::vector<std::string> expected;
};

using Lines = std::vector<std::string>;

TEST(SystemSearch, findsRankedResultsForEachKindOfText)
{
    SmallGalaxy galaxy;
    const Lines alpha{"Alpha",       "alphard", "Beta Alpha",
                      "Gamma-alpha", "Malphas", "Zeta planet Nowhere Alpha"};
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
          "Zeta", "Twain planet Moonbase", "Twin planet Moonbase"}},
        {"accent typed",
         "\xE9"
         "CLAIR",
         {"\xC9"
          "clair"}},
        {"word start after a hyphen", "alpha a", {}},
        {"planet named after its system", "ring", {"Zeta planet Zeta Ring"}},
        {"text running from the system's name into the planet's", "orva", {"Kor planet Korvan"}},
        {"planet's own bytes", "van", {"Kor planet Korvan"}},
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
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{-10, 10}, {10, 10}}));
    search.Find("");
    EXPECT_TRUE(search.MatchPlaces().empty());
}

} // namespace
