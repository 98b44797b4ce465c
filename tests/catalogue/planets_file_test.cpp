/*
 * Checks the planet file in both directions: lists are saved and compared with exact bytes, and
 * written or fixture bytes are loaded and compared as records. Records turns a CPlanet_List into
 * PlanetRecord values, so one comparison covers the fields and the order of the planets. Files
 * made by the tests go into a TempFolder, and loading the same file twice shows that Load appends.
 */
#include "catalogue/CPlanet.h"
#include "tests/catalogue/CatalogueTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PlanetRecord
{
    // The fields stand in the order of the file, with the texts last. Add takes the texts straight
    // after the identifier, so values cannot be copied from one to the other without reordering.
    int32_t id;
    int16_t x;
    int16_t y;
    int32_t systemId;
    int16_t type;
    std::string name;
    std::string description;
    bool operator==(const PlanetRecord&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PlanetRecord. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const PlanetRecord& r, std::ostream* os)
{
    *os << "{" << r.id << ", " << r.x << ", " << r.y << ", " << r.systemId << ", " << r.type << ", \""
        << r.name << "\", \"" << r.description << "\"}";
}

std::vector<PlanetRecord> Records(const CPlanet_List& list)
{
    std::vector<PlanetRecord> records;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        records.push_back({list.GetId(i), list.GetX(i), list.GetY(i), list.GetSystemId(i), list.GetType(i),
                           Shown(list.GetName(i)), Shown(list.GetDescription(i))});
    return records;
}

// The doubled backslash puts a backslash and an n into the file, two characters, which Load turns
// into CR LF. That is why the records below hold a real line end.
const std::string kExample = "|31|-4|7|7|2|Alpha Prime|Rocky\\nDry|32|0|0|12|5|Beta Minor|Calm|";
const std::vector<PlanetRecord> kExampleRecords = {{31, -4, 7, 7, 2, "Alpha Prime", "Rocky\r\nDry"},
                                                   {32, 0, 0, 12, 5, "Beta Minor", "Calm"}};

} // namespace

TEST(PlanetsFile, ExampleRoundTripsByteForByte)
{
    TempFolder folder;
    CPlanet_List added;
    // Save leaves a backslash followed by n as it stands, so a text added in escaped form gives
    // the very bytes of the fixture.
    added.Add(31, "Alpha Prime", "Rocky\\nDry", -4, 7, 7, 2);
    added.Add(32, "Beta Minor", "Calm", 0, 0, 12, 5);
    ASSERT_TRUE(added.Save(folder.File("planets.dat").c_str()));
    EXPECT_EQ(ReadBytes(folder.File("planets.dat")), kExample);
    EXPECT_EQ(ReadBytes(FixturePath("planets_example.dat")), kExample);

    CPlanet_List loaded;
    loaded.Load(FixturePath("planets_example.dat").c_str());
    EXPECT_EQ(Records(loaded), kExampleRecords);

    // The loaded CR LF is written as CR CR LF and reads back unchanged.
    ASSERT_TRUE(loaded.Save(folder.File("again.dat").c_str()));
    const std::string saved = ReadBytes(folder.File("again.dat"));
    EXPECT_EQ(saved, "|31|-4|7|7|2|Alpha Prime|Rocky\r\r\nDry|32|0|0|12|5|Beta Minor|Calm|");
    CPlanet_List reloaded;
    reloaded.Load(folder.File("again.dat").c_str());
    EXPECT_EQ(Records(reloaded), kExampleRecords);
    ASSERT_TRUE(reloaded.Save(folder.File("third.dat").c_str()));
    EXPECT_EQ(ReadBytes(folder.File("third.dat")), saved);
}

