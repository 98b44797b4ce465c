/*
 * Runs the catalogue downloads against a server on the loopback address and checks the report, the
 * list in memory and the file on disk. The fixture prepares one folder to serve from and one with
 * older files to be replaced. A good answer fills the list and overwrites the file, while a failed
 * one leaves the file as it was and loads the list from it. The remaining tests cover the helpers
 * that choose the address, limit the answer size and tidy texts for storing or reporting.
 */
#include "web/CatalogueDownload.h"

#include "catalogue/CatalogueFile.h"
#include "tests/web/DefaultCalls.h"
#include "tests/web/WebTestSupport.h"
#include "tools/dataserver/DataServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using webtest::TestServer;

namespace {

// Binary mode keeps line ends untranslated, so two results are equal only if the files match byte
// for byte. A file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A plain copy of one record, so that whole lists can be compared and printed by the test macros
// without relying on the list class.
struct SystemRow
{
    int32_t id;
    std::string name;
    std::string description;
    int16_t x;
    int16_t y;
    bool operator==(const SystemRow&) const = default;
};

// Rows follow the index order of the list, so comparing them also checks the order of records. A
// null text becomes an empty one, because a std::string must not be built from a null pointer; the
// two therefore look the same in a comparison.
std::vector<SystemRow> Rows(const CSystem_List& systems)
{
    std::vector<SystemRow> rows;
    for (int32_t i = 0; i < systems.GetCount(); ++i)
        rows.push_back({systems.GetId(i), systems.GetName(i) ? systems.GetName(i) : "",
                        systems.GetDescription(i) ? systems.GetDescription(i) : "", systems.GetX(i),
                        systems.GetY(i)});
    return rows;
}

struct PlanetRow
{
    int32_t id;
    std::string name;
    std::string description;
    int16_t x;
    int16_t y;
    int32_t systemId;
    int16_t type;
    bool operator==(const PlanetRow&) const = default;
};

// Works like the overload for systems, with the owning system and the type added at the end of
// each row.
std::vector<PlanetRow> Rows(const CPlanet_List& planets)
{
    std::vector<PlanetRow> rows;
    for (int32_t i = 0; i < planets.GetCount(); ++i)
        rows.push_back({planets.GetId(i), planets.GetName(i) ? planets.GetName(i) : "",
                        planets.GetDescription(i) ? planets.GetDescription(i) : "", planets.GetX(i),
                        planets.GetY(i), planets.GetSystemId(i), planets.GetType(i)});
    return rows;
}

// A server folder holding the catalogue the data server serves, and a player
// folder holding the catalogue files the download replaces.
class DownloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        // The random suffix keeps test runs at the same time out of each other's folders.
        root = fs::temp_directory_path() / ("kestrane-web-" + std::to_string(random()));
        fs::create_directories(root / "server");
        fs::create_directories(root / "player");
        systemsFile = (root / "player" / "systems.dat").string();
        planetsFile = (root / "player" / "planets.dat").string();

        CSystem_List served;
        // The line break shows how texts change on the way, and the identifiers 7 and 3 are out of
        // order so that any sorting would be noticed.
        served.Add(7, "Beta", "Two lines\r\nof text", 100, -200);
        served.Add(3, "Alpha", "Plain", -500, 500);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on
        // half-prepared folders.
        ASSERT_TRUE(served.Save((root / "server" / "systems.dat").string().c_str()));
        CPlanet_List servedPlanets;
        servedPlanets.Add(11, "Rock", "Dusty\r\nand dry", 5, -6, 7, 2);
        servedPlanets.Add(12, "Ice", "", -10, 10, 3, 7);
        ASSERT_TRUE(servedPlanets.Save((root / "server" / "planets.dat").string().c_str()));

        CSystem_List old;
        old.Add(1, "Old", "Kept", 1, 2);
        ASSERT_TRUE(old.Save(systemsFile.c_str()));
        CPlanet_List oldPlanets;
        oldPlanets.Add(5, "OldRock", "Kept too", 1, 1, 1, 1);
        ASSERT_TRUE(oldPlanets.Save(planetsFile.c_str()));
        // Taken after both saves, as the reference the failure tests compare the files with.
        oldSystemsBytes = ReadBytes(systemsFile);
        oldPlanetsBytes = ReadBytes(planetsFile);
    }

    void TearDown() override
    {
        // With an error code remove_all reports trouble through it instead of throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root;
    std::string systemsFile;
    std::string planetsFile;
    // The exact contents of the player's files before a download.
    std::string oldSystemsBytes;
    std::string oldPlanetsBytes;
};

