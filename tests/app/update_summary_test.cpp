/*
 * Runs catalogue updates in the real main window against a loopback web server and checks the
 * outcome in four places: the Update Summary window, the galaxy map, the files in the current
 * directory and the requests the server received. A test starts a server, builds a KestraneRun
 * that points config.conf at it, and clicks the update button. The helpers find windows and
 * controls through Form1 by object name at the moment of the call. The server answers while the
 * test runs, so what they share is behind a mutex. Expected texts follow from the few records
 * defined at the top, so a change there changes the counts and pixels checked below.
 */
#include "tests/app/AppFixture.h"

#include "platform/ListBox.h"
#include "tests/web/WebTestSupport.h"
#include "tools/dataserver/DataServer.h"
#include "viewer/Unit2.h"

#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

#include <map>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

namespace {

// Local systems are stored as id, x, y, name, description: system 1 at (0, 0) is Home.
const QByteArray kLocalSystems = "|1|0|0|Home|Local one|";
// The fourth field is the planet's system: planet 5 belongs to system 1.
const QByteArray kLocalPlanets = "|5|1|1|1|2|Home I|Local planet|";
// The server sends name and description before the coordinates, unlike the local file. Ids 20 and
// 21 do not occur in kLocalSystems, so an update counts them as added and Home as removed.
const std::string kServerSystems = "|20|b|Far|100|100|21|a|Near|-100|-100|";
const std::string kServerPlanets = "|30|1|2|20|3|b I|Gas giant|31|0|0|21|4|a I|Ocean|";
// What the saved files hold after the update (the local files' field order).
const QByteArray kSavedSystems = "|20|100|100|b|Far|21|-100|-100|a|Near|";
// Planets have the same field order on both sides, so this is the text of kServerPlanets
// unchanged; systems get reordered when saved.
const QByteArray kSavedPlanets = "|30|1|2|20|3|b I|Gas giant|31|0|0|21|4|a I|Ocean|";
// Records are matched by id: systems go from {1} to {20, 21} and planets from {5} to {30, 31},
// which makes two added and one removed of each.
const QString kUpdateCounts =
    QStringLiteral("Systems: 2 added, 1 removed, 0 changed. Planets: 2 added, 1 removed, 0 changed.");

// A whole config.conf with one setting; whatever else the program reads from it is left unset.
QByteArray Config(const std::string& base)
{
    return QByteArray("DataServerAddress=") + QByteArray::fromStdString(base) + "\r\n";
}

// The loopback server, whose answers a test may change between updates, and
// the conditions each request came with.
struct Server
{
    // The handlers fetch the answer when a request comes in, not when they are registered, so a
    // later Set() takes effect at the next update. They hold this, so the object must stay where
    // it was built. Routes and logger are in place before Start() lets requests in.
    Server()
    {
        ServeAnswer(server.http, "/useful/systems.php", [this] { return Answer("systems"); });
        ServeAnswer(server.http, "/useful/planets.php", [this] { return Answer("planets"); });
        // Entries read "path condition status". A request without If-None-Match leaves the middle
        // part empty, so two spaces stand in a row: "/useful/systems.php  200".
        server.http.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
            const std::lock_guard lock(mutex);
            requests.push_back(request.path + " " + request.get_header_value("If-None-Match") + " " +
                               std::to_string(response.status));
        });
        server.Start();
    }
    // Returns a copy made under the lock, so Set() can replace the text while an earlier one is
    // still being sent.
    std::string Answer(const std::string& catalogue)
    {
        const std::lock_guard lock(mutex);
        return answers[catalogue];
    }
    void Set(const std::string& catalogue, const std::string& answer)
    {
        const std::lock_guard lock(mutex);
        answers[catalogue] = answer;
    }
    // Hands over the log and empties it, so a call returns what was requested since the call
    // before.
    std::vector<std::string> Requests()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(requests, {});
    }

    std::mutex mutex;
    std::map<std::string, std::string> answers = {{"systems", kServerSystems}, {"planets", kServerPlanets}};
    std::vector<std::string> requests;
    // Declared last, hence destroyed first: the mutex, answers and requests its handlers use are
    // still there while it goes.
    webtest::TestServer server;
};

