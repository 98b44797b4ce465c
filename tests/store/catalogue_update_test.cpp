/*
 * Drives a Catalogue update end to end against a loopback server and checks the signals, the lists
 * and the files it leaves. Each test builds an UpdateRun, which puts local catalogues into a
 * temporary working folder and serves different ones over HTTP. The test then writes config.conf
 * with a server address, connects its own slots and calls Update(), which pumps the event loop
 * until updateFinished arrives. The three tests cover a full update, a cancel between systems and
 * planets, and a server that cannot be reached.
 */
#include "store/Catalogue.h"

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "settings/ConfFile.h"
#include "tests/support/TestSupport.h"
#include "tests/web/WebTestSupport.h"
#include "tools/dataserver/DataServer.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cstddef>
#include <string>

namespace {

const QByteArray kLocalSystems = "|1|0|0|Home|Local one|";
const QByteArray kLocalPlanets = "|5|1|1|1|2|Home I|Local planet|";
// The server puts the name and text ahead of the two coordinates, while the local file has them
// after: |20|b|One|100|100| here is saved as |20|100|100|b|One|.
const std::string kServerSystems = "|20|b|One|100|100|21|a|Two|-100|-100|";
// The fourth field of each planet, 20 and 21 here, matches the number of a system in
// kServerSystems, so the two answers have to be changed together.
const std::string kServerPlanets = "|30|1|2|20|3|b I|Gas giant|31|0|0|21|4|a I|Ocean|";

QByteArray AddressLine(const std::string& base)
{
    return QByteArray("DataServerAddress=") + QByteArray::fromStdString(base) + "\r\n";
}

std::string Unreachable()
{
    return "http://127.0.0.1:" + std::to_string(webtest::ClosedPort());
}

// The update driven without any window of the program: local catalogues in
// a temporary working folder, the server's catalogues on a loopback server.
struct UpdateRun
{
    UpdateRun()
    {
        testsupport::WriteFile(QStringLiteral("systems.dat"), kLocalSystems);
        testsupport::WriteFile(QStringLiteral("planets.dat"), kLocalPlanets);
        // Both routes are registered before Start(), so the server has its answers ready when it
        // begins to listen.
        ServeAnswer(server.http, "/useful/systems.php", [] { return kServerSystems; });
        ServeAnswer(server.http, "/useful/planets.php", [] { return kServerPlanets; });
        server.Start();
    }

    // Starts the update and waits for its end.
    CatalogueUpdateResult Update()
    {
        CatalogueUpdateResult result;
        bool finished = false;
        // Connected before StartUpdate() so that even an early end is heard. The connection
        // outlives this call but captures its locals by reference, so call Update() once per
        // UpdateRun.
        QObject::connect(&catalogue, &Catalogue::updateFinished, &catalogue,
                         [&](const CatalogueUpdateResult& end) {
                             result = end;
                             finished = true;
                         });
        catalogue.StartUpdate();
        // Waits up to 20 seconds while still processing events, which queued signals need to
        // arrive. On a timeout only a warning is logged, and the default-constructed result goes
        // back to the test.
        if (!QTest::qWaitFor([&] { return finished; }, 20000))
            qWarning("the update did not finish");
        return result;
    }

