// The Route Planner over the main window, driven with real keys and clicks:
// Ctrl+R, adding stops from the list, the Find window and the map, Delete,
// Ctrl+Up, Ctrl+Z, Best Order, Return to start, the route over the map, the
// options shared with the travel calculator, and route.csv.
#include "tests/app/AppFixture.h"

#include "app/MapLabels.h"
#include "app/RouteMarks.h"
#include "find/FindForm.h"
#include "catalogue/CSystem.h"
#include "platform/ListBox.h"
#include "route/RoutePlanner.h"
#include "travel/TravelTime.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Five systems far apart, in name order Alpha, Alphard, Beta, Gamma, Korvan.
const QByteArray kSystems = "|1|-200|200|Alpha||2|200|200|Alphard||3|-200|-200|Beta||"
                            "4|200|-200|Gamma||5|0|0|Korvan||";
const QByteArray kPlanets = "|1|0|0|4|1|Gamma Alphanus||";
const QByteArray kHeader = "stop,id,name,x,y,leg_seconds,arrive_seconds\r\n";

platform::ListBox* RouteStops()
{
    return testsupport::Control<platform::ListBox>(RouteForm, QStringLiteral("RouteStops"));
}

QString RouteTotal()
{
    return testsupport::Control<QLabel>(RouteForm, QStringLiteral("RouteTotal"))->text();
}

void Click(QObject* window, const char* name)
{
    QTest::mouseClick(testsupport::Control<QAbstractButton>(window, QString::fromLatin1(name)),
                      Qt::LeftButton);
}

QStringList StopLines()
{
    QStringList lines;
    for (int row = 0; row < RouteStops()->count(); ++row)
        lines << RouteStops()->Text(row);
    return lines;
}

void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the window was not activated");
    QTest::keyClick(window, key, modifiers);
}

void OpenRoutePlanner(QWidget* from)
{
    PressKey(from, Qt::Key_R, Qt::ControlModifier);
    if (RouteForm->isVisible() && !QTest::qWaitForWindowActive(RouteForm))
        qWarning("the Route Planner was not activated");
}

void SelectInList(int row)
{
    QTest::mouseClick(SystemList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      SystemList()->LineRect(row).center());
}

void AddFromList(int row)
{
    SelectInList(row);
    Click(RouteForm, "AddSelectedButton");
}