// Looked up anew at each call, so no pointer is carried across run.Restart(). Where the window may
// not have been made yet, use SummaryShown().
QDialog* SummaryWindow()
{
    return testsupport::Control<QDialog>(Form1, QStringLiteral("UpdateSummary"));
}

// Whether the main window shows an Update Summary; none made yet is none shown.
bool SummaryShown()
{
    const auto* window = Form1->findChild<QDialog*>(QStringLiteral("UpdateSummary"));
    return window != nullptr && window->isVisible();
}

QPushButton* UndoButton()
{
    return testsupport::Control<QPushButton>(SummaryWindow(), QStringLiteral("UndoButton"));
}

QString Changes()
{
    return testsupport::Control<QLabel>(SummaryWindow(), QStringLiteral("ChangesDisp"))->text();
}

QListView* ChangesList()
{
    return testsupport::Control<QListView>(SummaryWindow(), QStringLiteral("ChangesList"));
}

// The lines as displayed, headings included, so an index into this list is also the row in
// ChangesList.
QStringList ChangeLines()
{
    QStringList lines;
    for (int row = 0; row < ChangesList()->model()->rowCount(); ++row)
        lines.append(ChangesList()->model()->index(row, 0).data().toString());
    return lines;
}

// The tests read reports and files straight after this call, so they rely on the click returning
// once the download and any question to the player are over. The summary itself is waited for with
// QTRY_VERIFY.
void Update()
{
    QTest::mouseClick(UpdateButton(), Qt::LeftButton);
}

// A systems file of 300 systems, S1 to S300.
QByteArray ThreeHundredSystems()
{
    QByteArray many = "|";
    // A record is id, x, y, name and an empty description, so the text begins
    // "|1|0|0|S1||2|0|0|S2||". Ids 20 and 21 are among them and meet the server's two systems.
    for (int id = 1; id <= 300; ++id)
        many += QByteArray::number(id) + "|0|0|S" + QByteArray::number(id) + "||";
    return many;
}

// Ctrl+Shift+U in the main window.
void PressLastUpdateKey()
{
    // The offscreen platform leaves a hidden window active, and only the
    // application's own call (deprecated since Qt 6.5, with no replacement
    // that works there) makes the main window active again.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(Form1);
    QT_WARNING_POP
    Form1->activateWindow();
    // Failing to become active is logged and the key is sent all the same; the caller's check of
    // the summary then decides the test.
    if (!QTest::qWaitForWindowActive(Form1))
        qWarning("the main window was not activated");
    QTest::keyClick(Form1, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
}

// The map as the player sees it, marks included.
QRgb SeenMapPixel(int x, int y)
{
    // Grabs the widget as painted, while KestraneRun::MapPixel reads the map's own picture.
    // Comparing the two at one point shows that a ring is drawn over the picture and not into it.
    return GalaxyPicDisp()->grab().toImage().pixel(x, y);
}

} // namespace

