// The Find System window over the main window, driven with real keys: Ctrl+F,
// typing, Up, Down, Enter and Escape, and the marks it lays over the map.
#include "tests/app/AppFixture.h"

#include "app/FindMarks.h"
#include "find/FindForm.h"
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

        // Every changed pixel is cyan and within 5 pixels of a matching dot;
        // every matching dot has its ring.
        const QList<QPoint> matches{DotOf("Alpha"), DotOf("Alphard"), DotOf("Gamma")};
        int changed = 0;
        for (int y = 0; y < marked.height(); ++y)
            for (int x = 0; x < marked.width(); ++x) {
                if (marked.pixel(x, y) == before.pixel(x, y))
                    continue;
                ++changed;
                QCOMPARE(marked.pixel(x, y), kFindMarkColour);
                bool near = false;
                for (const QPoint dot : matches)
                    near = near || std::max(std::abs(x - dot.x()), std::abs(y - dot.y())) <= 6;
                QVERIFY2(near, qPrintable(QStringLiteral("a mark at %1, %2").arg(x).arg(y)));
            }
        QVERIFY(changed > 0);
        for (const QPoint dot : matches)
            QCOMPARE(marked.pixel(dot.x() + 3, dot.y()), kFindMarkColour);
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
        QCOMPARE(zoomed.pixel(korvan.x() + 3, korvan.y()), kFindMarkColour);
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
        // One picture: the main window, the Find window beside it.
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
        const QString saved = testsupport::SaveScreenshot(shot, QStringLiteral("find_system"));
        QVERIFY(!saved.isEmpty());
        qInfo("screenshot: %s", qPrintable(saved));
    }
};

KESTRANE_TEST_MAIN(FindWindowTest)
#include "find_window_test.moc"
