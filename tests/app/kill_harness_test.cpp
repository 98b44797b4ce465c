// Kills the real program, at seeded random moments, while it updates its
// catalogues from a loopback server, while it saves its preferences, while
// the player types a bookmark's note that is saved as it goes, and while it
// saves a route, then starts it again on what was left: every start must read
// either the old or the new file, whole, and leave no file of a killed run
// behind.
//
// KESTRANE_KILL_RUNS sets the number of kills of each kind (a short run by
// default; 200 or more for a thorough one, with QTEST_FUNCTION_TIMEOUT raised
// to match, in milliseconds), KESTRANE_KILL_SEED the seed.

#include "app/Globals.h"
#include "app/essai3.h"
#include "common/FolderLock.h"
#include "bookmarks/BookmarkForm.h"
#include "store/BookmarkList.h"
#include "store/Catalogue.h"
#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "platform/Application.h"
#include "platform/ListBox.h"
#include "route/RoutePlanner.h"
#include "settings/Unit3.h"
#include "tests/app/AppControls.h"
#include "tests/support/TestSupport.h"
#include "tests/web/FaultServer.h"
#include "viewer/Unit2.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

namespace {

using webtest::Fault;

// Fields run id, x, y, name, description. The server's answer below puts name and description
// before x and y, so a saved file is never the answer's own bytes; the tests read the new files
// back from the folder after one whole update instead.
const QByteArray kOldSystems = "|1|0|0|Home|Local one|2|5|5|Away|Local two|";
// One planet against the 80000 of the new file, so the count a start prints tells which planets
// file it read.
const QByteArray kOldPlanets = "|5|1|1|1|2|Home I|Local planet|";

// A catalogue large enough that downloading and saving it takes a while, so
// that kills land in every step.
std::string NewSystemsAnswer()
{
    // Coordinates stay inside the galaxy: i % 900 - 450 gives -450 to 449 and i % 700 - 350 gives
    // -350 to 349. System 1 lies at (-449, -349).
    std::string answer = "|";
    for (int i = 1; i <= 40000; ++i)
        answer += std::to_string(i) + "|System " + std::to_string(i) + "|A system far away, number " +
                  std::to_string(i) + "|" + std::to_string(i % 900 - 450) + "|" +
                  std::to_string(i % 700 - 350) + "|";
    return answer;
}

std::string NewPlanetsAnswer()
{
    // Integer division puts the planets in pairs: i / 2 + 1 gives system 2 for both planet 2 and
    // planet 3.
    std::string answer = "|";
    for (int i = 1; i <= 80000; ++i)
        answer += std::to_string(i) + "|1|2|" + std::to_string(i / 2 + 1) + "|3|Planet " + std::to_string(i) +
                  "|A planet of system " + std::to_string(i / 2 + 1) + "|";
    return answer;
}

// A bookmarks file big enough that saving it takes a while: the bookmark of
// Home, whose note is typed, and many of systems no longer in the catalogue.
constexpr int kOtherBookmarks = 20000;
// The state before typing starts. The child appends to it, so the later versions of the note all
// begin with these letters.
const QString kOldNote = QStringLiteral("Old");
// Typed in two bursts with a pause between them, long enough for the note
// to be saved; the window is then hidden, which saves it at once.
const QString kFirstBurst = QStringLiteral(" note, \"typed\"");
// Together the bursts hold what CSV has to quote: a comma and quotation marks in the first, a line
// break in this one. A saver that wrote them plainly would split the row and change the count or
// the note read back.
const QString kSecondBurst = QStringLiteral(" = 1\nsecond line");

// Home comes first because the child's bookmarks role reports the note of bookmark 0. The other
// ids start at 1000, clear of ids 1 and 2 in the old catalogue. At about 420 bytes a row, 20000
// rows make a file of over 8 million bytes.
QByteArray OldBookmarks()
{
    QByteArray bytes = "id,name,x,y,note\r\n1,Home,0,0," + kOldNote.toUtf8() + "\r\n";
    const QByteArray note(400, 'n');
    for (int i = 0; i < kOtherBookmarks; ++i)
        bytes += QByteArray::number(1000 + i) + ",Gone " + QByteArray::number(i) + ",1,2," + note + "\r\n";
    return bytes;
}

// An unset, unreadable, zero or negative value gives the short run of 8, so a test can't pass by
// making no kills.
int RunsOfEachKind()
{
    const int runs = qEnvironmentVariableIntValue("KESTRANE_KILL_RUNS");
    return runs > 0 ? runs : 8;
}

unsigned KillSeed()
{
    // The flag is tested, not the value, so that 0 is a usable seed. Unset or unreadable text
    // falls back to the fixed seed, which keeps default runs repeatable.
    bool ok = false;
    const unsigned seed = qEnvironmentVariable("KESTRANE_KILL_SEED").toUInt(&ok);
    return ok ? seed : 20261215u;
}

// The names in the working folder, sorted.
QStringList Listing()
{
    // Hidden names must be included: the temporary files that KillPoint() looks for start with a
    // dot. The sorting lets callers compare the result directly with a list written in name order.
    return QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

// The harness's child: the program started as its entry routine starts it,
// with one action. Prints "ready" just before the action, and the counts it
// read when only started.
class Child
{
public:
    // Never returns: whichever role is given, control ends in std::_Exit, so no test of this class
    // runs in a child. The start and bookmarks roles print what they read; the others call
    // Ready(), act and then print the message boxes that came up.
    static void Run(const QByteArray& role)
    {
        // Made before the folder is locked or read, so that it is in place for a message box shown
        // during start-up. The texts it gathers are printed as report lines at the end.
        testsupport::MessageBoxAnswerer answerer;
        // The cast is unchecked: it holds only if the test's main created a platform::Application.
        auto* app = static_cast<platform::Application*>(qApp);
        static Catalogue catalogue;
        // As the program does: the folder is locked before anything is read.
        catalogue.HoldFolder(std::make_unique<FolderLock>("kestrane.lock"));
        // The global windows used below, Form1, Form2, PrefForm, RouteForm and BookmarkForm, are
        // touched only after this call.
        CreateKestraneWindows(*app, catalogue);
        Form1->LoadCatalogue(0);
        Form1->show();
        // Prints two lines, and the parent picks one by its first word: Start() asks for "systems
        // " and the route test for "route ".
        if (role == "start") {
            std::printf("systems %d planets %d\n", Form1->Systems.GetCount(), Form2->Planets().GetCount());
            std::printf("route %d\n", RouteForm->CurrentRoute().Count());
            // std::_Exit need not write out buffered output, so without this flush the parent
            // could find no counts at all.
            std::fflush(stdout);
            std::_Exit(0);
        } else if (role == "bookmarks") {
            // Count and note are read only once loading has ended; earlier, the count could fall
            // short of what the file holds.
            catalogue.Bookmarks().WaitForLoad();
            const BookmarkList& bookmarks = catalogue.Bookmarks();
            // The note goes out in hex because it may hold a line break, and the parent splits the
            // output at line breaks. "Old" is printed as 4f6c64.
            std::printf("bookmarks %d note %s\n", bookmarks.Count(),
                        bookmarks.Count() > 0
                            ? QByteArray::fromStdString(bookmarks.At(0).note).toHex().constData()
                            : "");
            std::fflush(stdout);
            std::_Exit(0);
        } else if (role == "route") {
            // Removing the first stop is the change that gets saved: 30000 stops become 29999, and
            // the stops after it move up by one.
            RouteForm->Open();
            testsupport::Control<platform::ListBox>(RouteForm, QStringLiteral("RouteStops"))->Select(0);
            // Opening the window and choosing the stop are done by now, so the parent's clock
            // covers the removal and its save, not the preparation.
            Ready();
            QTest::mouseClick(testsupport::Control<QPushButton>(RouteForm, QStringLiteral("RemoveButton")),
                              Qt::LeftButton);
        } else if (role == "note") {
            // The shortcut below is a key press sent to the main window, so that window is made
            // active first. A failure is printed as a report and the run goes on; RunChild() skips
            // that line while it waits for "ready".
            Form1->activateWindow();
            if (!QTest::qWaitForWindowActive(Form1))
                std::printf("report the main window was not activated\n");
            QTest::keyClick(Form1, Qt::Key_B, Qt::ControlModifier);
            auto* note = testsupport::Control<QPlainTextEdit>(BookmarkForm, QStringLiteral("BookmarkNote"));
            note->setFocus();
            // Typing must append. With the cursor at the start the note would end in "Old" and
            // match none of the versions the parent knows.
            note->moveCursor(QTextCursor::End);
            Ready();
            QTest::keyClicks(note, kFirstBurst);
            // The extra 300 ms let the delayed save run its course, so a third state can be found
            // on disk: the old note with only the first burst added.
            QTest::qWait(BookmarkList::kNoteSaveDelayMs + 300);
            // Line by line: the test library types no line break itself.
            const QStringList lines = kSecondBurst.split(QLatin1Char('\n'));
            // The second burst splits into " = 1" and "second line"; Return is pressed before each
            // piece but the first, which puts back the one line break.
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(note, Qt::Key_Return);
                QTest::keyClicks(note, lines[i]);
            }
            QTest::keyClick(BookmarkForm, Qt::Key_Escape);
        } else if (role == "update") {
            // No wait follows the click: the child exits once it returns, so this role relies on
            // the update being over by then. The size check after the parent's first whole run
            // would show if it were not.
            Ready();
            QTest::mouseClick(UpdateButton(), Qt::LeftButton);
        } else if (role == "undo") {
            // Calls the catalogue itself, without a button or a window, so the time measured is
            // that of the undo alone.
            Ready();
            catalogue.UndoLastUpdate();
        } else if (role == "save") {
            // Flips the option before saving, so that the new file differs from the old one. With
            // the tests' settings, EnableAutoSystemMapAtStartup goes from 0 to 1. The flip comes
            // before Ready(), so a kill can't fall ahead of it.
            Form1->SetShowClickedSystem(!Form1->ShowClickedSystem());
            Ready();
            QTest::mouseClick(testsupport::Control<QPushButton>(PrefForm, QStringLiteral("SaveButton")),
                              Qt::LeftButton);
        }
        for (const QString& report : answerer.texts)
            std::printf("report %s\n", qPrintable(report));
        std::fflush(stdout);
        // No teardown: the parent only needs what is on disk.
        std::_Exit(0);
    }

private:
    // The parent starts its clock on this line. Output to a pipe is held back in a buffer, so
    // without the flush the line would arrive only when the child ends, and the kill would come
    // too late.
    static void Ready()
    {
        std::printf("ready\n");
        std::fflush(stdout);
    }
};

// One file's state as a start finds it.
enum class Version
{
    // Byte for byte what the test wrote before the child started.
    Old,
    // Byte for byte what an undisturbed run saved.
    New,
    // Neither of the two, such as a file cut short or a mixture; a test fails on it.
    Other,
};

} // namespace

