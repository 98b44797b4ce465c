// The Find System window over the main window, driven with real keys: Ctrl+F,
// typing, Up, Down, Enter and Escape, and the marks it lays over the map.
#include "tests/app/AppFixture.h"

#include "app/FindMarks.h"
#include "find/FindForm.h"
#include "platform/Colour.h"
#include "platform/ListBox.h"
#include "viewer/Unit2.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include <cmath>

namespace {

constexpr int32_t kGreen = 4444444;

// Five systems far apart; Gamma matches "alpha" only through a planet.
const QByteArray kSystems = "|1|-200|200|Alpha||2|200|200|Alphard||3|-200|-200|Beta||"
                            "4|200|-200|Gamma||5|0|0|Korvan||";
const QByteArray kPlanets = "|1|0|0|4|1|Gamma Alphanus||2|0|0|5|1|Korvan I||";

QLineEdit* FindText()
{
    return testsupport::Control<QLineEdit>(FindForm, QStringLiteral("FindText"));
}

platform::ListBox* FindResults()
{
    return testsupport::Control<platform::ListBox>(FindForm, QStringLiteral("FindResults"));
}

QString FindCount()
{
    return testsupport::Control<QLabel>(FindForm, QStringLiteral("FindCount"))->text();
}

QStringList ResultLines()
{
    QStringList lines;
    for (int row = 0; row < FindResults()->count(); ++row)
        lines << FindResults()->Text(row);
    return lines;
}

void OpenFind(QWidget* from)
{
    from->activateWindow();
    if (!QTest::qWaitForWindowActive(from))
        qWarning("the window was not activated");
    QTest::keyClick(from, Qt::Key_F, Qt::ControlModifier);
    if (FindForm->isVisible() && !QTest::qWaitForWindowActive(FindForm))
        qWarning("the Find window was not activated");
}

void Type(const QString& text)
{
    QTest::keyClick(FindText(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(FindText(), Qt::Key_Backspace);
    QTest::keyClicks(FindText(), text);
}

// The map as shown: the picture with whatever lies over it.
QImage ShownMap()
{
    return GalaxyPicDisp()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// One picture: the main window, the Find window beside it, saved as the
// window tests save their screenshots.
bool SaveBothWindows(const QString& name)
{
    const QImage main = Form1->grab().toImage();
    const QImage find = FindForm->grab().toImage();
    QImage both(main.width() + find.width() + 8, main.height(), QImage::Format_RGB32);
    both.fill(Qt::white);
    {
        QPainter painter(&both);
        painter.drawImage(0, 0, main);
        painter.drawImage(main.width() + 8, 0, find);
    }
    QLabel shot;
    shot.setPixmap(QPixmap::fromImage(both));
    shot.resize(both.size());
    const QString saved = testsupport::SaveScreenshot(shot, name);
    qInfo("screenshot: %s", qPrintable(saved));
    return !saved.isEmpty();
}

// The dot corner of the system with this name.
QPoint DotOf(const char* name)
{
    for (int32_t i = 0; i < Form1->Systems.GetCount(); ++i)
        if (qstrcmp(Form1->Systems.GetName(i), name) == 0)
            return QPoint(MapColumn(Form1->Systems.GetX(i)), MapRow(Form1->Systems.GetY(i)));
    return QPoint(-1000, -1000);
}

} // namespace

class FindWindowTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ctrlFOpensTheWindowWithItsTextFocusedFromTheMainWindowAndTheViewer()
    {
        KestraneRun run(kSystems, kPlanets);
        QVERIFY(!FindForm->isVisible());
        OpenFind(Form1);
        QVERIFY(FindForm->isVisible());
        QCOMPARE(FindForm->windowTitle(), QStringLiteral("Find System"));
        QCOMPARE(FindText()->accessibleName(), QStringLiteral("Find text"));
        QCOMPARE(FindResults()->accessibleName(), QStringLiteral("Find results"));
        QCOMPARE(QApplication::focusWidget(), FindText());
        QCOMPARE(FindCount(), QString());
        QCOMPARE(testsupport::OverlappingControls(*FindForm), QStringList());

        // Hidden and shown again from the viewer: the text kept, all selected.
        QTest::keyClicks(FindText(), QStringLiteral("kor"));
        QTest::keyClick(FindText(), Qt::Key_Escape);
        QVERIFY(!FindForm->isVisible());
        Form2->ShowSystem(5);
        OpenFind(Form2);
        QVERIFY(FindForm->isVisible());
        QCOMPARE(FindText()->text(), QStringLiteral("kor"));
        QCOMPARE(FindText()->selectedText(), QStringLiteral("kor"));
        QCOMPARE(QApplication::focusWidget(), FindText());
        QCOMPARE(FindCount(), QStringLiteral("1 system found"));
    }

    void typingFollowsEveryKeystrokeWithRankedResultsAndTheirCount()
    {
        KestraneRun run(kSystems, kPlanets);
        OpenFind(Form1);
        QTest::keyClicks(FindText(), QStringLiteral("ALPHA"));
        QCOMPARE(ResultLines(),
                 QStringList({QStringLiteral("Alpha (-200 , 200)"), QStringLiteral("Alphard (200 , 200)"),
                              QStringLiteral("Gamma (200 , -200) \u2014 planet Gamma Alphanus")}));
        QCOMPARE(FindCount(), QStringLiteral("3 systems found"));
        QTest::keyClick(FindText(), Qt::Key_R);
        QCOMPARE(ResultLines(), QStringList({QStringLiteral("Alphard (200 , 200)")}));
        QCOMPARE(FindCount(), QStringLiteral("1 system found"));
        QTest::keyClick(FindText(), Qt::Key_Z);
        QCOMPARE(ResultLines(), QStringList());
        QCOMPARE(FindCount(), QStringLiteral("No system found"));
        Type(QStringLiteral("  "));
        QCOMPARE(FindCount(), QString());
    }

    void enterGoesToTheCurrentResultAsAClickOnItsLine()
    {
        KestraneRun run(kSystems, kPlanets);
        OpenFind(Form1);
        QTest::keyClicks(FindText(), QStringLiteral("alph"));
        QTest::keyClick(FindText(), Qt::Key_Return);
        QVERIFY(FindForm->isVisible());
        const QPoint alpha = DotOf("Alpha");
        QCOMPARE(SystemList()->currentRow(), 0);
        QVERIFY(SystemList()->IsSelected(0));
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("Alpha"));
        QCOMPARE(SysCoordDisp()->text(), QStringLiteral("(-200 , 200)"));
        QCOMPARE(KestraneRun::MapPixel(alpha.x() + 1, alpha.y()), kGreen);

        // Down moves the result Enter takes; the first one loses the highlight.
        QTest::keyClick(FindText(), Qt::Key_Down);
        QTest::keyClick(FindText(), Qt::Key_Down);
        QTest::keyClick(FindText(), Qt::Key_Up);
        QTest::keyClick(FindText(), Qt::Key_Return);
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("Alphard"));
        QCOMPARE(SystemList()->currentRow(), 1);
        QVERIFY(KestraneRun::MapPixel(alpha.x() + 1, alpha.y()) != kGreen);
        const QPoint alphard = DotOf("Alphard");
        QCOMPARE(KestraneRun::MapPixel(alphard.x() + 1, alphard.y()), kGreen);

        // A click on a result goes there too.
        QTest::mouseClick(FindResults()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          FindResults()->LineRect(2).center());
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("Gamma"));
    }

    void marksRingTheMatchesOnlyAndLeaveTheMapAsItWasWhenGone()
    {
        KestraneRun run(kSystems, kPlanets);
        const QImage picture = GalaxyPicDisp()->Picture().copy();
        const QImage before = ShownMap();
        OpenFind(Form1);
        QTest::keyClicks(FindText(), QStringLiteral("alpha"));
        const QImage marked = ShownMap();
        QCOMPARE(GalaxyPicDisp()->Picture(), picture);

        // Every changed pixel is cyan and within 5 pixels of a matching dot,
        // or orange and within 8 of the first result, which Enter would
        // take; every matching dot has its ring.
        const QList<QPoint> matches{DotOf("Alpha"), DotOf("Alphard"), DotOf("Gamma")};
        const auto checkMarks = [&](const QImage& shown, QPoint current) {
            int cyan = 0;
            int orange = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    if (shown.pixel(x, y) == before.pixel(x, y))
                        continue;
                    if (shown.pixel(x, y) == kCurrentResultColour) {
                        ++orange;
                        QVERIFY(std::max(std::abs(x - current.x()), std::abs(y - current.y())) <= 8);
                        continue;
                    }
                    ++cyan;
                    QCOMPARE(shown.pixel(x, y), kFindMarkColour);
                    bool near = false;
                    for (const QPoint dot : matches)
                        near = near || std::max(std::abs(x - dot.x()), std::abs(y - dot.y())) <= 6;
                    QVERIFY2(near, qPrintable(QStringLiteral("a mark at %1, %2").arg(x).arg(y)));
                }
            QVERIFY(cyan > 0);
            QVERIFY(orange > 0);
            for (const QPoint dot : matches)
                QCOMPARE(shown.pixel(dot.x() + 3, dot.y()), kFindMarkColour);
            QCOMPARE(shown.pixel(current.x() + 6, current.y()), kCurrentResultColour);
        };
        checkMarks(marked, DotOf("Alpha"));
        // Down moves the orange ring to the next result.
        QTest::keyClick(FindText(), Qt::Key_Down);
        checkMarks(ShownMap(), DotOf("Alphard"));
        QTest::keyClick(FindText(), Qt::Key_Up);
        QCOMPARE(ShownMap(), marked);
        for (const char* other : {"Beta", "Korvan"}) {
            const QPoint dot = DotOf(other);
            QCOMPARE(marked.pixel(dot.x() + 3, dot.y()), before.pixel(dot.x() + 3, dot.y()));
        }

        // The hit test is the map's: a click on a ring pixel away from any
        // hit square picks nothing.
        const QPoint alpha = DotOf("Alpha");
        KestraneRun::ClickMap(alpha.x() + 3, alpha.y() - 4);
        QCOMPARE(SysNameDisp()->text(), QString());

        Type(QString());
        QCOMPARE(ShownMap(), before);
        QTest::keyClicks(FindText(), QStringLiteral("alpha"));
        QVERIFY(ShownMap() != before);
        QTest::keyClick(FindText(), Qt::Key_Escape);
        QVERIFY(!FindForm->isVisible());
        QCOMPARE(ShownMap(), before);
        QCOMPARE(GalaxyPicDisp()->Picture(), picture);
    }

    void denseMatchesThinToDotsAndTheSelectionStaysOnTop()
    {
        // A generated galaxy: 20,000 systems spread over the map, every
        // other one a "Vega", the others "Rigel".
        QByteArray systems;
        uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 8) % 1000) - 500;
        };
        for (int i = 1; i <= 20000; ++i) {
            const int x = next();
            const int y = next();
            systems += "|" + QByteArray::number(i) + "|" + QByteArray::number(x) + "|" +
                       QByteArray::number(y) + "|" + (i % 2 == 0 ? "Vega" : "Rigel") + QByteArray::number(i) +
                       "|";
        }
        systems += "|";
        KestraneRun run(systems);
        const QImage before = ShownMap();
        OpenFind(Form1);
        const auto count = [&](const QImage& shown, QRgb colour) {
            int n = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    n += shown.pixel(x, y) == colour ? 1 : 0;
            return n;
        };

        // 10,000 matches: rings would cover the map, so each match shows as
        // its own dot in cyan; the black and the other dots stay.
        Type(QStringLiteral("vega"));
        const QImage dense = ShownMap();
        const int cyan = count(dense, kFindMarkColour);
        // At most the four pixels of each match's dot.
        QVERIFY2(cyan > 10000 && cyan <= 4 * 10000, qPrintable(QString::number(cyan)));
        // A cyan pixel covers a dot's pixel, never the black around it; the
        // only other change is the current result's orange ring.
        const QRgb red = platform::ColourToRgb(kSystemDotColour);
        int strays = 0;
        for (int y = 0; y < dense.height(); ++y)
            for (int x = 0; x < dense.width(); ++x)
                if (dense.pixel(x, y) != before.pixel(x, y))
                    strays += dense.pixel(x, y) == kCurrentResultColour ||
                                      (dense.pixel(x, y) == kFindMarkColour && before.pixel(x, y) == red)
                                  ? 0
                                  : 1;
        QCOMPARE(strays, 0);
        QVERIFY(count(dense, red) > 5000);
        QVERIFY(SaveBothWindows(QStringLiteral("find_dense")));
        QVERIFY(count(dense, kCurrentResultColour) > 0);

        // A rare text keeps its rings: far fewer cyan pixels, each near a match.
        Type(QStringLiteral("rigel3999"));
        QCOMPARE(FindCount(), QStringLiteral("1 system found"));
        const QImage sparse = ShownMap();
        QVERIFY(count(sparse, kFindMarkColour) > 20 && count(sparse, kFindMarkColour) < 100);

        // The selected system's green square stays above the marks.
        Type(QStringLiteral("vega"));
        QTest::keyClick(FindText(), Qt::Key_Return);
        const QPoint selected = Form1->Map().SystemPoint(Form1->Map().Highlighted());
        const QImage withSelection = ShownMap();
        QCOMPARE(withSelection.pixel(selected.x() - 2, selected.y() - 2),
                 platform::ColourToRgb(kHighlightColour));
        QCOMPARE(withSelection.pixel(selected.x() - 1, selected.y() - 1),
                 platform::ColourToRgb(kSystemDotColour));
        QCOMPARE(withSelection.pixel(selected.x() + 1, selected.y() + 1),
                 platform::ColourToRgb(kHighlightColour));

        // Gone with the window, pixel for pixel.
        QTest::keyClick(FindText(), Qt::Key_Escape);
        const QImage after = ShownMap();
        QCOMPARE(count(after, kFindMarkColour), 0);
        QCOMPARE(count(after, kCurrentResultColour), 0);
    }

    void aResultOffAZoomedViewGetsAnArrowAtTheEdge()
    {
        KestraneRun run(kSystems, kPlanets);
        OpenFind(Form1);
        QTest::keyClicks(FindText(), QStringLiteral("alpha"));
        // Zoomed in on the centre: Alpha, up and left, is off the view.
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTest::keyClick(Memo1(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(Memo1(), Qt::Key_Plus, Qt::ControlModifier);
        const QImage zoomed = ShownMap();
        QRect orange;
        for (int y = 0; y < zoomed.height(); ++y)
            for (int x = 0; x < zoomed.width(); ++x)
                if (zoomed.pixel(x, y) == kCurrentResultColour)
                    orange |= QRect(x, y, 1, 1);
        QVERIFY(!orange.isEmpty());
        // In the top-left corner, towards (-200, 200).
        QVERIFY2(orange.right() < 40 && orange.bottom() < 40,
                 qPrintable(QStringLiteral("%1 %2").arg(orange.right()).arg(orange.bottom())));
    }

    void marksFollowTheMapWhenItZooms()
    {
        KestraneRun run(kSystems, kPlanets);
        OpenFind(Form1);
        QTest::keyClicks(FindText(), QStringLiteral("korvan"));
        const QImage atLevelOne = ShownMap();

        // Zoomed in twice around the centre, Korvan (at the origin) stays in
        // view and its ring goes with its dot; the others leave the picture.
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTest::keyClick(Memo1(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(Memo1(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(Form1->Map().Zoom(), 4);
        const QPoint korvan = Form1->Map().ScreenPoint(0, 0);
        const QImage zoomed = ShownMap();
        // The ring grows with the dot: 4 to 5 pixels from the middle of a
        // 3 by 3 dot.
        QCOMPARE(zoomed.pixel(korvan.x() + 4, korvan.y()), kFindMarkColour);
        int marks = 0;
        for (int y = 0; y < zoomed.height(); ++y)
            for (int x = 0; x < zoomed.width(); ++x)
                if (zoomed.pixel(x, y) == kFindMarkColour) {
                    ++marks;
                    QVERIFY(std::max(std::abs(x - korvan.x()), std::abs(y - korvan.y())) <= 6);
                }
        QVERIFY(marks > 0);

        QTest::keyClick(Memo1(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(Form1->Map().Zoom(), 1);
        QCOMPARE(ShownMap(), atLevelOne);
    }

    void aSearchWaitsVisiblyForThePlanetsAndTheIndexThenAnswers()
    {
        KestraneRun run(KestraneRun::AsTheProgram{}, kSystems, kPlanets);
        // Indexed beside the event loop, as a big catalogue is.
        run.TheCatalogue().SetIndexBesideFrom(0);
        // The main window not painted yet, its planets are still to be read.
        FindForm->Open();
        QVERIFY(QTest::qWaitForWindowExposed(FindForm));
        QTest::keyClicks(FindText(), QStringLiteral("alpha"));
        QCOMPARE(FindCount(), QStringLiteral("loading planets..."));
        QCOMPARE(FindForm->cursor().shape(), Qt::BusyCursor);
        QCOMPARE(FindResults()->count(), 0);

        Form1->show();
        QTRY_COMPARE(FindCount(), QStringLiteral("3 systems found"));
        QCOMPARE(ResultLines(),
                 QStringList({QStringLiteral("Alpha (-200 , 200)"), QStringLiteral("Alphard (200 , 200)"),
                              QStringLiteral("Gamma (200 , -200) \u2014 planet Gamma Alphanus")}));
        QCOMPARE(FindForm->cursor().shape(), Qt::ArrowCursor);

        // A reload while the index is being built waits for it, then builds anew.
        testsupport::WriteFile(QStringLiteral("systems.dat"), kSystems + "6|10|10|Alphanova||");
        Form1->LoadCatalogue(0);
        QTRY_COMPARE(FindCount(), QStringLiteral("4 systems found"));
    }

    void anOpenWindowSearchesAReloadedCatalogueAtOnce()
    {
        KestraneRun run(kSystems, kPlanets);
        OpenFind(Form1);
        QTest::keyClicks(FindText(), QStringLiteral("alpha"));
        QCOMPARE(FindCount(), QStringLiteral("3 systems found"));
        testsupport::WriteFile(QStringLiteral("systems.dat"), kSystems + "6|10|10|Alphanova||");
        Form1->LoadCatalogue(0);
        QCOMPARE(FindCount(), QStringLiteral("4 systems found"));
        QCOMPARE(FindResults()->Text(1), QStringLiteral("Alphanova (10 , 10)"));
    }

    void screenshot()
    {
        // The sample galaxy with the window open on a common syllable.
        KestraneRun run(KestraneRun::SeedFrom{QStringLiteral(KESTRANE_SOURCE_DIR "/sample")});
        QVERIFY(Form1->Systems.GetCount() > 0);
        OpenFind(Form1);
        QTest::keyClicks(FindText(), QStringLiteral("or"));
        QVERIFY(FindResults()->count() > 1);
        QTest::keyClick(FindText(), Qt::Key_Return);
        QVERIFY(SaveBothWindows(QStringLiteral("find_system")));
    }
};

KESTRANE_TEST_MAIN(FindWindowTest)
#include "find_window_test.moc"
