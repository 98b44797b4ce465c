/*
 * Covers the records and lists in memory, with a file used only in the last test. The record tests
 * fix which values the setters accept and what the constructors do with the others; the list tests
 * show Add following the same rules. The remaining tests concern storage: growth by blocks, Swap,
 * texts that keep their address, and comparison of texts between lists. Setters return 0 for a
 * stored value and 1 for a rejected one.
 */
#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "tests/catalogue/CatalogueTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

TEST(CSystem, SettersStoreAcceptedValuesAndRejectOthers)
{
    // Identifiers must be at least 1 and coordinates lie from -500 to 500, so the rows take the
    // limits and the values just past them. The smallest 32-bit value is written as a subtraction
    // because 2147483648 does not fit an int.
    const struct
    {
        int32_t id;
        int16_t coordinate;
        int32_t idResult;
        int32_t coordinateResult;
    } cases[] = {
        {1, -500, 0, 0},  {2147483647, 500, 0, 0},         {0, 501, 1, 1},
        {-3, -501, 1, 1}, {-2147483647 - 1, -32768, 1, 1}, {42, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The starting value 9 is valid for every field and appears in no row, so a field left
        // alone can be told from one that was set or cleared.
        CSystem system(9, "n", "d", 9, 9);
        EXPECT_EQ(system.SetId(c.id), c.idResult) << c.id;
        EXPECT_EQ(system.SetX(c.coordinate), c.coordinateResult) << c.coordinate;
        EXPECT_EQ(system.SetY(c.coordinate), c.coordinateResult) << c.coordinate;
        // A rejected value leaves the field as it was.
        EXPECT_EQ(system.GetId(), c.idResult == 0 ? c.id : 9);
        EXPECT_EQ(system.GetX(), c.coordinateResult == 0 ? c.coordinate : 9);
        EXPECT_EQ(system.GetY(), c.coordinateResult == 0 ? c.coordinate : 9);
    }
}

TEST(CSystem, ConstructorLeavesRejectedFieldsAtZeroAndKeepsAbsentTextsAbsent)
{
    // Both coordinates are one past the limit. The constructor reports nothing, so a field reading
    // 0 is the only sign of a rejected value. A null text stays null while an empty one stays an
    // empty string.
    const CSystem rejected(0, nullptr, "", 501, -501);
    EXPECT_EQ(rejected.GetId(), 0);
    EXPECT_EQ(rejected.GetX(), 0);
    EXPECT_EQ(rejected.GetY(), 0);
    EXPECT_EQ(rejected.GetName(), nullptr);
    ASSERT_NE(rejected.GetDescription(), nullptr);
    EXPECT_STREQ(rejected.GetDescription(), "");

    std::string name = "Alpha";
    CSystem system(7, name.c_str(), "Quiet", -120, 45);
    name[0] = 'X'; // the record holds its own copy
    EXPECT_STREQ(system.GetName(), "Alpha");
    // Null is an accepted value for a text: it removes the name and still returns 0.
    EXPECT_EQ(system.SetName(nullptr), 0);
    EXPECT_EQ(system.GetName(), nullptr);
    EXPECT_EQ(system.SetDescription("Loud"), 0);
    EXPECT_STREQ(system.GetDescription(), "Loud");
}

TEST(CPlanet, SettersStoreAcceptedValuesAndRejectOthers)
{
    // The planet's own identifier and its system identifier share one rule, so one column serves
    // both. Positions run from -10 to 10, far narrower than a system's coordinates.
    const struct
    {
        int32_t id;
        int16_t position;
        int32_t idResult;
        int32_t positionResult;
    } cases[] = {{1, -10, 0, 0}, {500, 10, 0, 0}, {0, 11, 1, 1}, {-1, -11, 1, 1}, {7, 0, 0, 0}};
    for (const auto& c : cases) {
        CPlanet planet(9, "n", "d", 9, 9, 9, 9);
        EXPECT_EQ(planet.SetId(c.id), c.idResult);
        EXPECT_EQ(planet.SetSystemId(c.id), c.idResult);
        EXPECT_EQ(planet.SetX(c.position), c.positionResult);
        EXPECT_EQ(planet.SetY(c.position), c.positionResult);
        EXPECT_EQ(planet.GetId(), c.idResult == 0 ? c.id : 9);
        EXPECT_EQ(planet.GetSystemId(), c.idResult == 0 ? c.id : 9);
        EXPECT_EQ(planet.GetX(), c.positionResult == 0 ? c.position : 9);
        EXPECT_EQ(planet.GetY(), c.positionResult == 0 ? c.position : 9);
    }
    // Any type is stored.
    CPlanet planet(1, "n", "d", 0, 0, 1, 0);
    for (const int16_t type : {int16_t{9}, int16_t{-1}, int16_t{32767}, int16_t{-32768}}) {
        EXPECT_EQ(planet.SetType(type), 0);
        EXPECT_EQ(planet.GetType(), type);
    }
}

TEST(CPlanet, ConstructorAppliesEverySetter)
{
    // Valid and invalid values are mixed to show that one rejection does not stop the rest: x is
    // 11 and becomes 0, while y keeps -4 and the type keeps 12.
    const CPlanet planet(0, "Prime", nullptr, 11, -4, 0, 12);
    EXPECT_EQ(planet.GetId(), 0);
    EXPECT_EQ(planet.GetX(), 0);
    EXPECT_EQ(planet.GetY(), -4);
    EXPECT_EQ(planet.GetSystemId(), 0);
    EXPECT_EQ(planet.GetType(), 12);
    EXPECT_STREQ(planet.GetName(), "Prime");
    EXPECT_EQ(planet.GetDescription(), nullptr);
}

TEST(CSystem_List, AddAppliesTheRecordRulesAndCopiesTexts)
{
    CSystem_List list;
    std::string description = "Quiet";
    // Add returns 0 although the identifier 0 and x of 501 are both rejected. The record is
    // appended all the same with zeros in those fields, so the result does not tell whether the
    // values were valid.
    EXPECT_EQ(list.Add(0, "A", description.c_str(), 501, -1), 0);
    EXPECT_EQ(list.Add(12, "", "", -500, 500), 0);
    EXPECT_EQ(list.Add(3, nullptr, nullptr, 0, 0), 0);
    // Changing the caller's string after Add must not reach the list, which has its own copy.
    description = "Changed";
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetId(0), 0);
    EXPECT_EQ(list.GetX(0), 0);
    EXPECT_EQ(list.GetY(0), -1);
    EXPECT_STREQ(list.GetDescription(0), "Quiet");
    EXPECT_EQ(list.GetId(1), 12);
    EXPECT_EQ(list.GetX(1), -500);
    EXPECT_EQ(list.GetY(1), 500);
    EXPECT_EQ(Shown(list.GetName(1)), "");
    EXPECT_EQ(list.GetName(2), nullptr);
    EXPECT_EQ(list.GetDescription(2), nullptr);
}

