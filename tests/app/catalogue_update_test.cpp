/*
 * Drives CatalogueUpdate end to end against a loopback HTTP server and checks the catalogue files,
 * the in-memory lists and the returned result. Each test builds an UpdateRun, which seeds the
 * files and the server, then writes config.conf to choose a reachable or a closed address. The
 * callback given to Run marks the point between the two catalogues, and the tests use it to look
 * at the lists or to cancel.
 */
#include "app/CatalogueUpdate.h"

#include "app/UpdateProgress.h"
#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "settings/ConfFile.h"
#include "tests/support/TestSupport.h"
#include "tests/web/WebTestSupport.h"
#include "tools/dataserver/DataServer.h"

#include <QApplication>
#include <QTest>

#include <cstddef>
#include <string>

namespace {

// One local record against two from the server in each catalogue, so a count of 1 or 2 tells which
// source filled a list.
const QByteArray kLocalSystems = "|1|0|0|Home|Local one|";
const QByteArray kLocalPlanets = "|5|1|1|1|2|Home I|Local planet|";
// The server sends the texts before the coordinates and the file holds them after:
// 20|b|One|100|100 is stored as 20|100|100|b|One.
const std::string kServerSystems = "|20|b|One|100|100|21|a|Two|-100|-100|";
const std::string kServerPlanets = "|30|1|2|20|3|b I|Gas giant|31|0|0|21|4|a I|Ocean|";

QByteArray AddressLine(const std::string& base)
{
    return QByteArray("DataServerAddress=") + QByteArray::fromStdString(base) + "\r\n";
}

std::string Unreachable()
{
    return "http://127.0.0.1:" + std::to_string(webtest::ClosedPort());
}

// Searches the top-level widgets because the update hands out no pointer to its window; a hidden
// window counts as none and gives null.
TUpdateProgress* ShownProgressWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<TUpdateProgress*>(window);
            progress != nullptr && progress->isVisible())
            return progress;
    return nullptr;
}

// The update driven without any window of the program: local catalogues in
// a temporary working folder, the server's catalogues on a loopback server.
struct UpdateRun
{
    UpdateRun()
    {
        testsupport::WriteFile(QStringLiteral("systems.dat"), kLocalSystems);
        testsupport::WriteFile(QStringLiteral("planets.dat"), kLocalPlanets);
        ServeAnswer(server.http, "/useful/systems.php", [] { return kServerSystems; });
        ServeAnswer(server.http, "/useful/planets.php", [] { return kServerPlanets; });
        // Started last, so both paths have their answers before a request can come in.
        server.Start();
    }

    // Must stay the first member: it is built before the constructor body writes its relative
    // paths, and destroyed after the other members.
    testsupport::TempWorkDir workDir;
    webtest::TestServer server;
    ConfFile config;
    CSystem_List systems;
    CPlanet_List planets;
};

} // namespace

// Qt Test runs each private slot as a test. With Q_OBJECT in a .cpp file, the moc include at the
// end is required.
class CatalogueUpdateTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSystemsAreInBeforeThePlanetsAreFetched()
    {
        UpdateRun run;
        // The config read at the start names no server; the player has since
        // written the server's address into the file, and the update reads it.
        testsupport::WriteFile(QStringLiteral("config.conf"), AddressLine(Unreachable()));
        run.config.Load("config.conf");
        // Changes the file only; run.config still holds the closed port, so success proves that
        // the file was read again.
        testsupport::WriteFile(QStringLiteral("config.conf"), AddressLine(run.server.Base()));
        CatalogueUpdate update(&run.config, DownloadOptions{}, nullptr);

        int calls = 0;
        // -1 is no possible count, so it cannot pass for a value the callback stored.
        int32_t systemsThen = -1;
        int32_t planetsThen = -1;
        const CatalogueUpdateResult result = update.Run(run.systems, run.planets, [&] {
            ++calls;
            systemsThen = run.systems.GetCount();
            planetsThen = run.planets.GetCount();
        });

        QCOMPARE(calls, 1);
        QCOMPARE(systemsThen, 2);
        QCOMPARE(planetsThen, 0);
        QCOMPARE(run.planets.GetCount(), 2);
        QVERIFY(result.failures.empty());
        QVERIFY(!result.reloadSystems);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")),
                 QByteArray("|20|100|100|b|One|21|-100|-100|a|Two|"));
        QCOMPARE(std::string(run.config.GetValue(run.config.Find("DataServerAddress"))), run.server.Base());
        QVERIFY(ShownProgressWindow() == nullptr);
    }

    void aCancelDuringThePlanetsPutsTheSystemsFileBack()
    {
        UpdateRun run;
        testsupport::WriteFile(QStringLiteral("config.conf"), AddressLine(run.server.Base()));
        // run.config was never loaded here, so the address has to come from the update's own
        // reading of the file.
        CatalogueUpdate update(&run.config, DownloadOptions{}, nullptr);

        bool cancelled = false;
        const CatalogueUpdateResult result = update.Run(run.systems, run.planets, [&] {
            // The window came up for the systems; Escape cancels what is left.
            if (TUpdateProgress* progress = ShownProgressWindow()) {
                QTest::keyClick(progress, Qt::Key_Escape);
                // Without this flag the test could not tell a missing window from a cancel.
                cancelled = true;
            }
        });

        QVERIFY(cancelled);
        QVERIFY(result.failures.empty());
        // The list already took the server's systems before the old file came back, so it no
        // longer matches the file.
        QVERIFY(result.reloadSystems);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), kLocalSystems);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat")), kLocalPlanets);
        QCOMPARE(run.planets.GetCount(), 1);
        QVERIFY(ShownProgressWindow() == nullptr);
    }

    void anUnreachableServerGivesOneReportPerCatalogueSystemsFirst()
    {
        UpdateRun run;
        testsupport::WriteFile(QStringLiteral("config.conf"), AddressLine(Unreachable()));
        CatalogueUpdate update(&run.config, DownloadOptions{}, nullptr);

        const CatalogueUpdateResult result = update.Run(run.systems, run.planets, [] {});

        // QCOMPARE leaves the test on a mismatch, which keeps the two indexes below in range.
        QCOMPARE(result.failures.size(), std::size_t{2});
        QVERIFY(result.failures[0].starts_with("Update of the systems catalogue failed: "));
        QVERIFY(result.failures[1].starts_with("Update of the planets catalogue failed: "));
        QVERIFY(!result.reloadSystems);
        // The files stay, and the lists are read back from them.
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), kLocalSystems);
        QCOMPARE(run.systems.GetCount(), 1);
        QCOMPARE(run.planets.GetCount(), 1);
    }
};

KESTRANE_TEST_MAIN(CatalogueUpdateTest)
#include "catalogue_update_test.moc"