QImage ShownMap()
{
    return GalaxyPicDisp()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The reports about the route (a folder without planetpics.dat has one of
// its own).
QStringList RouteReports(const KestraneRun& run)
{
    return run.Reports().texts.filter(QStringLiteral("route"));
}

// A working folder with the catalogue and a route.csv.
struct Seed
{
    explicit Seed(const QByteArray& route)
    {
        testsupport::WriteFile(folder.filePath(QStringLiteral("systems.dat")), kSystems);
        testsupport::WriteFile(folder.filePath(QStringLiteral("planets.dat")), "|");
        testsupport::WriteFile(folder.filePath(QStringLiteral("route.csv")), route);
    }
    QTemporaryDir folder;
};

// One picture: the main window, the Route Planner beside it.
bool SaveBothWindows(const QString& name)
{
    const QImage main = Form1->grab().toImage();
    const QImage route = RouteForm->grab().toImage();
    QImage both(main.width() + route.width() + 8, std::max(main.height(), route.height()),
                QImage::Format_RGB32);
    both.fill(Qt::white);
    {
        QPainter painter(&both);
        painter.drawImage(0, 0, main);
        painter.drawImage(main.width() + 8, 0, route);
    }
    QLabel shot;
    shot.setPixmap(QPixmap::fromImage(both));
    shot.resize(both.size());
    const QString saved = testsupport::SaveScreenshot(shot, name);
    qInfo("screenshot: %s", qPrintable(saved));
    return !saved.isEmpty();
}

} // namespace

class RoutePlannerTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ctrlROpensTheWindowFromTheMainWindowTheViewerAndFind()
    {
        KestraneRun run(kSystems, kPlanets);
        QVERIFY(!RouteForm->isVisible());
        OpenRoutePlanner(Form1);
        QVERIFY(RouteForm->isVisible());
        QCOMPARE(RouteForm->windowTitle(), QStringLiteral("Route Planner"));
        QCOMPARE(RouteStops()->accessibleName(), QStringLiteral("Route stops"));
        QCOMPARE(testsupport::Control<QLabel>(RouteForm, QStringLiteral("RouteTotal"))->accessibleName(),
                 QStringLiteral("Route total"));
        QCOMPARE(testsupport::OverlappingControls(*RouteForm), QStringList());
        PressKey(RouteForm, Qt::Key_Escape);
        QVERIFY(!RouteForm->isVisible());

        Form2->ShowSystem(5);
        OpenRoutePlanner(Form2);
        QVERIFY(RouteForm->isVisible());
        PressKey(RouteForm, Qt::Key_Escape);
        FindForm->Open();
        OpenRoutePlanner(FindForm);
        QVERIFY(RouteForm->isVisible());
    }

    void stopsAreAddedRemovedMovedAndUndoneAndTheFileFollows()
    {
        KestraneRun run(kSystems, kPlanets);
        OpenRoutePlanner(Form1);
        AddFromList(0); // Alpha
        AddFromList(4); // Korvan
        AddFromList(1); // Alphard
        // A map click adds its system only with "Add map clicks" ticked.
        KestraneRun::ClickMap(MapColumn(-200), MapRow(-200));
        QCOMPARE(RouteStops()->count(), 3);
        Click(RouteForm, "AddMapClicksCheckBox");
        KestraneRun::ClickMap(MapColumn(-200), MapRow(-200));
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("Beta"));
        // Alpha to Korvan: 282.84 units, 5184 s each, 1466256 s; Korvan to
        // Alphard the same; Alphard to Beta 565.69 units, 2932513 s.
        QCOMPARE(
            StopLines(),
            QStringList({QStringLiteral("1. Alpha (-200 , 200)   +0 d 00:00:00   arrive 0 d 00:00:00"),
                         QStringLiteral("2. Korvan (0 , 0)   +16 d 23:17:36   arrive 16 d 23:17:36"),
                         QStringLiteral("3. Alphard (200 , 200)   +16 d 23:17:36   arrive 33 d 22:35:12"),
                         QStringLiteral("4. Beta (-200 , -200)   +33 d 22:35:13   arrive 67 d 21:10:25")}));
        QCOMPARE(RouteTotal(), QStringLiteral("4 stops   1131.4 units   67 d 21:10:25"));
        QCOMPARE(testsupport::ReadFile(QStringLiteral("route.csv")),
                 kHeader + "1,1,Alpha,-200,200,0,0\r\n2,5,Korvan,0,0,1466256,1466256\r\n"
                           "3,2,Alphard,200,200,1466256,2932512\r\n4,3,Beta,-200,-200,2932513,5865025\r\n");

        // Delete, then Ctrl+Up on the last stop, from the list's keys.
        RouteStops()->setFocus();
        RouteStops()->Select(1);
        QTest::keyClick(RouteStops(), Qt::Key_Delete);
        QCOMPARE(RouteStops()->count(), 3);
        RouteStops()->Select(2);
        QTest::keyClick(RouteStops(), Qt::Key_Up, Qt::ControlModifier);
        QVERIFY(StopLines()[1].startsWith(QStringLiteral("2. Beta (-200 , -200)")));
        QCOMPARE(RouteStops()->currentRow(), 1);
        // Enter selects the stop's system in the main window.
        QTest::keyClick(RouteStops(), Qt::Key_Return);
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("Beta"));

        // Ctrl+Z takes back the move, then the delete.
        QTest::keyClick(RouteStops(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(StopLines()[1].startsWith(QStringLiteral("2. Alphard")));
        QTest::keyClick(RouteStops(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(StopLines()[1].startsWith(QStringLiteral("2. Korvan")));
        QCOMPARE(testsupport::ReadFile(QStringLiteral("route.csv")).count('\n'), 5);
    }

    void findAddsItsResultOrEveryResultInOrder()
    {
        KestraneRun run(kSystems, kPlanets);
        OpenRoutePlanner(Form1);
        FindForm->Open();
        QTest::keyClicks(testsupport::Control<QLineEdit>(FindForm, QStringLiteral("FindText")),
                         QStringLiteral("alph"));
        Click(FindForm, "AddAllToRouteButton");
        Click(FindForm, "AddToRouteButton");
        QCOMPARE(RouteStops()->count(), 4);
        QVERIFY(StopLines()[0].startsWith(QStringLiteral("1. Alpha (")));
        QVERIFY(StopLines()[1].startsWith(QStringLiteral("2. Alphard (")));
        QVERIFY(StopLines()[2].startsWith(QStringLiteral("3. Gamma (")));
        QVERIFY(StopLines()[3].startsWith(QStringLiteral("4. Alpha (")));
    }

    void bestOrderShortensTheTripAndReturnToStartCountsTheWayBack()
    {
        KestraneRun run(kSystems, kPlanets);
        OpenRoutePlanner(Form1);
        // Alpha, Gamma, Alphard, Beta zigzags across the galaxy.
        for (const int row : {0, 3, 1, 2})
            AddFromList(row);
        QSignalSpy finished(RouteForm, &TRoutePlanner::orderingFinished);
        Click(RouteForm, "BestOrderButton");
        // Korvan, sent by Find's or the bookmarks' "Add to Route" before the
        // ordering is in, joins behind the ordered stops.
        QVERIFY(RouteForm->OrderingRunning());
        RouteForm->AddSystem(4);
        QVERIFY(finished.wait(10000));
        QCOMPARE(RouteStops()->count(), 5);
        QVERIFY(StopLines()[4].startsWith(QStringLiteral("5. Korvan (0 , 0)")));
        QTest::keyClick(RouteStops(), Qt::Key_Z, Qt::ControlModifier);
        // Alpha first, then round the square: 400 units a side.
        QCOMPARE(RouteTotal(), QStringLiteral("4 stops   1200.0 units   72 d 00:00:00"));
        QVERIFY(StopLines()[1].startsWith(QStringLiteral("2. Alphard")) ||
                StopLines()[1].startsWith(QStringLiteral("2. Beta")));
        Click(RouteForm, "ReturnToStartCheckBox");
        QCOMPARE(RouteTotal(), QStringLiteral("4 stops   1600.0 units   96 d 00:00:00   back at the start"));
        QTest::keyClick(RouteStops(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(StopLines()[1].startsWith(QStringLiteral("2. Gamma")));
    }

    void theRouteIsDrawnInYellowOverTheMapOnlyWhileTheWindowIsShown()
    {
        KestraneRun run(kSystems, kPlanets);
        OpenRoutePlanner(Form1);
        AddFromList(0); // Alpha
        AddFromList(4); // Korvan, selected and green
        PressKey(RouteForm, Qt::Key_Escape);
        const QImage picture = GalaxyPicDisp()->Picture().copy();
        const QImage before = ShownMap();
        OpenRoutePlanner(Form1);
        const QImage drawn = ShownMap();
        QCOMPARE(GalaxyPicDisp()->Picture(), picture);
        // Every changed pixel is yellow or the highlight's, and the line runs
        // from Alpha to Korvan.
        int yellow = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) == before.pixel(x, y))
                    continue;
                if (drawn.pixel(x, y) == kRouteColour)
                    ++yellow;
                else
                    QVERIFY2(std::abs(x - 250) <= 2 && std::abs(y - 250) <= 2,
                             qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        QVERIFY2(yellow >= 95, qPrintable(QString::number(yellow)));
        QCOMPARE(drawn.pixel(200, 200), kRouteColour);

        PressKey(RouteForm, Qt::Key_Escape);
        QVERIFY(!RouteForm->isVisible());
        QCOMPARE(ShownMap(), before);
        QCOMPARE(GalaxyPicDisp()->Picture(), picture);
    }

    void aZoomedMapNamesTheStopsFirstWhileTheRouteIsShown()
    {
        KestraneRun run(kSystems, kPlanets);
        Form1->activateWindow();
        SystemList()->setFocus();
        QTest::keyClick(SystemList(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(Form1->Map().Zoom(), 2);
        const auto named = [] {
            std::vector<int32_t> systems;
            for (const MapLabel& label : Form1->Map().Labels())
                systems.push_back(label.system);
            return systems;
        };
        OpenRoutePlanner(Form1);
        AddFromList(2); // Beta
        AddFromList(1); // Alphard, selected too
        // The selected system, then the stops, then the list's order; Gamma
        // lies under the overview, unnamed.
        QCOMPARE(named(), (std::vector<int32_t>{1, 2, 0, 4}));
        PressKey(RouteForm, Qt::Key_Escape);
        QCOMPARE(named(), (std::vector<int32_t>{1, 0, 2, 4}));
    }

    void theOptionsAreTheTravelCalculatorsInBothWindows()
    {
        KestraneRun run(kSystems, kPlanets);
        OpenRoutePlanner(Form1);
        AddFromList(2); // Beta
        AddFromList(4); // Korvan
        auto* hyper = testsupport::Control<QLineEdit>(RouteForm, QStringLiteral("HyperDisp"));
        hyper->selectAll();
        QTest::keyClicks(hyper, QStringLiteral("2"));
        QCOMPARE(TravelForm->Hyperspeed, 2);
        QCOMPARE(testsupport::Control<QLineEdit>(TravelForm, QStringLiteral("HyperDisp"))->text(),
                 QStringLiteral("2"));
        QVERIFY(StopLines()[1].endsWith(QStringLiteral("+8 d 11:38:48   arrive 8 d 11:38:48")));
        // Refused here as in the calculator.
        auto* astro = testsupport::Control<QLineEdit>(RouteForm, QStringLiteral("AstroDisp"));
        astro->selectAll();
        QTest::keyClicks(astro, QStringLiteral("11"));
        QCOMPARE(TravelForm->Astronavigation, 1);
        TravelForm->Show();
        auto* travelAstro = testsupport::Control<QLineEdit>(TravelForm, QStringLiteral("AstroDisp"));
        travelAstro->selectAll();
        QTest::keyClicks(travelAstro, QStringLiteral("10"));
        QCOMPARE(astro->text(), QStringLiteral("10"));
        QCOMPARE(RouteForm->CurrentRoute().LegSeconds(1), TravelSeconds(-200, -200, 0, 0, 2, 10));
    }

    void aSavedRouteComesBackWithAGoneSystemKept()
    {
        const Seed seed(kHeader + "1,4,Gamma,200,-200,0,0\r\n2,99,Gone,10,10,0,0\r\n3,77,Korvan,1,1,0,0\r\n");
        KestraneRun run(KestraneRun::SeedFrom{seed.folder.path()});
        QCOMPARE(StopLines().size(), 3);
        QVERIFY(StopLines()[0].startsWith(QStringLiteral("1. Gamma (200 , -200)   +")));
        QVERIFY(StopLines()[1].startsWith(QStringLiteral("2. Gone (10 , 10) (not in the catalogue)   +")));
        // Matched by name, with the catalogue's id and place.
        QVERIFY(StopLines()[2].startsWith(QStringLiteral("3. Korvan (0 , 0)   +")));
        QCOMPARE(RouteReports(run), QStringList());
    }

    void aDamagedFileIsReportedOnceLeftAloneAndKeptAsBadOnceTheRouteChanges()
    {
        const QByteArray damaged = kHeader + "1,1,Alpha,-200,200,0,0\r\n2,2,\"Alph\"ard,200,200,0,0\r\n";
        const Seed seed(damaged);
        KestraneRun run(KestraneRun::SeedFrom{seed.folder.path()});
        QTRY_COMPARE(RouteReports(run).size(), 1);
        QVERIFY2(RouteReports(run)[0].contains(QStringLiteral("(line 3)")), qPrintable(RouteReports(run)[0]));
        QCOMPARE(RouteStops()->count(), 0);
        // Opening the window, hiding it and a reload change nothing.
        OpenRoutePlanner(Form1);
        PressKey(RouteForm, Qt::Key_Escape);
        Form1->LoadCatalogue(0);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("route.csv")), damaged);
        QCOMPARE(RouteReports(run).size(), 1);

        OpenRoutePlanner(Form1);
        AddFromList(4);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("route.csv.bad")), damaged);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("route.csv")), kHeader + "1,5,Korvan,0,0,0,0\r\n");
    }

    void screenshot()
    {
        // The sample galaxy: a handful of systems near one another, put in
        // their best order and seen on a map zoomed in four times.
        KestraneRun run(KestraneRun::SeedFrom{QStringLiteral(KESTRANE_SOURCE_DIR "/sample")});
        const CSystem_List& systems = Form1->Systems;
        QVERIFY(systems.GetCount() > 10);
        OpenRoutePlanner(Form1);
        // The system nearest the galaxy's centre and the five nearest it.
        std::vector<std::pair<int64_t, int32_t>> near;
        near.reserve(static_cast<std::size_t>(systems.GetCount()));
        for (int32_t i = 0; i < systems.GetCount(); ++i)
            near.push_back(
                {int64_t{systems.GetX(i)} * systems.GetX(i) + int64_t{systems.GetY(i)} * systems.GetY(i), i});
        std::sort(near.begin(), near.end());
        // The first once sorted (a loop rather than front(), which a newer
        // compiler takes for a possible null dereference).
        int32_t centre = 0;
        for (const auto& [distance, i] : near) {
            centre = i;
            break;
        }
        for (auto& [distance, i] : near) {
            const int64_t dx = systems.GetX(i) - systems.GetX(centre);
            const int64_t dy = systems.GetY(i) - systems.GetY(centre);
            distance = dx * dx + dy * dy;
        }
        std::sort(near.begin(), near.end());
        int added = 0;
        for (int k = 0; k < 6; ++k, ++added) {
            Form1->GoToSystem(near[static_cast<std::size_t>(k)].second);
            Click(RouteForm, "AddSelectedButton");
        }
        QVERIFY(added >= 3);
        QSignalSpy finished(RouteForm, &TRoutePlanner::orderingFinished);
        Click(RouteForm, "BestOrderButton");
        QVERIFY(finished.wait(10000));
        for (int n = 0; n < 2; ++n)
            PressKey(Form1, Qt::Key_Equal, Qt::ControlModifier);
        OpenRoutePlanner(Form1);
        RouteStops()->setFocus();
        RouteStops()->Select(0);
        QTest::keyClick(RouteStops(), Qt::Key_Return);
        QVERIFY(SaveBothWindows(QStringLiteral("route_planner")));
    }
};

KESTRANE_TEST_MAIN(RoutePlannerTest)
#include "route_planner_test.moc"