TEST(CPlanet_List, AddAppliesTheRecordRules)
{
    CPlanet_List list;
    EXPECT_EQ(list.Add(31, "Alpha Prime", "Rocky", -4, 7, 7, 2), 0);
    // Everything but the type is out of range here, so the four numbers become 0 and only the -1
    // of the type survives.
    EXPECT_EQ(list.Add(-1, "B", "", 11, -11, 0, -1), 0);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetId(0), 31);
    EXPECT_EQ(list.GetX(0), -4);
    EXPECT_EQ(list.GetY(0), 7);
    EXPECT_EQ(list.GetSystemId(0), 7);
    EXPECT_EQ(list.GetType(0), 2);
    EXPECT_STREQ(list.GetName(0), "Alpha Prime");
    EXPECT_STREQ(list.GetDescription(0), "Rocky");
    EXPECT_EQ(list.GetId(1), 0);
    EXPECT_EQ(list.GetX(1), 0);
    EXPECT_EQ(list.GetY(1), 0);
    EXPECT_EQ(list.GetSystemId(1), 0);
    EXPECT_EQ(list.GetType(1), -1);
}

// Swapping hands whole lists over, texts included: a text read before the
// swap is the other list's afterwards, and adding to either list goes on
// where that list's records left off.
TEST(CPlanet_List, SwapExchangesRecordsTextsAndRoom)
{
    // 300 records need three blocks of 128, against one block for the other list, so the block
    // counts show whether the room moved along with the records.
    CPlanet_List many;
    for (int32_t i = 1; i <= 300; ++i)
        many.Add(i, ("Planet " + std::to_string(i)).c_str(), "far", 1, 1, i, 1);
    CPlanet_List one;
    one.Add(7, "Solo", "near", 0, 0, 3, 2);
    const char* const soloName = one.GetName(0);

    many.Swap(one);
    ASSERT_EQ(many.GetCount(), 1);
    EXPECT_EQ(many.GetBlockCount(), 1);
    // This compares addresses, not characters: the text itself must change hands without being
    // copied.
    EXPECT_EQ(many.GetName(0), soloName);
    ASSERT_EQ(one.GetCount(), 300);
    EXPECT_EQ(one.GetBlockCount(), 3);
    EXPECT_STREQ(one.GetName(299), "Planet 300");

    one.Add(301, "Late", "", 0, 0, 1, 1);
    many.Add(8, "Duo", "", 0, 0, 3, 2);
    EXPECT_STREQ(one.GetName(300), "Late");
    EXPECT_STREQ(one.GetName(0), "Planet 1");
    EXPECT_STREQ(many.GetName(0), "Solo");
    EXPECT_STREQ(many.GetName(1), "Duo");
    EXPECT_STREQ(many.GetDescription(0), "near");
}