TEST_F(DownloadTest, SuccessWritesBothFilesInServerOrder)
{
    TestServer server;
    ServeCatalogue(server.http, (root / "server").string());
    server.Start();

    CSystem_List systems;
    systems.Add(99, "Stale", "", 0, 0); // the download starts from an empty list
    // An empty report means that both the download and the save succeeded.
    EXPECT_EQ(ReportOf(DownloadSystems(systems, server.Base(), systemsFile.c_str())), std::nullopt);
    // Texts as received: the server's backslash-n pair stays two characters.
    const std::vector<SystemRow> expected = {{7, "Beta", "Two lines\\nof text", 100, -200},
                                             {3, "Alpha", "Plain", -500, 500}};
    EXPECT_EQ(Rows(systems), expected);
    CSystem_List reread;
    reread.Load(systemsFile.c_str());
    // The file gives the line break back as CR LF, so the list read from disk differs in this text
    // from the list the download filled.
    EXPECT_EQ(Rows(reread), (std::vector<SystemRow>{{7, "Beta", "Two lines\r\nof text", 100, -200},
                                                    {3, "Alpha", "Plain", -500, 500}}));

    CPlanet_List planets;
    EXPECT_EQ(ReportOf(DownloadPlanets(planets, server.Base(), planetsFile.c_str())), std::nullopt);
    // The answer sends planet numbers before the texts, so matching rows also show that each field
    // landed in its place. The empty description of the second planet must not shift the fields
    // after it.
    EXPECT_EQ(Rows(planets), (std::vector<PlanetRow>{{11, "Rock", "Dusty\\nand dry", 5, -6, 7, 2},
                                                     {12, "Ice", "", -10, 10, 3, 7}}));
    CPlanet_List rereadPlanets;
    rereadPlanets.Load(planetsFile.c_str());
    EXPECT_EQ(Rows(rereadPlanets), (std::vector<PlanetRow>{{11, "Rock", "Dusty\r\nand dry", 5, -6, 7, 2},
                                                           {12, "Ice", "", -10, 10, 3, 7}}));
}

// One way for a download to go wrong, applied to systems and planets alike. The reason is the text
// expected after the fixed start of the report.
struct FailureCase
{
    const char* name;
    const char* systemsBody; // null: no route, the server answers 404 with an empty page
    const char* planetsBody;
    const char* reason;
};

// Found by gtest through the argument's namespace, so a failing case is shown by its name rather
// than as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the folders of the base fixture with a parameter; each case gets freshly written files.
class DownloadFailure : public DownloadTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(DownloadFailure, KeepsTheFilesAndReadsThemBack)
{
    const FailureCase& c = GetParam();
    TestServer server;
    if (c.systemsBody != nullptr)
        ServeAnswer(server.http, SystemsAddressPath, [body = std::string(c.systemsBody)] { return body; });
    if (c.planetsBody != nullptr)
        ServeAnswer(server.http, PlanetsAddressPath, [body = std::string(c.planetsBody)] { return body; });
    server.Start();
    // Refused and NotFound both register no route, so the expected reason tells them apart: the
    // first is sent to a closed port, the second to the running server.
    const std::string base = std::string(c.reason) == "Communication Error!"
                                 ? "http://127.0.0.1:" + std::to_string(webtest::ClosedPort())
                                 : server.Base();

    CSystem_List systems;
    EXPECT_EQ(ReportOf(DownloadSystems(systems, base, systemsFile.c_str())),
              std::string("Update of the systems catalogue failed: ") + c.reason);
    // The file must stay byte for byte the same, as it is the only source for the list that is
    // checked next.
    EXPECT_EQ(ReadBytes(systemsFile), oldSystemsBytes);
    // The list was empty before the call, so the old record can only have come from the file.
    EXPECT_EQ(Rows(systems), (std::vector<SystemRow>{{1, "Old", "Kept", 1, 2}}));

    CPlanet_List planets;
    EXPECT_EQ(ReportOf(DownloadPlanets(planets, base, planetsFile.c_str())),
              std::string("Update of the planets catalogue failed: ") + c.reason);
    // The planets download follows the same rule on its own file, whatever happened to the
    // systems.
    EXPECT_EQ(ReadBytes(planetsFile), oldPlanetsBytes);
    EXPECT_EQ(Rows(planets), (std::vector<PlanetRow>{{5, "OldRock", "Kept too", 1, 1, 1, 1}}));
}

