// The zoomable map in the main window, driven through real wheel, key and
// mouse events: zoom around the pointer or the centre, drag to pan, clicks on
// zoomed dots, and level 1 given back unchanged.
#include "tests/app/AppFixture.h"

#include "platform/CheckBox.h"
#include "platform/Image.h"
#include "platform/ListBox.h"
#include "platform/sound/Sound.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <cstdlib>

namespace {

constexpr int32_t kRed = 500;
constexpr int32_t kGreen = 4444444;

// Three systems apart from each other, listed b, a, c in the file: a at map
// pixel (100, 150), b at (300, 200), c at (250, 250).
const QByteArray kThreeSystems = "|2|100|100|b|Second|1|-300|200|a|First|3|0|0|c|Third|";
// Two planets of a.
const QByteArray kTwoPlanets = "|11|1|1|1|0|Ash|first|12|2|2|1|4|Brine|second|";

// A short mono 8-bit wave file.
QByteArray Wave(int samples)
{
    QByteArray bytes;
    const auto put = [&bytes](quint32 v, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    bytes.append("RIFF");
    put(36 + static_cast<quint32>(samples), 4);
    bytes.append("WAVEfmt ");
    put(16, 4);
    put(1, 2);    // PCM
    put(1, 2);    // mono
    put(8000, 4); // samples a second
    put(8000, 4); // bytes a second
    put(1, 2);    // bytes a frame
    put(8, 2);    // bits a sample
    bytes.append("data");
    put(static_cast<quint32>(samples), 4);
    bytes.append(QByteArray(samples, static_cast<char>(0x80)));
    return bytes;
}

void UseClickSound()
{
    const QByteArray wave = Wave(80);
    SoundEnabled = 1;
    ClickOnMapSound.data = std::make_unique<char[]>(static_cast<size_t>(wave.size()));
    std::copy(wave.begin(), wave.end(), ClickOnMapSound.data.get());
    ClickOnMapSound.length = static_cast<int32_t>(wave.size());
}

// A wheel turn over the map: 120 a mouse wheel's notch, away from the user
// for positive deltas.
void Wheel(int delta, QPoint at)
{
    QWidget* map = GalaxyPicDisp();
    QWheelEvent event(QPointF(at), QPointF(map->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(map, &event);
}

void Drag(Qt::MouseButton button, QPoint from, QPoint to)
{
    QWidget* map = GalaxyPicDisp();
    QTest::mousePress(map, button, Qt::NoModifier, from);
    QTest::mouseMove(map, (from + to) / 2);
    QTest::mouseMove(map, to);
    QTest::mouseRelease(map, button, Qt::NoModifier, to);
}

QString ZoomShown()
{
    return testsupport::Control<QLabel>(Form1, QStringLiteral("ZoomDisp"))->text();
}

QPoint Readout()
{
    return QPoint(DispXLabel()->text().toInt(), DispYLabel()->text().toInt());
}

QPoint PixelOf(int32_t i)
{
    return Form1->Map().ScreenPoint(Form1->Systems.GetX(i), Form1->Systems.GetY(i));
}

} // namespace

class MapZoomTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SoundShutdown(); }

    void theWheelZoomsAroundThePointer()
    {
        KestraneRun run(kThreeSystems);
        QCOMPARE(ZoomShown(), QString());
        KestraneRun::MoveOverMap(300, 200);
        QCOMPARE(Readout(), QPoint(100, 100));

        Wheel(120, QPoint(300, 200));
        QCOMPARE(Form1->Map().Zoom(), 2);
        QCOMPARE(ZoomShown(), QStringLiteral("2x"));
        // b's dot stays under the pointer; one pixel is now one unit.
        QCOMPARE(PixelOf(1), QPoint(300, 200));
        KestraneRun::MoveOverMap(301, 199);
        QCOMPARE(Readout(), QPoint(101, 101));
        QCOMPARE(KestraneRun::MapPixel(299, 199), kRed);

        // A touchpad's small steps add up to notches.
        for (int k = 0; k < 3; ++k)
            Wheel(40, QPoint(300, 200));
        QCOMPARE(Form1->Map().Zoom(), 4);
        Wheel(30, QPoint(300, 200));
        QCOMPARE(Form1->Map().Zoom(), 4);
        QCOMPARE(PixelOf(1), QPoint(300, 200));

        // Past the last level nothing changes; turning back zooms out.
        for (int k = 0; k < 8; ++k)
            Wheel(120, QPoint(300, 200));
        QCOMPARE(ZoomShown(), QStringLiteral("32x"));
        QCOMPARE(PixelOf(1), QPoint(300, 200));
        Wheel(-5 * 120, QPoint(300, 200));
        QCOMPARE(ZoomShown(), QString());
        QCOMPARE(Form1->Map().ViewOrigin(), QPoint(0, 0));
    }

    void theKeysZoomAroundTheCentreFromAnywhereInTheWindow()
    {
        KestraneRun run(kThreeSystems);
        Form1->activateWindow();
        SystemList()->setFocus();
        QTest::keyClick(SystemList(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(ZoomShown(), QStringLiteral("2x"));
        QCOMPARE(PixelOf(2), QPoint(250, 250)); // c, the origin, at the centre
        QTest::keyClick(Memo1(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(ZoomShown(), QStringLiteral("4x"));
        QTest::keyClick(AboutButton(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(ZoomShown(), QStringLiteral("2x"));
        QTest::keyClick(SystemList(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(SystemList(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(ZoomShown(), QStringLiteral("8x"));
        QTest::keyClick(SystemList(), Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(ZoomShown(), QStringLiteral("4x"));
        QTest::keyClick(SystemList(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(ZoomShown(), QString());
        QCOMPARE(Form1->Map().Zoom(), 1);
    }

    void aClickOnAZoomedDotDoesTheWholeClick()
    {
        KestraneRun run(kThreeSystems);
        UseClickSound();
        AutoSysMapCheckBox()->setChecked(true);
        for (int k = 0; k < 3; ++k)
            Wheel(120, QPoint(100, 150));
        QCOMPARE(Form1->Map().Zoom(), 8);
        QCOMPARE(PixelOf(0), QPoint(100, 150));

        // Within 3 pixels of a's zoomed dot at this level, or not at all.
        KestraneRun::ClickMap(104, 150);
        QVERIFY(SysNameDisp()->text().isEmpty());
        const int32_t sounds = SoundPlayCount();
        KestraneRun::ClickMap(102, 152, Qt::RightButton);
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("a"));
        QVERIFY(SystemList()->IsSelected(0));
        QCOMPARE(HighlightedIndex, 0);
        QCOMPARE(KestraneRun::MapPixel(98, 148), kGreen);
        QCOMPARE(KestraneRun::MapPixel(99, 149), kRed);
        QCOMPARE(SoundPlayCount(), sounds + 1);
        QVERIFY(Form2->isVisible());
        QCOMPARE(ViewerSystemId, 1);

        // A pick under way takes the zoomed click.
        QTest::mouseClick(TravelCalculatorButton(), Qt::LeftButton);
        QTest::mouseClick(testsupport::Control<QPushButton>(TravelForm, QStringLiteral("PickSys2Button")),
                          Qt::LeftButton);
        KestraneRun::ClickMap(99, 149);
        QCOMPARE(TravelForm->TargetIndex, 0);
        QVERIFY(TravelForm->isVisible());
        QCOMPARE(testsupport::Control<QLineEdit>(TravelForm, QStringLiteral("Sys2XDisp"))->text(),
                 QStringLiteral("-300"));
        QCOMPARE(SoundPlayCount(), sounds + 2);
    }

    void aDragPansTheZoomedViewInsteadOfClicking()
    {
        KestraneRun run(kThreeSystems);
        UseClickSound();
        QTest::mouseClick(AutoEnlightCheckBox(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, AutoEnlightCheckBox()->height() / 2));
        Wheel(240, QPoint(250, 250));
        QCOMPARE(Form1->Map().ViewOrigin(), QPoint(750, 750));

        // The press is a click on c; the movements only move the view, with
        // c under the pointer all the way.
        const int32_t sounds = SoundPlayCount();
        Drag(Qt::LeftButton, QPoint(250, 250), QPoint(190, 300));
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("c"));
        QCOMPARE(SoundPlayCount(), sounds + 1);
        QCOMPARE(Form1->Map().ViewOrigin(), QPoint(810, 700));
        QCOMPARE(PixelOf(2), QPoint(190, 300));
        QCOMPARE(Readout(), QPoint(0, 0));

        // The middle button drags too; the view stops at the galaxy's edge.
        Drag(Qt::MiddleButton, QPoint(10, 10), QPoint(400, 490));
        QCOMPARE(Form1->Map().ViewOrigin(), QPoint(420, 220));
        Drag(Qt::MiddleButton, QPoint(10, 10), QPoint(499, 499));
        QCOMPARE(Form1->Map().ViewOrigin(), QPoint(0, 0));
        QCOMPARE(Form1->Map().GalaxyAt(0, 0), QPoint(-500, 500));

        // The right button does not drag.
        Drag(Qt::RightButton, QPoint(300, 300), QPoint(200, 200));
        QCOMPARE(Form1->Map().ViewOrigin(), QPoint(0, 0));
    }

    void zoomingFullyOutGivesBackTheMapPixelForPixel()
    {
        KestraneRun run(kThreeSystems);
        KestraneRun::ClickMap(300, 200);
        const QImage levelOne = GalaxyPicDisp()->Picture().copy();
        QCOMPARE(KestraneRun::MapPixel(298, 198), kGreen);

        Wheel(3 * 120, QPoint(77, 430));
        Drag(Qt::LeftButton, QPoint(200, 200), QPoint(260, 180));
        QVERIFY(GalaxyPicDisp()->Picture() != levelOne);
        Wheel(-120, QPoint(10, 10));
        Wheel(-2 * 120, QPoint(480, 20));
        QCOMPARE(Form1->Map().Zoom(), 1);
        QVERIFY(GalaxyPicDisp()->Picture() == levelOne);
        // Level 1's hits with it.
        KestraneRun::ClickMap(98, 148);
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("a"));
    }

    void choosingASystemInTheListWhileZoomedBringsItIntoView()
    {
        KestraneRun run(kThreeSystems);
        Wheel(4 * 120, QPoint(450, 450));
        QVERIFY(!Form1->Map().OnPicture(PixelOf(0)));
        platform::ListBox* list = SystemList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->LineRect(0).center());
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("a"));
        QCOMPARE(PixelOf(0), QPoint(250, 250));
        // The 5 by 5 dot of this level, in its green ring.
        QCOMPARE(KestraneRun::MapPixel(248, 248), kRed);
        QCOMPARE(KestraneRun::MapPixel(247, 247), kGreen);
        QCOMPARE(ZoomShown(), QStringLiteral("16x"));

        // One already in view leaves the view where it is.
        const QPoint origin = Form1->Map().ViewOrigin();
        Drag(Qt::LeftButton, QPoint(250, 250), QPoint(200, 250));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->LineRect(0).center());
        QCOMPARE(Form1->Map().ViewOrigin(), origin + QPoint(50, 0));
    }

    void aReloadKeepsTheLevelAndTheView()
    {
        KestraneRun run(kThreeSystems);
        Wheel(2 * 120, QPoint(120, 140));
        Drag(Qt::LeftButton, QPoint(250, 250), QPoint(230, 240));
        const QPoint origin = Form1->Map().ViewOrigin();
        Form1->LoadCatalogue(0);
        QCOMPARE(Form1->Map().Zoom(), 4);
        QCOMPARE(Form1->Map().ViewOrigin(), origin);
        QCOMPARE(ZoomShown(), QStringLiteral("4x"));
        const QPoint a = PixelOf(0);
        QCOMPARE(KestraneRun::MapPixel(a.x(), a.y()), kRed);
    }

    void aRestingPointerNamesTheDotUnderItAndNothingElse()
    {
        KestraneRun run(kThreeSystems, kTwoPlanets);
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        for (const int notches : {0, 2}) {
            if (notches != 0)
                Wheel(notches * 120, QPoint(100, 150));
            // However long the pointer rests on empty space, nothing shows.
            KestraneRun::MoveOverMap(180, 60);
            QTest::qWait(1000);
            QVERIFY(!QToolTip::isVisible());
            // Within a's hit square, a's name, place and planets; no click.
            const QPoint a = PixelOf(0);
            KestraneRun::MoveOverMap(a.x() + 2, a.y() - 1);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), QStringLiteral("a (-300 , 200)\n2 planets"));
            QVERIFY(SysNameDisp()->text().isEmpty());
            QCOMPARE(HighlightedIndex, -1);
            // Off the dot again, it goes.
            KestraneRun::MoveOverMap(180, 60);
            QTRY_VERIFY(!QToolTip::isVisible());
        }
    }

    void aClickOnTheOverviewCentresTheViewThere()
    {
        KestraneRun run(kThreeSystems);
        Wheel(2 * 120, QPoint(100, 150));
        const QRect overview = Form1->Map().OverviewRect();
        QVERIFY(!overview.isEmpty());
        // Its middle is the galaxy's, to within what one of its pixels spans.
        KestraneRun::ClickMap(overview.center().x() + 1, overview.center().y() + 1);
        KestraneRun::MoveOverMap(kMapCentre, kMapCentre);
        QVERIFY(std::abs(Readout().x()) <= 16 && std::abs(Readout().y()) <= 16);
        QVERIFY(SysNameDisp()->text().isEmpty());
        // Zoomed out there is no overview, and the corner is map again.
        Wheel(-2 * 120, QPoint(250, 250));
        QVERIFY(Form1->Map().OverviewRect().isEmpty());
    }

    void screenshotOfAZoomedMap()
    {
        KestraneRun run(KestraneRun::SeedFrom{QStringLiteral(KESTRANE_SOURCE_DIR "/sample")});
        QCOMPARE(run.Reports().texts, QStringList());
        const CSystem_List& systems = Form1->Systems;
        QVERIFY(systems.GetCount() > 0);
        // Four times closer around the first system in the list, which is
        // then dragged to the middle, clear of the overview, and clicked.
        const QPoint at(MapColumn(systems.GetX(0)), MapRow(systems.GetY(0)));
        Wheel(2 * 120, at);
        const QPoint middle(kMapCentre, kMapCentre);
        Drag(Qt::MiddleButton, middle, middle - (PixelOf(0) - middle));
        KestraneRun::ClickMap(PixelOf(0).x(), PixelOf(0).y());
        QCOMPARE(HighlightedIndex, 0);
        // Nearly every system in view is named.
        int32_t inView = 0;
        for (int32_t i = 0; i < systems.GetCount(); ++i)
            inView += QRect(0, 0, kMapSize, kMapSize).contains(PixelOf(i)) ? 1 : 0;
        qInfo("%d names for %d systems in view", static_cast<int>(Form1->Map().Labels().size()), inView);
        QVERIFY(Form1->Map().Labels().size() * 4 >= static_cast<size_t>(inView) * 3);
        KestraneRun::MoveOverMap(PixelOf(0).x(), PixelOf(0).y());
        const QString shot = testsupport::SaveScreenshot(*Form1, QStringLiteral("zoomed_map"));
        QVERIFY(!shot.isEmpty());
        qInfo("screenshot: %s", qPrintable(shot));
    }
};

KESTRANE_TEST_MAIN(MapZoomTest)
#include "map_zoom_test.moc"