// For one record or more the expected count is records / 128 + 1: 127 gives 1, 128 gives 2 and
// 1000 gives 8. A new block thus comes with the 128th record, before the first block is
// overfilled. An empty list has no block.
TEST(CSystem_List, GrowsByOneBlockWhenTheCountReachesTheBlocksRoomLessOne)
{
    // After n records the list has room for blockCount blocks of 128.
    const struct
    {
        int32_t records;
        int32_t blocks;
    } steps[] = {{0, 0}, {1, 1}, {127, 1}, {128, 2}, {255, 2}, {256, 3}, {383, 3}, {384, 4}, {1000, 8}};
    CSystem_List systems;
    CPlanet_List planets;
    // Carried from step to step, so the same two lists grow throughout and each row adds only the
    // missing records.
    int32_t added = 0;
    for (const auto& step : steps) {
        for (; added < step.records; ++added) {
            systems.Add(added + 1, "s", "", 0, 0);
            planets.Add(added + 1, "p", "", 0, 0, 1, 0);
        }
        EXPECT_EQ(systems.GetCount(), step.records);
        EXPECT_EQ(systems.GetBlockCount(), step.blocks) << step.records;
        EXPECT_EQ(planets.GetBlockCount(), step.blocks) << step.records;
        if (step.records > 0) {
            EXPECT_LE(systems.GetCount(), systems.GetBlockCount() * 128 - 1);
        }
    }
    EXPECT_EQ(systems.GetId(999), 1000);
    // Clear gives up the blocks as well as the records, and the list can be filled again from its
    // first block.
    systems.Clear();
    planets.Clear();
    EXPECT_EQ(systems.GetCount(), 0);
    EXPECT_EQ(systems.GetBlockCount(), 0);
    EXPECT_EQ(planets.GetCount(), 0);
    EXPECT_EQ(planets.GetBlockCount(), 0);
    systems.Add(5, "again", "", 1, 1);
    EXPECT_EQ(systems.GetBlockCount(), 1);
    EXPECT_EQ(systems.GetId(0), 5);
}

TEST(CSystem_List, TextsStayValidWhileTheListGrows)
{
    CSystem_List list;
    list.Add(1, "First", std::string(3000, 'd').c_str(), 0, 0);
    // Held across 5000 further additions. Callers may keep such a pointer while the list grows, so
    // growth must not move texts already stored.
    const char* name = list.GetName(0);
    for (int32_t i = 0; i < 5000; ++i)
        list.Add(i + 2, std::string(40, 'n').c_str(), std::string(100, 'x').c_str(), 0, 0);
    EXPECT_EQ(list.GetName(0), name);
    EXPECT_STREQ(name, "First");
    EXPECT_EQ(std::string(list.GetDescription(0)), std::string(3000, 'd'));
}