// The kill tests share one scheme. A child runs once undisturbed, which gives the new file and its
// duration; then each run resets the folder, kills a child after a random delay, sorts what is
// left into old or new, starts the program again and checks what it read and which files remain.
// Parent and children meet only in the working folder, which the children inherit from this
// process.
class KillHarnessTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the tests, and harness and child are the same executable. With a
    // role set, control goes into Child::Run() and stays there; otherwise a child would run the
    // kill tests itself and start children of its own.
    void initTestCase()
    {
        const QByteArray role = qgetenv("KESTRANE_KILL_ROLE");
        if (!role.isEmpty())
            Child::Run(role);
        // Children get a copy of this environment, so clearing the proxies here makes their
        // requests go straight to the loopback server.
        for (const char* name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
    }

    void killsDuringAnUpdateLeaveOldOrNewCataloguesWhole()
    {
        // Lives until the test ends, as the children of later runs download from it too. Its
        // address reaches them through config.conf.
        const webtest::FaultServer server(Fault::Answer, NewSystemsAnswer(), NewPlanetsAnswer());
        const QByteArray config =
            "DataServerAddress=" + QByteArray::fromStdString(server.Base()) + "\r\nNote=kept by hand\r\n";
        testsupport::TempWorkDir folder;

        // One whole update first: the new files, and how long it takes.
        Prepare(config);
        // A negative delay means no kill. The time returned, in microseconds, sets the range of
        // the random delays below.
        const qint64 whole = RunChild("update", -1);
        const QByteArray newSystems = testsupport::ReadFile(QStringLiteral("systems.dat"));
        const QByteArray newPlanets = testsupport::ReadFile(QStringLiteral("planets.dat"));
        // The old files are shorter than 100 bytes each, so these sizes can't be reached unless
        // both downloads were saved. It also rules out a whole of -1, which RunChild() returns
        // when the child did not start.
        QVERIFY2(newSystems.size() > 100000 && newPlanets.size() > 100000, "the update did not save");
        QCOMPARE(Listing(), ExpectedListing(true));

        std::mt19937 random(KillSeed());
        // Counts the runs by where their kill landed, for the summary only.
        std::map<QString, int> killPoints;
        const int runs = RunsOfEachKind();
        for (int run = 0; run < runs; ++run) {
            Prepare(config);
            // Half as long again as a whole run, so that late steps are reached even when a child
            // is slower than the first. If whole is 200000, delays run from 0 to 300000 us, and
            // those past the child's end find the update finished.
            const qint64 delay = std::uniform_int_distribution<qint64>(0, whole + whole / 2)(random);
            RunChild("update", delay);
            const QString context =
                QStringLiteral("run %1, killed %2 us after the click").arg(run).arg(delay);

            // Where the kill landed, as the folder shows it.
            const Version systems = VersionOf("systems.dat", kOldSystems, newSystems);
            const Version planets = VersionOf("planets.dat", kOldPlanets, newPlanets);
            // The two files are judged apart: new systems beside old planets is accepted here, as
            // long as each file is whole.
            QVERIFY2(systems != Version::Other && planets != Version::Other, qPrintable(context));
            killPoints[KillPoint(systems, planets)] += 1;

            // The next start reads what is there, and cleans up.
            const QByteArray counts = Start();
            // The counts must match the files found on disk, mixture included: new systems with
            // old planets must read as "systems 40000 planets 1".
            const QByteArray expected = QByteArray("systems ") + (systems == Version::Old ? "2" : "40000") +
                                        " planets " + (planets == Version::Old ? "1" : "80000") + "\n";
            QVERIFY2(counts == expected,
                     qPrintable(context + QStringLiteral(": ") + QString::fromUtf8(counts)));
            // An exact listing can't be asked for: whether the .previous files and
            // update-state.conf exist depends on how far the update got.
            QVERIFY2(OnlyCatalogueFiles(),
                     qPrintable(context + QStringLiteral(": ") + Listing().join(QLatin1Char(' '))));
        }
        Summarise("update", runs, whole, killPoints);
    }

    void killsDuringAnUndoLeaveOneWholePairInUse()
    {
        const webtest::FaultServer server(Fault::Answer, NewSystemsAnswer(), NewPlanetsAnswer());
        const QByteArray config = "DataServerAddress=" + QByteArray::fromStdString(server.Base()) + "\r\n";
        testsupport::TempWorkDir folder;
        Prepare(config);
        // One real update supplies the bytes of the new pair and of the state file. They are then
        // written back from memory for every run, with no further download.
        RunChild("update", -1);
        const QByteArray newSystems = testsupport::ReadFile(QStringLiteral("systems.dat"));
        const QByteArray newPlanets = testsupport::ReadFile(QStringLiteral("planets.dat"));
        const QByteArray state = testsupport::ReadFile(QStringLiteral("update-state.conf"));
        // Rebuilds the folder as it stands after an update. Prepare() has to come first, since it
        // empties the folder, journals of a killed run included, and writes the old pair, which
        // the new one then replaces.
        const auto updated = [&] {
            Prepare(config);
            testsupport::WriteFile(QStringLiteral("systems.dat"), newSystems);
            testsupport::WriteFile(QStringLiteral("planets.dat"), newPlanets);
            testsupport::WriteFile(QStringLiteral("systems.dat.previous"), kOldSystems);
            testsupport::WriteFile(QStringLiteral("planets.dat.previous"), kOldPlanets);
            testsupport::WriteFile(QStringLiteral("update-state.conf"), state);
        };
        updated();
        const qint64 whole = RunChild("undo", -1);
        // An undo swaps the pairs: the old catalogue is in use again and the new one is kept as
        // .previous. These checks make sure that whole was measured on an undo that really took
        // place.
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), kOldSystems);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat.previous")), newPlanets);

        std::mt19937 random(KillSeed() + 2);
        std::map<QString, int> killPoints;
        const int runs = RunsOfEachKind();
        for (int run = 0; run < runs; ++run) {
            updated();
            const qint64 delay = std::uniform_int_distribution<qint64>(0, whole + whole / 2)(random);
            RunChild("undo", delay);
            const QString context =
                QStringLiteral("run %1, killed %2 us after the click").arg(run).arg(delay);
            // Looked up before Start(), which has to settle an interrupted undo; a journal still
            // there afterwards fails the OnlyCatalogueFiles() check.
            QString point = Listing().contains(QStringLiteral("update-undo.journal"))
                                ? QStringLiteral("undo under way")
                                : QStringLiteral("no undo under way");

            // The next start finds one whole pair in use and the other kept.
            const QByteArray counts = Start();
            // Read after the start, unlike in the update test. A kill may leave the files half
            // swapped, and it is the start that must bring them back to one pair.
            const Version systems = VersionOf("systems.dat", kOldSystems, newSystems);
            const Version planets = VersionOf("planets.dat", kOldPlanets, newPlanets);
            // Stricter than for an update: both files must come from the same pair. As systems is
            // not Other and planets equals it, planets is whole too.
            QVERIFY2(systems != Version::Other && systems == planets, qPrintable(context));
            const bool undone = systems == Version::Old;
            // The pair not in use must survive as well. If the old one is in use, both .previous
            // files must hold the new one, and the other way round, so neither catalogue is lost.
            QVERIFY2(VersionOf("systems.dat.previous", kOldSystems, newSystems) ==
                             (undone ? Version::New : Version::Old) &&
                         VersionOf("planets.dat.previous", kOldPlanets, newPlanets) ==
                             (undone ? Version::New : Version::Old),
                     qPrintable(context));
            const QByteArray expected = undone ? "systems 2 planets 1\n" : "systems 40000 planets 80000\n";
            QVERIFY2(counts == expected,
                     qPrintable(context + QStringLiteral(": ") + QString::fromUtf8(counts)));
            QVERIFY2(OnlyCatalogueFiles(),
                     qPrintable(context + QStringLiteral(": ") + Listing().join(QLatin1Char(' '))));
            killPoints[point + (undone ? QStringLiteral(", old pair in use")
                                       : QStringLiteral(", new pair in use"))] += 1;
        }
        Summarise("undo", runs, whole, killPoints);
    }

    void killsDuringAPreferencesSaveLeaveOldOrNewSettingsWhole()
    {
        const QByteArray oldConfig = "# by hand\r\nEnableAutoSystemMapAtStartup=0\r\nEnableSound=0\r\n";
        // What a save must produce: the comment line and the order stay, the flipped option
        // becomes 1, EnableSound keeps its 0, and the key the old file lacked is added at the end.
        const QByteArray newConfig = "# by hand\r\nEnableAutoSystemMapAtStartup=1\r\nEnableSound=0\r\n"
                                     "EnableAutoEnlightMapAtStartup=0\r\n";
        testsupport::TempWorkDir folder;
        Prepare(oldConfig);
        const qint64 whole = RunChild("save", -1);
        // Checks the literal above against a real save, byte for byte; the runs below rely on it
        // to recognise the new version.
        QCOMPARE(testsupport::ReadFile(QStringLiteral("config.conf")), newConfig);

        std::mt19937 random(KillSeed() + 1);
        std::map<QString, int> killPoints;
        const int runs = RunsOfEachKind();
        for (int run = 0; run < runs; ++run) {
            Prepare(oldConfig);
            const qint64 delay = std::uniform_int_distribution<qint64>(0, whole + whole / 2)(random);
            RunChild("save", delay);
            const QString context =
                QStringLiteral("run %1, killed %2 us after the click").arg(run).arg(delay);
            const Version config = VersionOf("config.conf", oldConfig, newConfig);
            QVERIFY2(config != Version::Other, qPrintable(context));
            // Compared before the start below tidies up. A leftover is allowed at this point and
            // only noted in the kill point.
            const bool stray = Listing() != ExpectedListing();
            QString point =
                config == Version::Old ? QStringLiteral("settings old") : QStringLiteral("settings new");
            if (stray)
                point += QStringLiteral(", temporary file left");
            killPoints[point] += 1;
            // The counts are not looked at here; the start is needed for its cleaning, which the
            // next check verifies.
            Start();
            QVERIFY2(Listing() == ExpectedListing(),
                     qPrintable(context + QStringLiteral(": ") + Listing().join(QLatin1Char(' '))));
        }
        Summarise("preferences save", runs, whole, killPoints);
    }

    void killsWhileANoteIsTypedAndSavedLeaveOldOrNewNotesWhole()
    {
        testsupport::TempWorkDir folder;
        const QByteArray oldBookmarks = OldBookmarks();
        // Both files are written anew for each run, since the run before may have saved the typed
        // note.
        const auto prepare = [&] {
            Prepare("EnableSound=0\r\n");
            testsupport::WriteFile(QStringLiteral("bookmarks.csv"), oldBookmarks);
        };
        prepare();
        const qint64 whole = RunChild("note", -1);
        const QString typedNote = kOldNote + kFirstBurst + kSecondBurst;
        // The three whole notes that can be on disk, keyed by the hex the child prints. A note cut
        // off within a burst, such as "Old no", has no entry and fails the test.
        const std::map<QByteArray, QString> versions = {
            {kOldNote.toUtf8().toHex(), QStringLiteral("note old")},
            {(kOldNote + kFirstBurst).toUtf8().toHex(), QStringLiteral("note saved after the pause")},
            {typedNote.toUtf8().toHex(), QStringLiteral("note new")},
        };
        // The undisturbed run must end with the full text and all 20001 bookmarks, which also
        // proves that the quoting survives a save and a load.
        QCOMPARE(StartFor("bookmarks", "bookmarks "), "bookmarks " + QByteArray::number(kOtherBookmarks + 1) +
                                                          " note " + typedNote.toUtf8().toHex() + "\n");

        std::mt19937 random(KillSeed() + 2);
        std::map<QString, int> killPoints;
        const int runs = RunsOfEachKind();
        for (int run = 0; run < runs; ++run) {
            prepare();
            const qint64 delay = std::uniform_int_distribution<qint64>(0, whole + whole / 2)(random);
            RunChild("note", delay);
            const QString context =
                QStringLiteral("run %1, killed %2 us after the first keystroke").arg(run).arg(delay);
            const bool stray = Listing() != BookmarkListing();
            const QByteArray read = StartFor("bookmarks", "bookmarks ");
            // The count is part of the prefix, so a start that lost even one of the other
            // bookmarks fails here, before the note is looked at.
            const QByteArray prefix = "bookmarks " + QByteArray::number(kOtherBookmarks + 1) + " note ";
            QVERIFY2(read.startsWith(prefix),
                     qPrintable(context + QStringLiteral(": ") + QString::fromUtf8(read)));
            // What follows the prefix is the hex and the line break that StartFor() adds; trimming
            // leaves just the key.
            const auto version = versions.find(read.mid(prefix.size()).trimmed());
            QVERIFY2(version != versions.end(),
                     qPrintable(context + QStringLiteral(": ") + QString::fromUtf8(read)));
            killPoints[version->second + (stray ? QStringLiteral(", temporary file left") : QString())] += 1;
            QVERIFY2(Listing() == BookmarkListing(),
                     qPrintable(context + QStringLiteral(": ") + Listing().join(QLatin1Char(' '))));
        }
        Summarise("note typing", runs, whole, killPoints);
    }

    void killsDuringARouteSaveLeaveTheOldOrTheNewRouteWhole()
    {
        QByteArray oldRoute = "stop,id,name,x,y,leg_seconds,arrive_seconds\r\n";
        // Stops alternate between Home (odd) and Away (even). The first has no leg before it, so
        // its leg time is 0; the others carry the same one, as they cover the same distance there
        // or back.
        for (int stop = 1; stop <= 30000; ++stop)
            oldRoute += QByteArray::number(stop) + (stop % 2 == 1 ? ",1,Home,0,0," : ",2,Away,5,5,") +
                        (stop == 1 ? "0,0" : "36655,0") + "\r\n";
        testsupport::TempWorkDir folder;
        Prepare({}, oldRoute);
        RunChild("route", -1);
        const QByteArray newRoute = testsupport::ReadFile(QStringLiteral("route.csv"));
        // With Home removed, Away becomes stop 1 and its leg time must drop to 0. This shows that
        // the route was worked out afresh, not just cut.
        QVERIFY(newRoute.startsWith("stop,id,name,x,y,leg_seconds,arrive_seconds\r\n1,2,Away,5,5,0,0\r\n"));
        // The run above already removed a stop, so the old route is put back before the run that
        // is timed.
        Prepare({}, oldRoute);
        const qint64 whole = RunChild("route", -1);

        std::mt19937 random(KillSeed() + 2);
        std::map<QString, int> killPoints;
        const int runs = RunsOfEachKind();
        QStringList expected = ExpectedListing() << QStringLiteral("route.csv");
        // route.csv was added at the end but belongs between planets.dat and systems.dat in the
        // sorted Listing().
        expected.sort();
        for (int run = 0; run < runs; ++run) {
            Prepare({}, oldRoute);
            const qint64 delay = std::uniform_int_distribution<qint64>(0, whole + whole / 2)(random);
            RunChild("route", delay);
            const QString context =
                QStringLiteral("run %1, killed %2 us after the click").arg(run).arg(delay);
            const Version route = VersionOf("route.csv", oldRoute, newRoute);
            QVERIFY2(route != Version::Other, qPrintable(context));
            QString point = route == Version::Old ? QStringLiteral("route old") : QStringLiteral("route new");
            if (Listing() != expected)
                point += QStringLiteral(", temporary file left");
            killPoints[point] += 1;
            const QByteArray count = StartFor("start", "route ");
            // Ties the count to the file on disk: an old file must give 30000 stops and a new one
            // 29999.
            QVERIFY2(count == (route == Version::Old ? "route 30000\n" : "route 29999\n"),
                     qPrintable(context + QStringLiteral(": ") + QString::fromUtf8(count)));
            QVERIFY2(Listing() == expected,
                     qPrintable(context + QStringLiteral(": ") + Listing().join(QLatin1Char(' '))));
        }
        Summarise("route save", runs, whole, killPoints);
    }

