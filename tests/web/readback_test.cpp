// Random answers, downloaded through a real server, saved and loaded again,
// give back exactly the records the download showed.

#include "tests/web/DefaultCalls.h"
#include "tests/web/ReadBack.h"
#include "tests/web/WebTestSupport.h"
#include "tools/dataserver/DataServer.h"
#include "web/CatalogueDownload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// A field of random bytes and length, never holding the separator. The bytes
// a text file treats specially come often.
std::string RandomField(std::mt19937& random, std::size_t maxLength)
{
    static const char kSpecial[] = {'\x1A', '\r', '\n', '\\', 'n', '\0', ' ', '-', '7'};
    // About one field in four may have any length up to maxLength. The others stay below 12 bytes,
    // so empty and very short fields come up often.
    const std::size_t length = random() % 4 == 0 ? random() % (maxLength + 1) : random() % 12;
    std::string field;
    for (std::size_t i = 0; i < length; ++i) {
        char c = random() % 3 == 0 ? kSpecial[random() % sizeof kSpecial] : static_cast<char>(random() % 256);
        // A bar inside a field would split it in two and shift the fields after it.
        if (c == '|')
            c = 'x';
        field += c;
    }
    return field;
}

// Gives 0 to 59 fields, often not a whole number of records, so answers that stop inside a record
// are covered too. With 0 fields the answer is a single bar. The long field at index 2 of each
// five falls on the description of a system. Planet records have seven fields, so there it moves
// from column to column.
std::string RandomAnswer(std::mt19937& random)
{
    std::string answer = "|";
    const int fields = static_cast<int>(random() % 60);
    for (int i = 0; i < fields; ++i)
        answer += RandomField(random, i % 5 == 2 ? 5000 : 80) + "|";
    return answer;
}

class ReadBackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        root = fs::temp_directory_path() / ("kestrane-readback-" + std::to_string(::getpid()));
        fs::create_directories(root);
    }
    void TearDown() override
    {
        // With an error code remove_all does not throw, so a failed cleanup does not fail the
        // test.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

TEST_F(ReadBackTest, RandomAnswersReadBackAsShown)
{
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(20261215);
    std::string systemsAnswer;
    std::string planetsAnswer;
    // Declared after the two answers, so it is destroyed before the strings its handlers refer to.
    webtest::TestServer server;
    // The handlers capture by reference and read the string on each request, so a new answer per
    // round needs no new handler.
    ServeAnswer(server.http, SystemsAddressPath, [&] { return systemsAnswer; });
    ServeAnswer(server.http, PlanetsAddressPath, [&] { return planetsAnswer; });
    server.Start();
    const std::string systemsFile = (root / "systems.dat").string();
    const std::string planetsFile = (root / "planets.dat").string();

    int loaded = 0;
    for (int round = 0; round < 150; ++round) {
        systemsAnswer = RandomAnswer(random);
        planetsAnswer = RandomAnswer(random);
        // The files keep their names through all rounds, so from the second round on a download
        // can find an earlier save in place.
        CSystem_List systems;
        const auto systemsReport = ReportOf(DownloadSystems(systems, server.Base(), systemsFile.c_str()));
        CSystem_List systemsAgain;
        systemsAgain.Load(systemsFile.c_str());
        ASSERT_EQ(readback::SystemsDifference(systems, systemsAgain), "")
            << "round " << round << (systemsReport ? ": " + *systemsReport : "");

        CPlanet_List planets;
        const auto planetsReport = ReportOf(DownloadPlanets(planets, server.Base(), planetsFile.c_str()));
        CPlanet_List planetsAgain;
        planetsAgain.Load(planetsFile.c_str());
        ASSERT_EQ(readback::PlanetsDifference(planets, planetsAgain), "")
            << "round " << round << (planetsReport ? ": " + *planetsReport : "");
        loaded += systems.GetCount() + planets.GetCount();
    }
    // The rounds did download records, not only keep old files.
    EXPECT_GT(loaded, 500);
}

} // namespace