// A system record takes five fields and a planet record seven, so the CutShort answers with three
// and six fields hold no whole record. A lone bar holds no field at all. Text without bars around
// it is not split but reported as the reason itself.
INSTANTIATE_TEST_SUITE_P(Answers, DownloadFailure,
                         testing::Values(FailureCase{"Refused", nullptr, nullptr, "Communication Error!"},
                                         FailureCase{"NotFound", nullptr, nullptr, "empty answer"},
                                         FailureCase{"Unframed", "Database down", "Database down",
                                                     "Database down"},
                                         FailureCase{"CutShort", "|1|Alpha|desc|", "|1|2|3|4|5|Rock|",
                                                     "no whole record in the answer"},
                                         FailureCase{"NoField", "|", "|", "no whole record in the answer"}));

// Reading stops at the first character that is not part of the number, after leading blanks: "
// 42abc" gives 42 and "x" gives 0. Records are cut from the field list by count alone, and an
// incomplete one at the end is dropped without an error.
TEST_F(DownloadTest, FieldsAreReadByPositionAndNumbersAsAtolReadsThem)
{
    TestServer server;
    // Twelve fields: two systems, the last two fields ignored.
    ServeAnswer(server.http, SystemsAddressPath,
                [] { return std::string("| 42abc|Read|as 42|-7|x|2|Wide|x 65535|65535|501|9|Left|"); });
    // 4294967297 is 2^32 + 1 and becomes 1, and 4294967303 becomes 7 in the same way. -65539 +
    // 65536 leaves -3, and 65543 - 65536 leaves 7. The last six fields are one short of a planet
    // and are ignored.
    ServeAnswer(server.http, PlanetsAddressPath, [] {
        return std::string("|4294967297|+3|-65539|4294967303|65543|Moon|Pale|8|1|1|2|3|Cut|");
    });
    server.Start();

    CSystem_List systems;
    EXPECT_EQ(ReportOf(DownloadSystems(systems, server.Base(), systemsFile.c_str())), std::nullopt);
    // x 65535 is -1 in 16 bits; 501 is out of range and the record leaves it 0.
    EXPECT_EQ(Rows(systems),
              (std::vector<SystemRow>{{42, "Read", "as 42", -7, 0}, {2, "Wide", "x 65535", -1, 0}}));

    CPlanet_List planets;
    EXPECT_EQ(ReportOf(DownloadPlanets(planets, server.Base(), planetsFile.c_str())), std::nullopt);
    // Identifiers wrap in 32 bits; x, y and type keep their low 16 bits.
    EXPECT_EQ(Rows(planets), (std::vector<PlanetRow>{{1, "Moon", "Pale", 3, -3, 7, 7}}));
}

TEST_F(DownloadTest, FailedSaveIsReported)
{
    TestServer server;
    ServeCatalogue(server.http, (root / "server").string());
    server.Start();
    // The folder does not exist, so the file cannot be created although the download itself works.
    const std::string nowhere = (root / "missing-folder" / "systems.dat").string();
    CSystem_List systems;
    EXPECT_EQ(ReportOf(DownloadSystems(systems, server.Base(), nowhere.c_str())),
              "The systems catalogue was downloaded but could not be saved to " + nowhere +
                  ": No such file or directory");
    // Unlike after a failed download, the list keeps the two new records; only the file is
    // missing.
    EXPECT_EQ(systems.GetCount(), 2);
    const std::string nowherePlanets = (root / "missing-folder" / "planets.dat").string();
    CPlanet_List planets;
    EXPECT_EQ(ReportOf(DownloadPlanets(planets, server.Base(), nowherePlanets.c_str())),
              "The planets catalogue was downloaded but could not be saved to " + nowherePlanets +
                  ": No such file or directory");
    EXPECT_EQ(planets.GetCount(), 2);
}