// The slots build their own server and KestraneRun, so none counts on the files or requests of
// another. QTRY checks stand where a window or label may change after the click has returned.
class UpdateSummaryTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Follows one summary from the update through selecting a system, closing and reopening. Both
    // local records are replaced, so added and removed sections appear for systems and planets;
    // nothing changed, and no heading is listed for that.
    void anUpdateSaysWhatChangedAndRingsTheAddedSystems()
    {
        Server server;
        KestraneRun run(kLocalSystems, kLocalPlanets, Config(server.server.Base()));
        Update();

        QTRY_VERIFY(SummaryWindow()->isVisible());
        QCOMPARE(SummaryWindow()->windowTitle(), QStringLiteral("Update Summary"));
        QCOMPARE(
            testsupport::Control<QLabel>(SummaryWindow(), QStringLiteral("ChangesDisp"))->accessibleName(),
            QStringLiteral("Update changes"));
        QCOMPARE(Changes(), kUpdateCounts);
        QCOMPARE(
            ChangeLines(),
            (QStringList{QStringLiteral("Systems added:"), QStringLiteral("    b (id 20, at 100, 100)"),
                         QStringLiteral("    a (id 21, at -100, -100)"), QStringLiteral("Systems removed:"),
                         QStringLiteral("    Home (id 1, at 0, 0)"), QStringLiteral("Planets added:"),
                         QStringLiteral("    b I (id 30)"), QStringLiteral("    a I (id 31)"),
                         QStringLiteral("Planets removed:"), QStringLiteral("    Home I (id 5)")}));
        // The added system b at (100, 100) has its dot's corner at map pixel
        // (300, 200); its ring passes 3 pixels to the right of it. The map's
        // own picture keeps its red dot and no ring.
        QCOMPARE(SeenMapPixel(303, 200), qRgb(0, 160, 255));
        QCOMPARE(KestraneRun::MapPixel(303, 200), 0);

        // Enter on a system's line selects it in the main window.
        ChangesList()->setFocus();
        // Rows count from 0 and the heading takes the first: row 0 is "Systems added:", row 1 is b
        // and row 2 is a, the system expected below.
        ChangesList()->setCurrentIndex(ChangesList()->model()->index(2, 0));
        QTest::keyClick(ChangesList(), Qt::Key_Return);
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("a"));
        QCOMPARE(SystemList()->Text(SystemList()->currentRow()), QStringLiteral("a"));

        // Closed, the summary takes its marks along; Ctrl+Shift+U brings it
        // back from the files, as after a restart.
        QTest::mouseClick(testsupport::Control<QPushButton>(SummaryWindow(), QStringLiteral("CloseButton")),
                          Qt::LeftButton);
        // Closing hides the window without destroying it, so it can still be looked up here.
        QVERIFY(!SummaryWindow()->isVisible());
        QVERIFY(SeenMapPixel(303, 200) != qRgb(0, 160, 255));
        PressLastUpdateKey();
        QTRY_VERIFY(SummaryWindow()->isVisible());
        QCOMPARE(Changes(), kUpdateCounts);
        QCOMPARE(SeenMapPixel(303, 200), qRgb(0, 160, 255));
    }

    // Undo exchanges the catalogue in use with the .previous pair, so a second undo brings the
    // update back. The steps hold what the four files must contain after each click.
    void undoSwapsBothFilesBackAndForth()
    {
        Server server;
        KestraneRun run(kLocalSystems, kLocalPlanets, Config(server.server.Base()));
        Update();
        QTRY_VERIFY(SummaryWindow()->isVisible());
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat.previous")), kLocalSystems);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat.previous")), kLocalPlanets);
        // This button and the status label are looked up once and used after the window was closed
        // and reopened, so the same widgets must live through that.
        auto* undo = testsupport::Control<QPushButton>(SummaryWindow(), QStringLiteral("UndoButton"));
        QCOMPARE(undo->text(), QStringLiteral("&Undo Last Update"));
        auto* status = testsupport::Control<QLabel>(SummaryWindow(), QStringLiteral("StatusDisp"));

        const struct
        {
            QByteArray systems, planets, previousSystems, previousPlanets;
            // One number serves for systems and planets alike: the local catalogue has one of
            // each, the server's two of each.
            int listed;
            QString changes;
        } steps[] = {
            {kLocalSystems, kLocalPlanets, kSavedSystems, kSavedPlanets, 1,
             QStringLiteral(
                 "Systems: 1 added, 2 removed, 0 changed. Planets: 1 added, 2 removed, 0 changed.")},
            {kSavedSystems, kSavedPlanets, kLocalSystems, kLocalPlanets, 2, kUpdateCounts},
        };
        for (const auto& step : steps) {
            QTest::mouseClick(undo, Qt::LeftButton);
            QTRY_COMPARE(status->text(), QStringLiteral("The previous catalogue is back."));
            QCOMPARE(Changes(), step.changes);
            QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), step.systems);
            QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat")), step.planets);
            QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat.previous")), step.previousSystems);
            QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat.previous")), step.previousPlanets);
            QCOMPARE(SystemList()->count(), step.listed);
            QCOMPARE(Form2->Planets().GetCount(), step.listed);
            // Closing and reopening between the steps makes the next undo start from a summary
            // called up by the key, not from the one the update left open.
            QTest::mouseClick(
                testsupport::Control<QPushButton>(SummaryWindow(), QStringLiteral("CloseButton")),
                Qt::LeftButton);
            PressLastUpdateKey();
            QTRY_VERIFY(SummaryWindow()->isVisible());
        }
    }

    // Going from 300 systems to 2 raises a question before anything is saved. Answering No must
    // hold for the whole update: the planets, which raised no question of their own, stay as they
    // were too.
    void aMuchSmallerCatalogueIsReplacedOnlyWhenThePlayerSaysSo()
    {
        Server server;
        const QByteArray many = ThreeHundredSystems();
        KestraneRun run(many, kLocalPlanets, Config(server.server.Base()));
        const qsizetype reportsBefore = run.Reports().texts.size();
        Update(); // the test's answerer takes the default button, No

        QCOMPARE(run.Reports().texts.mid(reportsBefore),
                 QStringList{
                     QStringLiteral("The server's catalogue has 2 systems; yours has 300. Replace yours?")});
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), many);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat")), kLocalPlanets);
        QVERIFY(!QFileInfo::exists(QStringLiteral("systems.dat.previous")));
        // The state file carries the ETags. Had the refused answer left its tag there, the next
        // update could be told 304 and call the old catalogue up to date.
        QVERIFY(!QFileInfo::exists(QStringLiteral("update-state.conf")));
        QCOMPARE(SystemList()->count(), 300);
        QCOMPARE(Form2->Planets().GetCount(), 1);
    }

    // Of the 300 local systems, 20 and 21 match the server's by id but differ in name and place,
    // so they count as changed; the other 298 are removed and none is added.
    void aMuchSmallerCatalogueReplacesTheOneInUseWhenThePlayerSaysYes()
    {
        Server server;
        const QByteArray many = ThreeHundredSystems();
        KestraneRun run(many, kLocalPlanets, Config(server.server.Base()));
        const qsizetype reportsBefore = run.Reports().texts.size();
        // Set before the click, because the question comes up and is answered while Update() is
        // still running.
        run.AnswerNextBox(QMessageBox::Yes);
        Update();

        QCOMPARE(run.Reports().texts.mid(reportsBefore),
                 QStringList{
                     QStringLiteral("The server's catalogue has 2 systems; yours has 300. Replace yours?")});
        QTRY_VERIFY(SummaryShown());
        // The server's systems 20 and 21 had these ids here too.
        QCOMPARE(Changes(), QStringLiteral("Systems: 0 added, 298 removed, 2 changed. Planets: 2 added, 1 "
                                           "removed, 0 changed."));
        QVERIFY(UndoButton()->isEnabled());
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), kSavedSystems);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat")), kSavedPlanets);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat.previous")), many);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat.previous")), kLocalPlanets);
        QCOMPARE(SystemList()->count(), 2);
        QCOMPARE(Form2->Planets().GetCount(), 2);
    }

    // Ctrl+Shift+U after the program was closed and started again: the last
    // update's summary, with its undo, for as long as both files of the
    // replaced catalogue are there.
    void afterARestartTheLastSummaryComesBackWhileThePreviousPairIsThere()
    {
        Server server;
        KestraneRun run(kLocalSystems, kLocalPlanets, Config(server.server.Base()));
        Update();
        QTRY_VERIFY(SummaryShown());

        run.Restart();
        // Starting the program does not open the summary by itself; the key has to ask for it.
        QVERIFY(!SummaryShown());
        PressLastUpdateKey();
        QTRY_VERIFY(SummaryShown());
        QCOMPARE(Changes(), kUpdateCounts);
        QCOMPARE(SeenMapPixel(303, 200), qRgb(0, 160, 255));
        QCOMPARE(UndoButton()->text(), QStringLiteral("&Undo Last Update"));
        QVERIFY(UndoButton()->isEnabled());
        QTest::mouseClick(UndoButton(), Qt::LeftButton);
        QTRY_COMPARE(testsupport::Control<QLabel>(SummaryWindow(), QStringLiteral("StatusDisp"))->text(),
                     QStringLiteral("The previous catalogue is back."));
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), kLocalSystems);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat")), kLocalPlanets);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat.previous")), kSavedSystems);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat.previous")), kSavedPlanets);
        QCOMPARE(SystemList()->count(), 1);

        // The undone update is the last one now, after another restart too.
        run.Restart();
        PressLastUpdateKey();
        QTRY_VERIFY(SummaryShown());
        // The counts stay turned round after the restart: the server's catalogue is now the
        // .previous pair, so the way leads from two systems to one.
        QCOMPARE(Changes(), QStringLiteral("Systems: 1 added, 2 removed, 0 changed. Planets: 1 added, 2 "
                                           "removed, 0 changed."));
        QVERIFY(UndoButton()->isEnabled());

        // Without the pair whole, there is nothing to show.
        QVERIFY(QFile::remove(QStringLiteral("planets.dat.previous")));
        run.Restart();
        PressLastUpdateKey();
        // A window that is not shown proves little while work could still open it, so the test
        // first makes sure no update is under way.
        QVERIFY(!run.TheCatalogue().Updating());
        QVERIFY(!SummaryShown());
    }

    // Three updates in a row: the first has no tags to send, the second sends both and gets 304
    // twice, the third gets 304 for the systems and a new answer for the planets. Requests() is
    // emptied between them, so their entries do not mix.
    void anUnchangedCatalogueIsNotDownloadedAgain()
    {
        Server server;
        KestraneRun run(kLocalSystems, kLocalPlanets, Config(server.server.Base()));
        Update();
        QTRY_VERIFY(SummaryWindow()->isVisible());
        const std::vector<std::string> first = server.Requests();
        QCOMPARE(first.size(), std::size_t{2});
        // The double spaces show that no If-None-Match was sent: nothing had been downloaded yet.
        QVERIFY(first[0] == "/useful/systems.php  200" && first[1] == "/useful/planets.php  200");
        const QString systemsTag = QString::fromStdString(AnswerETag(kServerSystems, true));
        const QString planetsTag = QString::fromStdString(AnswerETag(kServerPlanets, true));
        const QByteArray state = testsupport::ReadFile(QStringLiteral("update-state.conf"));
        QVERIFY(state.contains("SystemsETag=" + systemsTag.toLatin1()));
        QVERIFY(state.contains("PlanetsETag=" + planetsTag.toLatin1()));

        // Both unchanged: 304 twice, no file touched.
        const QDateTime systemsWritten = QFileInfo(QStringLiteral("systems.dat")).lastModified();
        const QDateTime planetsWritten = QFileInfo(QStringLiteral("planets.dat")).lastModified();
        const QDateTime previousWritten = QFileInfo(QStringLiteral("systems.dat.previous")).lastModified();
        Update();
        QCOMPARE(Changes(), QStringLiteral("The catalogue is up to date."));
        QCOMPARE(server.Requests(),
                 (std::vector<std::string>{"/useful/systems.php " + systemsTag.toStdString() + " 304",
                                           "/useful/planets.php " + planetsTag.toStdString() + " 304"}));
        QCOMPARE(QFileInfo(QStringLiteral("systems.dat")).lastModified(), systemsWritten);
        QCOMPARE(QFileInfo(QStringLiteral("planets.dat")).lastModified(), planetsWritten);
        QCOMPARE(QFileInfo(QStringLiteral("systems.dat.previous")).lastModified(), previousWritten);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("update-state.conf")), state);
        QCOMPARE(SystemList()->count(), 2);
        QCOMPARE(Form2->Planets().GetCount(), 2);

        // Only the planets changed: only they are downloaded and saved.
        server.Set("planets", "|30|1|2|20|3|b I|Gas giant|");
        Update();
        QTRY_COMPARE(Changes(), QStringLiteral("Systems: 0 added, 0 removed, 0 changed. Planets: 0 added, "
                                               "1 removed, 0 changed."));
        QCOMPARE(server.Requests()[0], "/useful/systems.php " + systemsTag.toStdString() + " 304");
        QCOMPARE(QFileInfo(QStringLiteral("systems.dat")).lastModified(), systemsWritten);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat")),
                 QByteArray("|30|1|2|20|3|b I|Gas giant|"));
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat.previous")), kSavedPlanets);
        QCOMPARE(SystemList()->count(), 2);
        QCOMPARE(Form2->Planets().GetCount(), 1);
    }

    // Without an ETag or a date from the server there is nothing to send back, so the second
    // update downloads both answers again. It finds them equal to the files and says "Nothing
    // changed.", where two 304 answers give "The catalogue is up to date."
    void aServerWithoutValidatorsGetsPlainRequests()
    {
        webtest::TestServer server;
        std::vector<std::string> conditions;
        std::mutex mutex;
        for (const auto& [path, answer] : {std::pair{"/useful/systems.php", kServerSystems},
                                           std::pair{"/useful/planets.php", kServerPlanets}}) {
            // The handler outlives this loop and its temporary pairs, so it captures its own copy
            // of the text.
            const std::string body = answer;
            server.http.Get(path, [&, body](const httplib::Request& request, httplib::Response& response) {
                const std::lock_guard lock(mutex);
                // The two headers are joined, so an entry is empty just when neither carried a
                // value. Two updates of two catalogues make the four empty entries expected below.
                conditions.push_back(request.get_header_value("If-None-Match") +
                                     request.get_header_value("If-Modified-Since"));
                response.set_content(body, "application/octet-stream");
            });
        }
        server.Start();
        KestraneRun run(kLocalSystems, kLocalPlanets, Config(server.Base()));
        Update();
        Update();
        QCOMPARE(conditions, (std::vector<std::string>{"", "", "", ""}));
        QTRY_COMPARE(Changes(), QStringLiteral("Nothing changed."));
    }

    // The run comes first here, because the server's answers are built from the sample files it
    // puts in the current directory.
    void screenshot()
    {
        // The sample galaxy, updated from a server that has 40 systems more,
        // two fewer and one renamed.
        KestraneRun run(KestraneRun::SeedFrom{QStringLiteral(KESTRANE_SOURCE_DIR "/sample")});
        CSystem_List local;
        local.Load("systems.dat");
        CSystem_List served;
        for (int32_t i = 0; i < local.GetCount(); ++i) {
            const int32_t id = local.GetId(i);
            // Leaving out ids 1 and 2 gives the two removed systems, and id 3 gets the new name;
            // the others are passed on as they are.
            if (id > 2)
                served.Add(id, id == 3 ? "Aroudil Junction" : local.GetName(i), local.GetDescription(i),
                           local.GetX(i), local.GetY(i));
        }
        // The multiplications spread the new systems without random numbers, so the picture is the
        // same each time. x stays within -450 to 449 and y within -400 to 399: i = 10 gives 970 %
        // 900 - 450 = -380 and 530 % 800 - 400 = 130.
        for (int16_t i = 0; i < 40; ++i)
            served.Add(90000 + i, ("New " + std::to_string(i)).c_str(), "",
                       static_cast<int16_t>((i * 97) % 900 - 450),
                       static_cast<int16_t>((i * 53) % 800 - 400));
        CPlanet_List planets;
        planets.Load("planets.dat");
        Server server;
        server.Set("systems", SystemsAnswer(served));
        server.Set("planets", PlanetsAnswer(planets));
        // Written while the program is already running, so the update has to read the address at
        // the click and not at the start.
        testsupport::WriteFile(QStringLiteral("config.conf"), Config(server.server.Base()));
        Update();
        QTRY_VERIFY(SummaryWindow()->isVisible());

        const QImage main = Form1->grab().toImage();
        const QImage summary = SummaryWindow()->grab().toImage();
        // The windows stand side by side with 8 white pixels between them. The height is the main
        // window's, so a taller summary would be cut off at the bottom.
        QImage both(main.width() + summary.width() + 8, main.height(), QImage::Format_RGB32);
        both.fill(Qt::white);
        {
            // The braces end the painter before the image is turned into a pixmap.
            QPainter painter(&both);
            painter.drawImage(0, 0, main);
            painter.drawImage(main.width() + 8, 0, summary);
        }
        // SaveScreenshot is given a widget, so a label of the image's size carries the joined
        // picture.
        QLabel shot;
        shot.setPixmap(QPixmap::fromImage(both));
        shot.resize(both.size());
        QVERIFY(!testsupport::SaveScreenshot(shot, QStringLiteral("update_summary")).isEmpty());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// here, after the class.
KESTRANE_TEST_MAIN(UpdateSummaryTest)
#include "update_summary_test.moc"