private:
    static QStringList BookmarkListing()
    {
        // Must stay in name order, because it is compared directly with the sorted Listing().
        return {QStringLiteral("bookmarks.csv"), QStringLiteral("config.conf"),
                QStringLiteral("kestrane.lock"), QStringLiteral("planets.dat"),
                QStringLiteral("systems.dat")};
    }

    static void Prepare(const QByteArray& config, const QByteArray& route = {})
    {
        // Hidden leftovers go too, as Listing() includes them; otherwise a temporary file of one
        // run would be counted against the next.
        for (const QString& name : Listing())
            QFile::remove(name);
        testsupport::WriteFile(QStringLiteral("systems.dat"), kOldSystems);
        testsupport::WriteFile(QStringLiteral("planets.dat"), kOldPlanets);
        testsupport::WriteFile(QStringLiteral("config.conf"), config);
        // Without a route no route.csv is written, so the other tests' listings don't contain one.
        // The settings file is written even when config is empty.
        if (!route.isEmpty())
            testsupport::WriteFile(QStringLiteral("route.csv"), route);
    }

    // The files a start leaves; after an update, with the catalogue it
    // replaced and what the server said.
    static QStringList ExpectedListing(bool updated = false)
    {
        // Both lists are in name order, to be compared with Listing() as they are.
        if (updated)
            return {QStringLiteral("config.conf"),      QStringLiteral("kestrane.lock"),
                    QStringLiteral("planets.dat"),      QStringLiteral("planets.dat.previous"),
                    QStringLiteral("systems.dat"),      QStringLiteral("systems.dat.previous"),
                    QStringLiteral("update-state.conf")};
        return {QStringLiteral("config.conf"), QStringLiteral("kestrane.lock"), QStringLiteral("planets.dat"),
                QStringLiteral("systems.dat")};
    }

    // Nothing but the program's own files: no temporary file, no journal.
    static bool OnlyCatalogueFiles()
    {
        // The full list serves as the set of allowed names, not as a demand: only the two
        // catalogue files have to be there.
        const QStringList expected = ExpectedListing(true);
        for (const QString& name : Listing())
            if (!expected.contains(name))
                return false;
        return Listing().contains(QStringLiteral("systems.dat")) &&
               Listing().contains(QStringLiteral("planets.dat"));
    }

    // Starts the program for role in the working folder. With a delay, kills
    // it that many microseconds after it is ready; without one, lets it end
    // and returns how long its action took, in microseconds.
    static qint64 RunChild(const char* role, qint64 killAfter)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // This variable is what turns the new process into a child, in initTestCase().
        environment.insert(QStringLiteral("KESTRANE_KILL_ROLE"), QString::fromLatin1(role));
        child.setProcessEnvironment(environment);
        // The child's errors show up among the harness's own, while its standard output stays
        // readable here.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        // The only case that gives a negative result.
        if (!child.waitForStarted(30000))
            return -1;
        // "ready" comes just before the action; the test library's own
        // lines may come first.
        for (bool ready = false; !ready;) {
            // Waits for a whole line, as output can arrive in pieces. If the child ends or stays
            // silent for 60 seconds, the loop is left and the clock starts without a "ready".
            while (!child.canReadLine() && child.waitForReadyRead(60000)) {
            }
            if (!child.canReadLine())
                break;
            ready = child.readLine().trimmed() == "ready";
        }
        QElapsedTimer clock;
        clock.start();
        if (killAfter >= 0) {
            // Spins instead of sleeping, since a sleep may overrun by far more than the
            // microseconds in which these delays are counted.
            while (clock.nsecsElapsed() / 1000 < killAfter) {
            }
            child.kill(); // SIGKILL, to this child only
            // The folder may be examined only once the process is gone; until then it could still
            // be writing.
            child.waitForFinished(30000);
            return killAfter;
        }
        child.waitForFinished(120000);
        // The clock stops when the process has ended, so the time includes the child's exit as
        // well as its action.
        return clock.nsecsElapsed() / 1000;
    }

    // Starts the program on the folder as it is; returns what it read.
    static QByteArray Start() { return StartFor("start", "systems "); }

    // Starts the program for role; returns its line that starts with said.
    static QByteArray StartFor(const char* role, const QByteArray& said)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KESTRANE_KILL_ROLE"), QString::fromLatin1(role));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        // No "ready" is awaited, as the roles used here print their result and exit. The output
        // gathers in QProcess and is read afterwards.
        child.waitForFinished(60000);
        // Only the counts: the test library prints its own lines too.
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            // The first match is returned with its line break put back, so callers compare with
            // text such as "route 30000\n".
            if (line.startsWith(said))
                return line + '\n';
        }
        // A child that crashed or printed no such line gives an empty answer, which fails the
        // callers' comparisons.
        return {};
    }

    static Version VersionOf(const char* file, const QByteArray& old, const QByteArray& now)
    {
        const QByteArray bytes = testsupport::ReadFile(QString::fromLatin1(file));
        // Whole contents are compared, so a file with the right length but mixed contents counts
        // as Other.
        if (bytes == old)
            return Version::Old;
        return bytes == now ? Version::New : Version::Other;
    }

    static QString KillPoint(Version systems, Version planets)
    {
        // Names the step the kill fell into from the files lying about, so it must run before the
        // next start. The caller has ruled out Version::Other, since whatever is not old is called
        // new here. New systems with a planets temporary file gives "systems new, planets old,
        // planets being written".
        bool kept = false;
        bool systemsTemporary = false;
        bool planetsTemporary = false;
        for (const QString& name : Listing()) {
            kept = kept || (name.startsWith(QStringLiteral(".systems.dat.")) &&
                            name.contains(QStringLiteral("kept")));
            systemsTemporary = systemsTemporary || (name.startsWith(QStringLiteral(".systems.dat.")) &&
                                                    name.endsWith(QStringLiteral(".tmp")));
            planetsTemporary = planetsTemporary || (name.startsWith(QStringLiteral(".planets.dat.")) &&
                                                    name.endsWith(QStringLiteral(".tmp")));
        }
        QString point = QStringLiteral("systems ") + (systems == Version::Old ? "old" : "new") +
                        QStringLiteral(", planets ") + (planets == Version::Old ? "old" : "new");
        if (kept)
            point += QStringLiteral(", snapshot");
        if (systemsTemporary)
            point += QStringLiteral(", systems being written");
        if (planetsTemporary)
            point += QStringLiteral(", planets being written");
        return point;
    }

    static void Summarise(const char* what, int runs, qint64 whole, const std::map<QString, int>& killPoints)
    {
        // Only informs; nothing is checked. It shows whether the kills were spread over the steps
        // or bunched in a few, which calls for more runs.
        qInfo("%s: %d kills over %lld us, %zu kill points:", what, runs, static_cast<long long>(whole),
              killPoints.size());
        for (const auto& [point, count] : killPoints)
            qInfo("  %4d  %s", count, qPrintable(point));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for Q_OBJECT to
// link.
KESTRANE_TEST_MAIN(KillHarnessTest)
#include "kill_harness_test.moc"