// A missing setting and an empty one both fall back to the default. One trailing slash is removed,
// so a path that begins with a slash can be appended without doubling it.
TEST(DataServerAddress, DefaultsWhenMissingOrEmpty)
{
    EXPECT_STREQ(DataServerAddressKey, "DataServerAddress");
    EXPECT_EQ(DefaultDataServerAddress(), "http://localhost:8470");
    EXPECT_EQ(DataServerAddress(nullptr), "http://localhost:8470");
    EXPECT_EQ(DataServerAddress(""), "http://localhost:8470");
    EXPECT_EQ(DataServerAddress("http://10.1.2.3:9000"), "http://10.1.2.3:9000");
    EXPECT_EQ(DataServerAddress("http://example.org/"), "http://example.org");
}

TEST(DownloadTexts, StorableTextDropsEndOfFileBytesThenCuts)
{
    EXPECT_EQ(StorableText("plain", 49), "plain");
    // The literal is split after \x1A because the b would otherwise be read as another hex digit
    // of the escape.
    EXPECT_EQ(StorableText(std::string("a\x1A"
                                       "b\x1A",
                                       4),
                           49),
              "ab");
    EXPECT_EQ(StorableText("\r\n\n\r", 49), "\r\n\n\r"); // line ends survive the file
    EXPECT_EQ(StorableText(std::string(60, 'n'), kMaxNameLength), std::string(49, 'n'));
    // Dropping comes before cutting: the 50 characters lose the first one and all 49 letters
    // remain. Cutting first would leave only 48.
    EXPECT_EQ(StorableText(std::string(1, '\x1A') + std::string(49, 'n'), 49), std::string(49, 'n'));
    EXPECT_EQ(StorableText(std::string(5000, 'd'), kMaxDescriptionLength), std::string(4095, 'd'));
}

TEST(DownloadTexts, ReportableTextIsOneShortLine)
{
    EXPECT_EQ(ReportableText("<html>Not found</html>"), "<html>Not found</html>");
    // Blanks, line ends and control characters in a row shrink to one space, and those at both
    // ends disappear.
    EXPECT_EQ(ReportableText("  a\r\n\r\n\tb\x01\x7F"
                             "c  "),
              "a b c");
    EXPECT_EQ(ReportableText(std::string(200, 'x')), std::string(200, 'x'));
    EXPECT_EQ(ReportableText(std::string(201, 'x')), std::string(200, 'x') + "...");
    // Shrinking comes before measuring: 199 letters, one space and the y make 201 characters, so
    // the text is cut to 200, which keeps the space, and the dots follow.
    EXPECT_EQ(ReportableText(std::string(199, 'x') + "\n\ny"), std::string(199, 'x') + " ...");
    EXPECT_EQ(ReportableText("\r\n"), "");
}

// The setting counts units of 2^20 bytes. Missing, empty, zero and negative values give 256, and
// larger ones stop at 2047, the highest count whose byte total still fits in an int32_t.
TEST(DownloadTexts, MaxAnswerBytesFromConfig)
{
    EXPECT_EQ(MaxAnswerBytes(nullptr), int64_t{256} << 20);
    EXPECT_EQ(MaxAnswerBytes(""), int64_t{256} << 20);
    EXPECT_EQ(MaxAnswerBytes("0"), int64_t{256} << 20);
    EXPECT_EQ(MaxAnswerBytes("-5"), int64_t{256} << 20);
    EXPECT_EQ(MaxAnswerBytes("1024"), int64_t{1024} << 20);
    EXPECT_EQ(MaxAnswerBytes("99999"), int64_t{2047} << 20);
}

TEST(DownloadTexts, BinaryJunkIsReportedBySize)
{
    // The explicit length keeps the zero byte, which would otherwise end the literal.
    const std::string junk = std::string("\x01\x02\x03\x00\xFF", 5) + std::string(1234562, '\x04');
    TestServer server;
    ServeAnswer(server.http, SystemsAddressPath, [junk] { return junk; });
    server.Start();
    // The process number makes the name differ between running tests. The file is not created
    // beforehand, because the last check expects the failed download to leave none behind.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kestrane-junk-" + std::to_string(::getpid()))).string();
    CSystem_List systems;
    // Sent gzip-compressed, as the data server does: the report counts the bytes that came.
    const auto report = ReportOf(DownloadSystems(systems, server.Base(), file.c_str()));
    ASSERT_TRUE(report.has_value());
    // Only the start and end are compared, as the number between them depends on how well the
    // compressor does.
    EXPECT_TRUE(report->starts_with("Update of the systems catalogue failed: unreadable answer of "))
        << *report;
    EXPECT_TRUE(report->ends_with(" bytes")) << *report;
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
