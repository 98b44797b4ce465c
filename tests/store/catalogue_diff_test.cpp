#include "store/CatalogueDiff.h"

#include "common/UnescapeNewlines.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        {"ids far apart, out of order and repeated",
         {{2000000000, "far", 0, 0},
          {4194304, "mid", 0, 0},
          {3, "near", 0, 0},
          {2000000000, "far too", 0, 0}},
         {{3, "near", 0, 0},
          {2000000000, "far", 0, 0},
          {70000, "new", 0, 0},
          {2000000000, "far again", 0, 0}},
         {{5000000, "p", 1}, {2, "q", 1}},
         {{2, "q", 1}, {5000000, "p", 2}},
         {"new#70000"},
         {"mid#4194304"},
         {"far again#2000000000"},
         {},
         {},
         {"p#5000000"},
         "Systems: 1 added, 1 removed, 1 changed. Planets: 0 added, 0 removed, 1 changed."},
        {"out of id order only after changes",
         {{1, "a", 0, 0}, {2, "b", 0, 0}, {5, "e", 0, 0}, {3, "c", 0, 0}},
         {{1, "z", 0, 0}, {2, "b", 0, 0}, {3, "c", 0, 0}, {4, "d", 0, 0}},
         {{1, "p", 1}, {2, "q", 1}, {4, "s", 1}, {3, "r", 1}},
         {{1, "p", 1}, {2, "q", 2}, {3, "r", 1}},
         {"d#4"},
         {"e#5"},
         {"z#1"},
         {},
         {"s#4"},
         {"q#2"},
         "Systems: 1 added, 1 removed, 1 changed. Planets: 0 added, 1 removed, 1 changed."},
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

TEST(CatalogueDiff, descriptionsDifferExactlyWhenTheyReadBackDifferently)
{
    // Every pair of descriptions of up to three bytes that matter to the
    // reading back; a record's new description is changed exactly when the
    // file would read the two back differently.
    const std::string bytes = "\\n\r\nx";
    std::vector<std::string> texts = {""};
    for (std::size_t at = 0; at < texts.size() && texts[at].size() < 3; ++at)
        for (const char byte : bytes)
            texts.push_back(texts[at] + byte);
    const auto readBack = [](std::string text) {
        UnescapeNewlines(text.data(), static_cast<int32_t>(text.size()));
        return text;
    };
    CSystem_List before;
    CSystem_List after;
    std::vector<std::string> changed;
    int32_t id = 0;
    for (const std::string& first : texts) {
        for (const std::string& second : texts) {
            ++id;
            before.Add(id, "s", first.c_str(), 0, 0);
            after.Add(id, "s", second.c_str(), 0, 0);
            if (readBack(first) != readBack(second))
                changed.push_back("s#" + std::to_string(id));
        }
    }
    const CPlanet_List noPlanets;
    const UpdateSummary summary = CompareCatalogues(before, after, noPlanets, noPlanets);

    EXPECT_EQ(summary.systemsChanged.count, static_cast<int64_t>(changed.size()));
    changed.resize(std::min(changed.size(), UpdateSummary::kListedRecords));
    EXPECT_EQ(Names(summary.systemsChanged), changed);
}
