/*
 * Round-trips system lists through files and checks both directions, the exact bytes Save writes
 * and the records Load builds from them. A test fills a list with Add or from a file, then copies
 * it with Records into plain SystemRecord values that compare and print as a whole. Most inputs
 * are written to a temporary folder, while the example also exists as a fixture that must match
 * kExample byte for byte. Load appends to what a list holds, so a test that expects just the
 * file's records starts with a new list.
 */
#include "catalogue/CSystem.h"
#include "tests/catalogue/CatalogueTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The members stand in the order of the fields in the file, and the braced lists below rely on it:
// {7, -120, 45, ...} is identifier, x, y. Add takes the two texts before the coordinates, so the
// two orders must not be mixed up.
struct SystemRecord
{
    int32_t id;
    int16_t x;
    int16_t y;
    std::string name;
    std::string description;
    bool operator==(const SystemRecord&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SystemRecord. Without it a failed comparison would show the raw bytes of the record.
void PrintTo(const SystemRecord& r, std::ostream* os)
{
    *os << "{" << r.id << ", " << r.x << ", " << r.y << ", \"" << r.name << "\", \"" << r.description
        << "\"}";
}

std::vector<SystemRecord> Records(const CSystem_List& list)
{
    std::vector<SystemRecord> records;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        records.push_back({list.GetId(i), list.GetX(i), list.GetY(i), Shown(list.GetName(i)),
                           Shown(list.GetDescription(i))});
    return records;
}

// On disk the line break in the description is the two characters backslash and n. Load turns them
// into CR LF, which is why the records below differ from the bytes here.
const std::string kExample = "|7|-120|45|Alpha Test|First line\\nSecond line|12|300|-410|Beta Test|Quiet|";
const std::vector<SystemRecord> kExampleRecords = {{7, -120, 45, "Alpha Test", "First line\r\nSecond line"},
                                                   {12, 300, -410, "Beta Test", "Quiet"}};

} // namespace

TEST(SystemsFile, ExampleRoundTripsByteForByte)
{
    TempFolder folder;
    // Records added with backslash-n pairs, as the download adds them, give
    // exactly the example file.
    CSystem_List added;
    added.Add(7, "Alpha Test", "First line\\nSecond line", -120, 45);
    added.Add(12, "Beta Test", "Quiet", 300, -410);
    ASSERT_TRUE(added.Save(folder.File("systems.dat").c_str()));
    EXPECT_EQ(ReadBytes(folder.File("systems.dat")), kExample);
    // Ties the fixture to the constant, so that the load below can be judged by kExampleRecords.
    EXPECT_EQ(ReadBytes(FixturePath("systems_example.dat")), kExample);

    CSystem_List loaded;
    loaded.Load(FixturePath("systems_example.dat").c_str());
    EXPECT_EQ(Records(loaded), kExampleRecords);

    // A loaded description holds CR LF, whose LF is written as CR LF: the
    // file then holds CR CR LF, which reads back as the same CR LF, so from
    // the first save on the bytes stay the same.
    ASSERT_TRUE(loaded.Save(folder.File("again.dat").c_str()));
    const std::string saved = ReadBytes(folder.File("again.dat"));
    EXPECT_EQ(saved, "|7|-120|45|Alpha Test|First line\r\r\nSecond line|12|300|-410|Beta Test|Quiet|");
    CSystem_List reloaded;
    reloaded.Load(folder.File("again.dat").c_str());
    EXPECT_EQ(Records(reloaded), kExampleRecords);
    ASSERT_TRUE(reloaded.Save(folder.File("third.dat").c_str()));
    EXPECT_EQ(ReadBytes(folder.File("third.dat")), saved);
}

// What a broken file gives: the records before the fault stay, and the faulty one and all after it
// are dropped, even if they are well formed. At the end of the file a record counts once the bar
// after its name has been read, so "|8|3|4|B|" gives an empty description but "|8|3|4|Be" gives
// nothing.
TEST(SystemsFile, LoadReadsEdgeCasesAsTheSyntaxSays)
{
    // The longest name accepted. One more character ends the load, so the third record of that
    // case is lost too. Length is counted after CR LF has become one character: 48 letters and a
    // CR LF take 50 bytes on disk but still fit.
    const std::string name49(49, 'N');
    // The longest description accepted; with 4096 characters its record is dropped, although its
    // name was complete.
    const std::string description4095(4095, 'd');
    const struct
    {
        const char* what;
        // A std::string, since one case holds zero bytes. That literal needs its s suffix, or the
        // text would stop at the first zero.
        std::string bytes;
        // Numbers pass two checks. Text outside -32768 to 65535 in a coordinate ends the load,
        // while a value within it is taken as 16 bits and then set to 0 unless it lies from -500
        // to 500. So 65535 becomes -1 and stays, 32768 becomes -32768 and then 0, and 65536 stops
        // the load. A negative identifier that fits 32 bits becomes 0.
        std::vector<SystemRecord> records;
    } cases[] = {
        {"empty file", "", {}},
        {"only a bar", "|", {}},
        {"example", kExample, kExampleRecords},
        {"no final bar",
         "|7|1|2|A|one|8|3|4|B|runs to the end",
         {{7, 1, 2, "A", "one"}, {8, 3, 4, "B", "runs to the end"}}},
        {"ends after the name", "|7|1|2|A|one|8|3|4|B|", {{7, 1, 2, "A", "one"}, {8, 3, 4, "B", ""}}},
        {"ends inside a name", "|7|1|2|A|one|8|3|4|Be", {{7, 1, 2, "A", "one"}}},
        {"ends inside the identifier", "|7|1|2|A|one|8", {{7, 1, 2, "A", "one"}}},
        {"ends after the identifier", "|7|1|2|A|one|8|", {{7, 1, 2, "A", "one"}}},
        {"ends inside x", "|7|1|2|A|one|8|-3", {{7, 1, 2, "A", "one"}}},
        {"ends inside y", "|7|1|2|A|one|8|3|4", {{7, 1, 2, "A", "one"}}},
        {"white space before numbers",
         "| 7|\t1|\r\n2|A|one|\r\n\r\n8| +3|-0|B|two|\r\n",
         {{7, 1, 2, "A", "one"}, {8, 3, 0, "B", "two"}}},
        {"line break before the closing bar", "|7|1|2|A|one\r\n|", {{7, 1, 2, "A", "one\n"}}},
        {"rejected values become 0",
         "|0|501|65535|A|a|-3|-501|-500|B|b|",
         {{0, 0, -1, "A", "a"}, {0, 0, -500, "B", "b"}}},
        {"16-bit field outside its range", "|1|0|0|A|a|2|65536|0|B|b|3|0|0|C|c|", {{1, 0, 0, "A", "a"}}},
        {"16-bit field below its range", "|1|0|0|A|a|2|0|-32769|B|b|", {{1, 0, 0, "A", "a"}}},
        {"16-bit extremes", "|1|-32768|32768|A|a|", {{1, 0, 0, "A", "a"}}},
        {"empty number field", "|1|0|0|A|a||0|0|B|b|", {{1, 0, 0, "A", "a"}}},
        {"letter in a number field", "|1|0|0|A|a|2|x|0|B|b|", {{1, 0, 0, "A", "a"}}},
        {"sign without digits", "|1|0|0|A|a|-|0|0|B|b|", {{1, 0, 0, "A", "a"}}},
        {"identifier above 32 bits", "|1|0|0|A|a|2147483648|0|0|B|b|", {{1, 0, 0, "A", "a"}}},
        {"identifier below 32 bits", "|1|0|0|A|a|-2147483649|0|0|B|b|", {{1, 0, 0, "A", "a"}}},
        {"32-bit extremes",
         "|2147483647|0|0|A|a|-2147483648|0|0|B|b|",
         {{2147483647, 0, 0, "A", "a"}, {0, 0, 0, "B", "b"}}},
        {"numbers of every length",
         "|1234567|-0000500|00000000000000000000000000500|A|a|12345678|+500|-1|B|b|987654321|9|-99|C|c|",
         {{1234567, -500, 500, "A", "a"}, {12345678, 500, -1, "B", "b"}, {987654321, 9, -99, "C", "c"}}},
        {"character after a number skipped unread", "X7;1;2;A|a|", {{7, 1, 2, "A", "a"}}},
        {"name of 49 characters", "|1|0|0|" + name49 + "|a|", {{1, 0, 0, name49, "a"}}},
        {"name of 50 characters", "|1|0|0|A|a|2|0|0|" + name49 + "N|b|3|0|0|C|c|", {{1, 0, 0, "A", "a"}}},
        {"description of 4095 characters",
         "|1|0|0|A|" + description4095 + "|",
         {{1, 0, 0, "A", description4095}}},
        {"description of 4096 characters",
         "|1|0|0|A|a|2|0|0|B|" + description4095 + "d|3|0|0|C|c|",
         {{1, 0, 0, "A", "a"}}},
        {"CR LF counts as one character",
         "|1|0|0|" + std::string(48, 'N') + "\r\n|a|",
         {{1, 0, 0, std::string(48, 'N') + "\n", "a"}}},
        {"zero byte ends a text",
         "|1|0|0|Al\0pha|de\0sc|2|0|0|B|b|"s,
         {{1, 0, 0, "Al", "de"}, {2, 0, 0, "B", "b"}}},
        {"control-Z ends the file", "|1|0|0|A|a|\x1a|2|0|0|B|b|", {{1, 0, 0, "A", "a"}}},
        {"control-Z inside a description", "|1|0|0|A|ab\x1a|2|0|0|B|b|", {{1, 0, 0, "A", "ab"}}},
        {"lone CR kept", "|1|0|0|A\r|x\ry\r\r\nz\r|", {{1, 0, 0, "A\r", "x\ry\r\nz\r"}}},
        {"backslash-n in descriptions only",
         "|1|0|0|A\\nB|n\\n\\\\n\\nn\\|",
         {{1, 0, 0, "A\\nB", "n\r\n\\\r\n\r\nn\\"}}},
        {"same identifier and name twice",
         "|5|1|1|Twin|a|5|1|1|Twin|b|",
         {{5, 1, 1, "Twin", "a"}, {5, 1, 1, "Twin", "b"}}},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        const std::string file = folder.Write("systems.dat", c.bytes);
        // A new list for each case, as records from the case before would otherwise stay in front.
        CSystem_List list;
        list.Load(file.c_str());
        EXPECT_EQ(Records(list), c.records) << c.what;
    }
}

TEST(SystemsFile, LoadAppendsAndAddsNothingFromWhatCannotBeOpened)
{
    TempFolder folder;
    CSystem_List list;
    list.Add(99, "Kept", "", 0, 0);
    list.Load(folder.File("missing.dat").c_str());
    list.Load(folder.Path().c_str()); // a folder
    list.Load(nullptr);
    EXPECT_EQ(list.GetCount(), 1);

    list.Load(FixturePath("systems_example.dat").c_str());
    // The same file again: records are not matched by identifier or name, so the example's two
    // appear twice, after the one added by hand.
    list.Load(FixturePath("systems_example.dat").c_str());
    std::vector<SystemRecord> expected = {{99, 0, 0, "Kept", ""}};
    expected.insert(expected.end(), kExampleRecords.begin(), kExampleRecords.end());
    expected.insert(expected.end(), kExampleRecords.begin(), kExampleRecords.end());
    EXPECT_EQ(Records(list), expected);
}

TEST(SystemsFile, SaveThenLoadGivesBackTheRecords)
{
    TempFolder folder;
    CSystem_List list;
    // The second break is backslash, backslash, n. The first backslash stays and the other two
    // characters become CR LF on loading. The coordinates are the outermost ones that Load keeps.
    list.Add(1, "Plain", "One\\nTwo \\\\n three", -500, 500);
    list.Add(2, "", "", 0, 0);
    // Repeats the identifier above. The LF goes to disk as CR LF and comes back as LF, and the
    // lone CR is left as it is, so this description returns unchanged.
    list.Add(2, "\xe9toile \x01\t", "line\nfeed and\rCR", 17, -17);
    // Both texts have the greatest length that Load accepts, so a limit one lower on either side
    // would lose this record.
    list.Add(2147483647, std::string(49, 'x').c_str(), std::string(4095, 'y').c_str(), 1, -1);
    ASSERT_TRUE(list.Save(folder.File("systems.dat").c_str()));
    CSystem_List loaded;
    loaded.Load(folder.File("systems.dat").c_str());
    std::vector<SystemRecord> expected = Records(list);
    // Add keeps backslash-n pairs as they are and Load replaces them, so this one description
    // differs between the two lists.
    expected[0].description = "One\r\nTwo \\\r\n three";
    EXPECT_EQ(Records(loaded), expected);
}

TEST(SystemsFile, EmptyListSavesAnEmptyFile)
{
    TempFolder folder;
    // The file starts with a record, to show that saving replaces the old content. An empty list
    // leaves no bytes at all, not even the closing bar.
    const std::string file = folder.Write("systems.dat", "|1|0|0|A|a|");
    CSystem_List list;
    ASSERT_TRUE(list.Save(file.c_str()));
    EXPECT_EQ(ReadBytes(file), "");
    list.Load(file.c_str());
    EXPECT_EQ(list.GetCount(), 0);
}