TEST(CPlanet_List, RepeatedDescriptionsReadBackWholeAndCompareByTheirTexts)
{
    // Repeats near and far, after names short and long (past the length a
    // record holds), beside absent, empty and short descriptions.
    const std::string longName(300, 'n');
    const std::string far(2000, 'f');
    const char* const ocean = "Ocean world.\r\nFloating towns.";
    const struct
    {
        const char* name;
        const char* description;
    } records[] = {
        {"A", ocean},
        {"B", far.c_str()},
        {"C", ocean},
        {longName.c_str(), ocean},
        {nullptr, far.c_str()},
        {"E", nullptr},
        {"F", ""},
        {"G", "abc"},
        {"H", "abc"},
        {"A", "Ocean world.\r\nFloating towns!"},
        {"J", far.c_str()},
        {"A", ocean},
    };
    CPlanet_List forward;
    // Filled in reverse, so the two lists meet the repeated texts in opposite orders. Record j of
    // the table is at count - 1 - j here: with 12 records, record 9 is at index 2.
    CPlanet_List backward;
    for (const auto& record : records)
        forward.Add(1, record.name, record.description, 0, 0, 1, 0);
    // The test comes before the decrement, so the unsigned k stops at 0 and does not wrap around.
    for (auto k = std::size(records); k-- > 0;)
        backward.Add(1, records[k].name, records[k].description, 0, 0, 1, 0);
    const auto count = static_cast<int32_t>(std::size(records));
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Shown(forward.GetName(i)), Shown(records[i].name));
        EXPECT_EQ(Shown(forward.GetDescription(i)), Shown(records[i].description));
        for (int32_t j = 0; j < count; ++j) {
            // The expected answer comes from the texts alone. Records 0 and 11 match; record 9 has
            // the same name, but its description ends in another character, so it matches neither.
            const bool same = Shown(records[i].name) == Shown(records[j].name) &&
                              Shown(records[i].description) == Shown(records[j].description);
            EXPECT_EQ(forward.SameTexts(i, backward, count - 1 - j), same) << "against " << j;
        }
    }

    // Read from a file, where line ends are escaped, and written back.
    TempFolder folder;
    const std::string bytes =
        "|1|0|0|1|0|A|Ocean world.\\nFloating towns.|2|0|0|1|0|C|Ocean world.\\nFloating "
        "towns.|3|0|0|1|0|G|abc|4|0|0|1|0|A|Ocean world.\\nFloating towns.|";
    const std::string file = folder.Write("planets.dat", bytes);
    CPlanet_List loaded;
    loaded.Load(file.c_str());
    ASSERT_EQ(loaded.GetCount(), 4);
    EXPECT_STREQ(loaded.GetDescription(1), ocean);
    EXPECT_STREQ(loaded.GetDescription(3), ocean);
    // The identifiers play no part: loaded record 1 has identifier 2 and forward record 2 has
    // identifier 1, yet they count as the same. Record 9 differs from loaded record 3 only in its
    // last character.
    EXPECT_TRUE(loaded.SameTexts(0, forward, 0));
    EXPECT_TRUE(loaded.SameTexts(1, forward, 2));
    EXPECT_TRUE(loaded.SameTexts(3, forward, 11));
    EXPECT_FALSE(loaded.SameTexts(3, forward, 9));
    EXPECT_TRUE(loaded.SameTexts(2, forward, 7));
    const std::string again = folder.File("again.dat");
    ASSERT_TRUE(loaded.Save(again.c_str()));
    // Each description written whole, its line end as the writer writes one.
    std::string expected = bytes;
    // The loaded CR LF gains another CR when its LF is written, so each two-character escape
    // becomes three bytes. The replacement holds no backslash, so searching again from the same
    // place moves on.
    for (std::size_t at = expected.find("\\n"); at != std::string::npos; at = expected.find("\\n", at))
        expected.replace(at, 2, "\r\r\n");
    EXPECT_EQ(ReadBytes(again), expected);
}