TEST(PlanetsFile, LoadReadsEdgeCasesAsTheSyntaxSays)
{
    // A description may end at the end of the file, but a record cut off in an earlier field is
    // dropped. Numbers differ by field: a coordinate of 11 or a system identifier of -5 becomes 0
    // and the record stays, while type 65536 or system identifier 4294967297 loses the record.
    // Type 65535 still fits 16 bits and reads as -1. Of two backslashes before an n, the first
    // stays and the second forms the line end.
    const struct
    {
        const char* what;
        std::string bytes;
        std::vector<PlanetRecord> records;
    } cases[] = {
        {"empty file", "", {}},
        {"only a bar", "|", {}},
        {"example, the last record included", kExample, kExampleRecords},
        {"no final bar",
         "|1|0|0|1|0|A|a|2|0|0|1|0|B|to the end",
         {{1, 0, 0, 1, 0, "A", "a"}, {2, 0, 0, 1, 0, "B", "to the end"}}},
        {"ends inside the system identifier", "|1|0|0|1|0|A|a|2|0|0|1", {{1, 0, 0, 1, 0, "A", "a"}}},
        {"ends inside the type", "|1|0|0|1|0|A|a|2|0|0|1|7", {{1, 0, 0, 1, 0, "A", "a"}}},
        {"ends inside a name", "|1|0|0|1|0|A|a|2|0|0|1|7|Bet", {{1, 0, 0, 1, 0, "A", "a"}}},
        {"rejected values become 0, types kept",
         "|1|11|-11|0|9|A|a|2|10|-10|-5|-1|B|b|3|0|0|4|65535|C|c|",
         {{1, 0, 0, 0, 9, "A", "a"}, {2, 10, -10, 0, -1, "B", "b"}, {3, 0, 0, 4, -1, "C", "c"}}},
        {"type outside 16 bits", "|1|0|0|1|0|A|a|2|0|0|1|65536|B|b|", {{1, 0, 0, 1, 0, "A", "a"}}},
        {"system identifier above 32 bits",
         "|1|0|0|1|0|A|a|2|0|0|4294967297|0|B|b|",
         {{1, 0, 0, 1, 0, "A", "a"}}},
        {"two backslashes then n", "|1|0|0|1|0|A|x\\\\ny|", {{1, 0, 0, 1, 0, "A", "x\\\r\ny"}}},
        {"same identifier, unknown system",
         "|8|0|0|999|3|A|a|8|0|0|999|3|A|a|",
         {{8, 0, 0, 999, 3, "A", "a"}, {8, 0, 0, 999, 3, "A", "a"}}},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        const std::string file = folder.Write("planets.dat", c.bytes);
        // Load appends, so each case needs a list of its own.
        CPlanet_List list;
        list.Load(file.c_str());
        EXPECT_EQ(Records(list), c.records) << c.what;
    }
}

TEST(PlanetsFile, LoadAppendsAndSaveThenLoadGivesBackTheRecords)
{
    TempFolder folder;
    CPlanet_List list;
    list.Load(folder.File("missing.dat").c_str());
    EXPECT_EQ(list.GetCount(), 0);
    // This text holds both kinds of line end. The escaped one comes back as CR LF; the bare LF is
    // written as CR LF and comes back as LF, hence the changed description expected below.
    list.Add(1, "One", "A\\nB\nC", -10, 10, 3, 7);
    list.Add(2, "", "", 0, 0, 2147483647, -32768);
    ASSERT_TRUE(list.Save(folder.File("planets.dat").c_str()));

    CPlanet_List loaded;
    loaded.Load(folder.File("planets.dat").c_str());
    loaded.Load(folder.File("planets.dat").c_str());
    std::vector<PlanetRecord> expected = Records(list);
    expected[0].description = "A\r\nB\nC";
    // The copy is needed because a vector must not be given a range of its own elements to insert.
    const std::vector<PlanetRecord> once = expected;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(Records(loaded), expected);

    CPlanet_List empty;
    // An empty list gives a file of no bytes, without even the closing bar.
    ASSERT_TRUE(empty.Save(folder.File("planets.dat").c_str()));
    EXPECT_EQ(ReadBytes(folder.File("planets.dat")), "");
}

TEST(PlanetsFile, SaveWritesEveryNumberInPlainDecimal)
{
    // Mostly the values on both sides of a change in the number of digits, such as 99 and 100, up
    // to the largest 32-bit value.
    const int32_t ids[] = {1,        9,         10,        99,         100,       1023,    1024,
                           65535,    99999,     100000,    999999,     1000000,   9999999, 10000000,
                           99999999, 100000000, 999999999, 1000000000, 2147483647};
    const int16_t types[] = {0, -1, 7, -1024, 1023, 1024, -1025, 32767, -32768, 100, -99};
    TempFolder folder;
    CPlanet_List list;
    std::string expected;
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        // The 19 identifiers run past the 11 types, so the types start over: record 11 takes type
        // 0 again. The system identifiers are the same table read backwards, so record 0 pairs
        // identifier 1 with system 2147483647.
        const int16_t type = types[i % std::size(types)];
        const auto x = static_cast<int16_t>(static_cast<int>(i % 21) - 10);
        list.Add(ids[i], "n", "d", x, 0, ids[std::size(ids) - 1 - i], type);
        expected += "|" + std::to_string(ids[i]) + "|" + std::to_string(x) + "|0|" +
                    std::to_string(ids[std::size(ids) - 1 - i]) + "|" + std::to_string(type) + "|n|d";
    }
    // A bar precedes every field, so only the one that ends the file is left to add.
    expected += "|";
    ASSERT_TRUE(list.Save(folder.File("planets.dat").c_str()));
    EXPECT_EQ(ReadBytes(folder.File("planets.dat")), expected);
}
