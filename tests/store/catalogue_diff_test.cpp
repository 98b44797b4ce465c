#include "store/CatalogueDiff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct System
{
    int32_t id;
    const char* name;
    int16_t x;
    int16_t y;
    const char* description = "";
};

struct Planet
{
    int32_t id;
    const char* name;
    int32_t systemId;
    int16_t type = 1;
};

// The catalogue a table row gives, as the lists hold it.
struct Catalogue
{
    Catalogue(const std::vector<System>& systemRecords, const std::vector<Planet>& planetRecords)
    {
        for (const System& s : systemRecords)
            systems.Add(s.id, s.name, s.description, s.x, s.y);
        for (const Planet& p : planetRecords)
            planets.Add(p.id, p.name, "", 0, 0, p.systemId, p.type);
    }
    CSystem_List systems;
    CPlanet_List planets;
};

std::vector<std::string> Names(const ChangeList& changes)
{
    std::vector<std::string> names;
    for (const ChangedRecord& record : changes.listed)
        names.push_back(record.name + std::string("#") + std::to_string(record.id));
    return names;
}

using Names_ = std::vector<std::string>;

} // namespace

TEST(CatalogueDiff, countsAndListsWhatChangedMatchingRecordsById)
{
    const struct
    {
        const char* what;
        std::vector<System> oldSystems;
        std::vector<System> newSystems;
        std::vector<Planet> oldPlanets;
        std::vector<Planet> newPlanets;
        Names_ added;
        Names_ removed;
        Names_ changed;
        Names_ planetsAdded;
        Names_ planetsRemoved;
        Names_ planetsChanged;
        const char* counts;
    } cases[] = {
        {"the same records in another order",
         {{2, "b", 1, 1}, {1, "a", 0, 0}},
         {{1, "a", 0, 0}, {2, "b", 1, 1}},
         {{7, "a I", 1}},
         {{7, "a I", 1}},
         {},
         {},
         {},
         {},
         {},
         {},
         "Nothing changed."},
        {"a downloaded backslash-n is the line break the file reads back",
         {{1, "a", 0, 0, "one\r\ntwo"}},
         {{1, "a", 0, 0, "one\\ntwo"}},
         {},
         {},
         {},
         {},
         {},
         {},
         {},
         {},
         "Nothing changed."},
        {"added and removed, in id order",
         {{5, "e", 0, 0}, {3, "c", 0, 0}},
         {{9, "i", 0, 0}, {3, "c", 0, 0}, {4, "d", 0, 0}},
         {},
         {},
         {"d#4", "i#9"},
         {"e#5"},
         {},
         {},
         {},
         {},
         "Systems: 2 added, 1 removed, 0 changed. Planets: 0 added, 0 removed, 0 changed."},
        {"renamed, moved and described anew",
         {{1, "a", 0, 0}, {2, "b", 0, 0}, {3, "c", 0, 0, "old"}, {4, "d", 0, 0}},
         {{1, "z", 0, 0}, {2, "b", 0, 9}, {3, "c", 0, 0, "new"}, {4, "d", 0, 0}},
         {{1, "p", 1}, {2, "q", 1, 1}, {3, "r", 1}},
         {{1, "p", 2}, {2, "q", 1, 4}, {3, "s", 1}},
         {},
         {},
         {"z#1", "b#2", "c#3"},
         {},
         {},
         {"p#1", "q#2", "s#3"},
         "Systems: 0 added, 0 removed, 3 changed. Planets: 0 added, 0 removed, 3 changed."},
        {"duplicate ids matched first with first",
         {{7, "one", 0, 0}, {7, "two", 0, 0}},
         {{7, "one", 0, 0}, {7, "two", 0, 0}, {7, "three", 0, 0}},
         {{1, "p", 7}, {1, "p", 7}},
         {{1, "p", 7}},
         {"three#7"},
         {},
         {},
         {},
         {"p#1"},
         {},
         "Systems: 1 added, 0 removed, 0 changed. Planets: 0 added, 1 removed, 0 changed."},
        {"empty to full",
         {},
         {{1, "a", 0, 0}, {2, "b", 0, 0}},
         {},
         {{3, "a I", 1}},
         {"a#1", "b#2"},
         {},
         {},
         {"a I#3"},
         {},
         {},
         "Systems: 2 added, 0 removed, 0 changed. Planets: 1 added, 0 removed, 0 changed."},
        {"full to empty",
         {{1, "a", 0, 0}, {2, "b", 0, 0}},
         {},
         {{3, "a I", 1}},
         {},
         {},
         {"a#1", "b#2"},
         {},
         {},
         {"a I#3"},
         {},
         "Systems: 0 added, 2 removed, 0 changed. Planets: 0 added, 1 removed, 0 changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Catalogue before(c.oldSystems, c.oldPlanets);
        const Catalogue after(c.newSystems, c.newPlanets);
        const UpdateSummary summary =
            CompareCatalogues(before.systems, after.systems, before.planets, after.planets);
        EXPECT_EQ(Names(summary.systemsAdded), c.added);
        EXPECT_EQ(Names(summary.systemsRemoved), c.removed);
        EXPECT_EQ(Names(summary.systemsChanged), c.changed);
        EXPECT_EQ(Names(summary.planetsAdded), c.planetsAdded);
        EXPECT_EQ(Names(summary.planetsRemoved), c.planetsRemoved);
        EXPECT_EQ(Names(summary.planetsChanged), c.planetsChanged);
        EXPECT_EQ(summary.CountsText(), c.counts);
        EXPECT_EQ(summary.addedPlaces.size(), c.added.size());
    }
}

TEST(CatalogueDiff, longListsStopAtTenThousandLinesAndSayHowManyMore)
{
    std::vector<System> many;
    for (int32_t id = 1; id <= 12345; ++id)
        many.push_back({12346 - id, "s", static_cast<int16_t>(id % 400), 0});
    const Catalogue before({}, {});
    const Catalogue after(many, {});
    const UpdateSummary summary =
        CompareCatalogues(before.systems, after.systems, before.planets, after.planets);

    EXPECT_EQ(summary.systemsAdded.count, 12345);
    EXPECT_EQ(summary.addedPlaces.size(), 12345u);
    const std::vector<std::string> lines = ChangeLines(summary.systemsAdded, true);
    ASSERT_EQ(lines.size(), 10001u);
    EXPECT_EQ(lines.front(), "s (id 1, at 345, 0)");
    EXPECT_EQ(lines.back(), "... and 2,345 more");
    EXPECT_EQ(summary.CountsText(),
              "Systems: 12,345 added, 0 removed, 0 changed. Planets: 0 added, 0 removed, 0 changed.");
}