    // Must stay the first member: the working folder is switched before the server and catalogue
    // are built, and switched back only after both are destroyed.
    testsupport::TempWorkDir workDir;
    webtest::TestServer server;
    Catalogue catalogue;
};

} // namespace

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
        run.catalogue.Config().Load("config.conf");
        // The loaded settings still hold the unreachable address at this point, so the update can
        // only succeed if it reads the file again.
        testsupport::WriteFile(QStringLiteral("config.conf"), AddressLine(run.server.Base()));

        QStringList heard;
        int32_t systemsThen = -1;
        int32_t planetsThen = -1;
        QObject::connect(&run.catalogue, &Catalogue::aboutToReload, &run.catalogue,
                         [&] { heard << QStringLiteral("aboutToReload"); });
        QObject::connect(&run.catalogue, &Catalogue::systemsLoaded, &run.catalogue, [&] {
            heard << QStringLiteral("systemsLoaded");
            // Counts are taken inside the signal, because by the time Update() returns the planets
            // have been replaced as well.
            systemsThen = run.catalogue.Systems().GetCount();
            planetsThen = run.catalogue.Planets().GetCount();
        });
        QObject::connect(&run.catalogue, &Catalogue::planetsAboutToReload, &run.catalogue,
                         [&] { heard << QStringLiteral("planetsAboutToReload"); });
        QObject::connect(&run.catalogue, &Catalogue::loaded, &run.catalogue,
                         [&] { heard << QStringLiteral("loaded"); });
        // Progress reaches the user-interface thread, whatever thread downloads.
        bool progressElsewhere = false;
        int progressHeard = 0;
        QObject::connect(&run.catalogue, &Catalogue::updateProgress, &run.catalogue,
                         [&](const QString&, qint64, qint64) {
                             ++progressHeard;
                             progressElsewhere |= QThread::currentThread() != run.catalogue.thread();
                         });

        const CatalogueUpdateResult result = run.Update();

        QCOMPARE(heard, (QStringList{"aboutToReload", "systemsLoaded", "planetsAboutToReload", "loaded"}));
        // The old planets were still there when the new systems came in.
        QCOMPARE(systemsThen, 2);
        // Zero planets at systemsLoaded against two at the end shows that the planets come in as a
        // later step.
        QCOMPARE(planetsThen, 0);
        // The server sent b before a, yet a is at position 0: the list in memory is ordered by
        // name, while the saved file checked below keeps the server's order.
        QCOMPARE(run.catalogue.Systems().GetName(0), "a");
        QCOMPARE(run.catalogue.Planets().GetCount(), 2);
        QVERIFY(result.failures.empty());
        QVERIFY(!result.reloadSystems);
        QVERIFY(progressHeard > 0);
        QVERIFY(!progressElsewhere);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")),
                 QByteArray("|20|100|100|b|One|21|-100|-100|a|Two|"));
        ConfFile& config = run.catalogue.Config();
        // The settings in memory now carry the address from the rewritten file, not the one loaded
        // first.
        QCOMPARE(std::string(config.GetValue(config.Find("DataServerAddress"))), run.server.Base());
        QVERIFY(!run.catalogue.Updating());
        QVERIFY(run.catalogue.IsWhole());
    }

    void aCancelDuringThePlanetsPutsTheSystemsFileBack()
    {
        UpdateRun run;
        testsupport::WriteFile(QStringLiteral("config.conf"), AddressLine(run.server.Base()));
        // The systems are in and saved; Cancel undoes what is left and them.
        QObject::connect(&run.catalogue, &Catalogue::planetsAboutToReload, &run.catalogue,
                         [&] { run.catalogue.CancelUpdate(); });

        const CatalogueUpdateResult result = run.Update();

        QVERIFY(result.failures.empty());
        // A cancel is not a failure. It is told apart by reloadSystems, which stays false after a
        // full update and after a failed one.
        QVERIFY(result.reloadSystems);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), kLocalSystems);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat")), kLocalPlanets);
        // Read again from the files as they were.
        QCOMPARE(run.catalogue.Systems().GetCount(), 1);
        QCOMPARE(run.catalogue.Systems().GetName(0), "Home");
        QCOMPARE(run.catalogue.Planets().GetCount(), 1);
    }

    void anUnreachableServerGivesOneReportPerCatalogueSystemsFirst()
    {
        UpdateRun run;
        testsupport::WriteFile(QStringLiteral("config.conf"), AddressLine(Unreachable()));

        const CatalogueUpdateResult result = run.Update();

        QCOMPARE(result.failures.size(), std::size_t{2});
        QVERIFY(result.failures[0].starts_with("Update of the systems catalogue failed: "));
        QVERIFY(result.failures[1].starts_with("Update of the planets catalogue failed: "));
        QVERIFY(!result.reloadSystems);
        // The files stay, and the lists are read back from them.
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), kLocalSystems);
        // The test never loads the local files itself, so one system and one planet mean that the
        // failed update read them.
        QCOMPARE(run.catalogue.Systems().GetCount(), 1);
        QCOMPARE(run.catalogue.Planets().GetCount(), 1);
    }
};

// Defines testsupport::MakeTestObject(), which the shared main calls. It has to stand at global
// scope and once per program, or the definition clashes.
KESTRANE_TEST_MAIN(CatalogueUpdateTest)
#include "catalogue_update_test.moc"
