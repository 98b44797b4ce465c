/*
 * Drives the main window's update button against a local HTTP server and checks what the update
 * leaves in the catalogue files, the list, the map, the planet viewer and the reports. A test
 * registers its answers, starts the server and writes the server's address into the configuration,
 * then clicks the button and inspects the result. The two catalogues are fetched and judged
 * separately, so one can be replaced while the other keeps its local records. Checks follow the
 * click without waiting, so they rely on the update having finished when the click returns.
 */
#include "tests/app/AppFixture.h"

#include "platform/ListBox.h"
#include "tests/web/WebTestSupport.h"
#include "tools/dataserver/DataServer.h"
#include "viewer/Unit2.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>

namespace {

// A stored system is id, two coordinates, name, description. The server sends name and description
// before the coordinates, so an update has to reorder the fields.
const QByteArray kLocalSystems = "|1|0|0|Home|Local one|";
const QByteArray kLocalPlanets = "|5|1|1|1|2|Home I|Local planet|";

// The data server's answers: two systems, b before a, with a backslash-n pair
// in a description, and one planet of each.
const std::string kServerSystems = "|20|b|Line\\nbreak|100|100|21|a|Plain|-100|-100|";
// The fourth field ties a planet to its system: 30 belongs to 20 and 31 to 21. Planets have the
// same field order here and in planets.dat.
const std::string kServerPlanets = "|30|1|2|20|3|b I|Gas giant|31|0|0|21|4|a I|Ocean|";

QByteArray Config(const std::string& base)
{
    return QByteArray("EnableAutoSystemMapAtStartup=1\r\nDataServerAddress=") +
           QByteArray::fromStdString(base) + "\r\n";
}

} // namespace

class UpdateTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Covers the full path of a successful update, from the configuration read at the click to the
    // redrawn map and the reopened viewer.
    void theButtonRefreshesBothCataloguesAndTheirFiles()
    {
        webtest::TestServer server;
        ServeAnswer(server.http, "/useful/systems.php", [] { return kServerSystems; });
        ServeAnswer(server.http, "/useful/planets.php", [] { return kServerPlanets; });
        server.Start();
        // Started with an address where nothing answers; the player then
        // writes the server's into config.conf by hand, and the update uses it.
        KestraneRun run(kLocalSystems, kLocalPlanets,
                        Config("http://127.0.0.1:" + std::to_string(webtest::ClosedPort())));
        testsupport::WriteFile(QStringLiteral("config.conf"), Config(server.Base()));
        // Reports made before the click are not the update's, so only growth beyond this count
        // matters.
        const qsizetype reportsBefore = run.Reports().texts.size();
        // System 1 lies at 0,0, which is the map's centre at pixel 250,250. Opening it first gives
        // the later check that the viewer is hidden something to prove.
        KestraneRun::ClickMap(250, 250);
        QVERIFY(Form2->isVisible());

        QTest::mouseClick(UpdateButton(), Qt::LeftButton);

        QCOMPARE(run.Reports().texts.size(), reportsBefore); // success is silent
        // The files hold the server's order; the list is in name order.
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")),
                 QByteArray("|20|100|100|b|Line\\nbreak|21|-100|-100|a|Plain|"));
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat")),
                 QByteArray("|30|1|2|20|3|b I|Gas giant|31|0|0|21|4|a I|Ocean|"));
        // Two, not three: the downloaded records replace the local one instead of joining it.
        QCOMPARE(SystemList()->count(), 2);
        QCOMPARE(SystemList()->Text(0), QStringLiteral("a"));
        QCOMPARE(SystemNumber()->text(), QStringLiteral("Total: 2 Systems"));
        QCOMPARE(KestraneRun::MapPixel(249, 249), 0); // the old system is gone from the map
        // Two units make one pixel and the second axis points up: system b at 100,100 lands on 250
        // + 50 = 300 and 250 - 50 = 200.
        QCOMPARE(KestraneRun::MapPixel(300, 200), 500);
        QVERIFY(!Form2->isVisible());
        QCOMPARE(ViewerSystemId, -1);
        QCOMPARE(Form2->Planets().GetCount(), 2);
        // The description keeps its backslash-n pair until the next start.
        KestraneRun::ClickMap(300, 200);
        QCOMPARE(Memo1()->toPlainText(), QStringLiteral("Line\\nbreak"));
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->windowTitle(), QStringLiteral("b System Map"));
    }

    void aDeadServerKeepsTheLocalCataloguesAndSaysSo()
    {
        // A port that was just free refuses the connection.
        int port = 0;
        {
            // The inner block destroys the probe before the run starts, leaving its port with no
            // listener.
            webtest::TestServer probe;
            probe.Start();
            port = probe.port;
        }
        KestraneRun run(kLocalSystems, kLocalPlanets, Config("http://127.0.0.1:" + std::to_string(port)));
        const qsizetype reportsBefore = run.Reports().texts.size();

        QTest::mouseClick(UpdateButton(), Qt::LeftButton);

        const QStringList reports = run.Reports().texts.mid(reportsBefore);
        // Both failures are expected, systems first, so a refused first download must not end the
        // update. The extra parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(
            reports,
            (QStringList{QStringLiteral("Update of the systems catalogue failed: Communication Error!"),
                         QStringLiteral("Update of the planets catalogue failed: Communication Error!")}));
        QCOMPARE(run.Reports().captions.last(), QStringLiteral("Kestrane"));
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), kLocalSystems);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat")), kLocalPlanets);
        QCOMPARE(SystemNumber()->text(), QStringLiteral("Total: 1 Systems"));
        QCOMPARE(SystemList()->Text(0), QStringLiteral("Home"));
        QCOMPARE(Form2->Planets().GetCount(), 1);
        QVERIFY(SystemList()->isEnabled());
    }

    void oneFailedCatalogueDoesNotStopTheOther()
    {
        // Each row breaks one catalogue: the first answer has no field separators, the second has
        // three fields where a planet needs seven. The kept flags say which local file must
        // survive.
        const struct
        {
            std::string systems;
            std::string planets;
            const char* report;
            bool systemsKept;
            bool planetsKept;
        } cases[] = {
            {"<html>Not found</html>", kServerPlanets,
             "Update of the systems catalogue failed: <html>Not found</html>.", true, false},
            {kServerSystems, "|1|2|3|",
             "Update of the planets catalogue failed: no whole record in the answer.", false, true},
        };
        // A fresh server and run per row put the local catalogues back, so the first row's
        // download cannot leak into the second.
        for (const auto& c : cases) {
            webtest::TestServer server;
            const std::string systems = c.systems;
            const std::string planets = c.planets;
            ServeAnswer(server.http, "/useful/systems.php", [systems] { return systems; });
            ServeAnswer(server.http, "/useful/planets.php", [planets] { return planets; });
            server.Start();
            KestraneRun run(kLocalSystems, kLocalPlanets, Config(server.Base()));
            const qsizetype reportsBefore = run.Reports().texts.size();

            QTest::mouseClick(UpdateButton(), Qt::LeftButton);

            const QStringList reports = run.Reports().texts.mid(reportsBefore);
            QCOMPARE(reports.size(), 1);
            QCOMPARE(reports.first(), QString::fromLatin1(c.report));
            // Comparing the equality with the flag checks both outcomes in one line. A false flag
            // only shows that the file changed, so the counts below tell one local record from two
            // downloaded ones.
            QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")) == kLocalSystems, c.systemsKept);
            QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat")) == kLocalPlanets, c.planetsKept);
            QCOMPARE(SystemList()->count(), c.systemsKept ? 1 : 2);
            QCOMPARE(Form2->Planets().GetCount(), c.planetsKept ? 1 : 2);
        }
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this source file,
// not in a header.
KESTRANE_TEST_MAIN(UpdateTest)
#include "update_test.moc"
