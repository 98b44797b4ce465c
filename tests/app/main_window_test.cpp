/*
 * Drives the main window with mouse and key events and checks what the player then sees: list,
 * details panel, map pixels, cursor and the windows it opens. A test that needs the program first
 * creates a KestraneRun, usually with catalogue text, and then uses the global windows and the
 * control helpers while that object lives. Systems are sorted by name on loading, so the indexes
 * checked here, HighlightedIndex among them, follow list order and not file order. The map shows
 * two galaxy units per pixel with (0, 0) at pixel (250, 250) and y pointing up, which is where the
 * pixel numbers in the tests come from.
 */
#include "tests/app/AppFixture.h"

#include "platform/CheckBox.h"
#include "platform/Exception.h"
#include "platform/Image.h"
#include "platform/ListBox.h"
#include "settings/Unit1.h"
#include "settings/Unit3.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <utility>
#include <random>

namespace {

// Colours in the integer form that MapPixel() returns and the Paint functions take, not Qt's QRgb.
constexpr int32_t kBlack = 0;
constexpr int32_t kRed = 500;
constexpr int32_t kGreen = 4444444;

// Three systems apart from each other, listed b, a, c in the file.
const QByteArray kThreeSystems = "|2|100|100|b|Second\\nline two|1|-300|200|a|First|3|0|0|c|Third|";

QString Text(QLabel* label)
{
    return label->text();
}

// The hit test as defined: the first system in list order whose 5 by 5
// square, centred on (250 + x / 2, 250 - y / 2) with the halves truncated,
// holds the pixel.
int32_t ScanForHit(const CSystem_List& systems, int x, int y)
{
    // Offsets from the map's centre in pixels; y is turned round because rows count downwards.
    const int dx = x - 250;
    const int dy = 250 - y;
    for (int32_t i = 0; i < systems.GetCount(); ++i) {
        // Integer division truncates towards zero, so -101 gives -50, not -51. The expected hits
        // of odd negative coordinates depend on this.
        const int hx = systems.GetX(i) / 2;
        const int hy = systems.GetY(i) / 2;
        // Two pixels either way make the square of five. For a system at (100, 100) both halves
        // are 50, so pixel (302, 202), with dx 52 and dy 48, is still a hit and (303, 202) is not.
        if (hx - 2 <= dx && dx <= hx + 2 && hy - 2 <= dy && dy <= hy + 2)
            return i;
    }
    return -1;
}

} // namespace

class MainWindowTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithNothingWhenNoFilesExist()
    {
        // Without arguments the program starts with no catalogue, so the checks below describe an
        // empty window.
        KestraneRun run;
        QCOMPARE(Text(SystemNumber()), QStringLiteral("Total: 0 Systems"));
        QCOMPARE(SystemList()->count(), 0);
        QVERIFY(!SystemList()->isEnabled());
        QVERIFY(!AutoSysMapCheckBox()->isChecked());
        QVERIFY(!AutoEnlightCheckBox()->isChecked());
        QCOMPARE(Form1->AutoSysMap, int16_t{0});
        QCOMPARE(Form1->AutoEnlight, int16_t{0});
        const QImage& map = GalaxyPicDisp()->Picture();
        QCOMPARE(map.size(), QSize(500, 500));
        // Every seventh pixel in both directions is a sample dense enough to notice anything
        // larger than a few dots.
        for (int y = 0; y < 500; y += 7)
            for (int x = 0; x < 500; x += 7)
                QCOMPARE(KestraneRun::MapPixel(x, y), kBlack);
        // A click anywhere only sets the arrow cursor.
        GalaxyPicDisp()->setCursor(Qt::DragMoveCursor);
        KestraneRun::ClickMap(250, 250);
        QCOMPARE(GalaxyPicDisp()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(HighlightedIndex, -1);
        QVERIFY(!Form2->isVisible());
    }

    void startsWithOnlyTheMainWindowShown()
    {
        KestraneRun run(kThreeSystems);
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form2->isVisible());
        QVERIFY(!TravelForm->isVisible());
        QVERIFY(!PrefForm->isVisible());
        QVERIFY(!AboutBox->isVisible());
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Kestrane 1.1"));
        QCOMPARE(Form1->size(), QSize(849, 595));
        // Equal limits mean that the window can't be resized, which keeps the fixed positions on
        // the map valid.
        QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
    }

    void listsTheSystemsByName()
    {
        KestraneRun run(kThreeSystems);
        QCOMPARE(SystemList()->count(), 3);
        // The file lists b, a, c, so this order can only come from sorting.
        QCOMPARE(SystemList()->Text(0), QStringLiteral("a"));
        QCOMPARE(SystemList()->Text(1), QStringLiteral("b"));
        QCOMPARE(SystemList()->Text(2), QStringLiteral("c"));
        QCOMPARE(Text(SystemNumber()), QStringLiteral("Total: 3 Systems"));
        QVERIFY(SystemList()->isEnabled());
    }

    void countsOneSystemInThePlural()
    {
        KestraneRun run("|4|1|1|Solo|x|");
        // Pins the label's exact wording, which doesn't change for a single system.
        QCOMPARE(Text(SystemNumber()), QStringLiteral("Total: 1 Systems"));
    }

    void drawsEachSystemAsATwoByTwoRedDot()
    {
        // (0, 0), (500, -500) and (-1, -1) from the map's worked examples.
        KestraneRun run("|1|0|0|Origin||2|500|-500|Corner||3|-1|-1|Minus|d|");
        // A dot covers its system's column and row and the ones before them: (0, 0) fills columns
        // and rows 249 to 250. (500, -500) falls on column and row 500, just off the map, so only
        // pixel (499, 499) shows. (-1, -1) rounds down to column 249 and row 251 and fills columns
        // 248 to 249, rows 250 to 251.
        const struct
        {
            int x, y;
            int32_t colour;
        } pixels[] = {
            {249, 249, kRed},   {250, 249, kRed},   {249, 250, kRed},   {250, 250, kRed}, // (0, 0)
            {248, 249, kBlack}, {251, 250, kBlack}, {250, 251, kBlack}, {499, 499, kRed},
            {498, 499, kBlack}, {499, 498, kBlack}, {498, 498, kBlack}, // the one visible corner pixel
            {248, 250, kRed},   {249, 251, kRed},   {248, 251, kRed},   // (-1, -1)
            {247, 250, kBlack}, {248, 252, kBlack},
        };
        for (const auto& p : pixels)
            QVERIFY2(KestraneRun::MapPixel(p.x, p.y) == p.colour,
                     qPrintable(QStringLiteral("pixel %1,%2").arg(p.x).arg(p.y)));
    }

    void readsTheMousePositionOutInGalaxyCoordinates()
    {
        KestraneRun run(kThreeSystems);
        // The readout is (x - 250) * 2 and (250 - y) * 2. The last pixel, 499, gives 498 and -498,
        // so 500 is never shown on the right or -500 at the bottom.
        const struct
        {
            int x, y;
            const char* readX;
            const char* readY;
        } cases[] = {
            {250, 250, "0", "0"}, {0, 0, "-500", "500"}, {499, 499, "498", "-498"}, {251, 249, "2", "2"}};
        for (const auto& c : cases) {
            Form1->GalaxyPicDispMouseMove(Qt::NoModifier, c.x, c.y);
            QCOMPARE(Text(DispXLabel()), QString::fromLatin1(c.readX));
            QCOMPARE(Text(DispYLabel()), QString::fromLatin1(c.readY));
        }
        // The cases above call the handler directly; this one sends a real movement, to check that
        // the map is connected to it.
        KestraneRun::MoveOverMap(260, 240);
        QCOMPARE(Text(DispXLabel()), QStringLiteral("20"));
        QCOMPARE(Text(DispYLabel()), QStringLiteral("20"));
    }

    void hitsAFiveByFiveSquare()
    {
        // (0, 0) and (-1, -1), far enough from (-200, 200) to test the edges.
        KestraneRun run("|1|0|0|Origin||2|-200|200|Far||3|-101|-101|Odd||");
        // Far at (-200, 200) has its centre at pixel (150, 150), so 148 to 152 hit and 147 misses.
        // The cases sit on the last pixel inside and the first one outside, where an error of one
        // would show.
        const struct
        {
            int x, y;
            const char* name;
        } cases[] = {
            {252, 252, "Origin"},
            {248, 248, "Origin"},
            {253, 250, nullptr},
            {250, 247, nullptr},
            {150, 150, "Far"},
            {148, 152, "Far"},
            {147, 150, nullptr},
            // x = -101: hx = -50, so the square's centre is column 200, one right of the dot.
            {198, 298, "Odd"},
            {202, 302, "Odd"},
            {197, 300, nullptr},
            {200, 303, nullptr},
        };
        for (const auto& c : cases) {
            // The result is an index into Form1->Systems, or -1 when no square holds the pixel.
            const int32_t i = Form1->PickSystemAt(c.x, c.y);
            if (c.name == nullptr) {
                QVERIFY2(i == -1, qPrintable(QStringLiteral("%1,%2").arg(c.x).arg(c.y)));
            } else {
                QVERIFY2(i >= 0, qPrintable(QStringLiteral("%1,%2").arg(c.x).arg(c.y)));
                QCOMPARE(QString::fromLatin1(Form1->Systems.GetName(i)), QString::fromLatin1(c.name));
            }
        }
    }

    void crowdedMapsPaintEverySystemsDot()
    {
        // Systems piled on each other, odd and negative coordinates, and the
        // four corners of the galaxy; names out of order so that list order
        // and file order differ.
        QByteArray file = "|";
        uint32_t seed = 7;
        // A small generator with a fixed seed, so that the catalogue is the same on every run and
        // platform. The unsigned arithmetic wraps by definition, and the shift drops the low bits,
        // which repeat after few steps.
        const auto next = [&seed](int span) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 8) % static_cast<uint32_t>(span));
        };
        int id = 1;
        // x runs from -31 to -9 and y from 17 to 35, a patch of about 12 by 10 pixels for 120
        // systems, so dots must overlap. With 60 possible names, some are bound to be equal.
        for (int k = 0; k < 120; ++k) {
            const int x = -31 + next(23);
            const int y = 17 + next(19);
            file += QByteArray::number(id++) + "|" + QByteArray::number(x) + "|" + QByteArray::number(y) +
                    "|N" + QByteArray::number(next(60)) + "||";
        }
        // At 500 a dot's column lies just off the map, and at -500 part of the dot does, so the
        // clipping at the edges is covered too.
        for (const auto& [x, y] : {std::pair{-500, -500}, {500, 500}, {-500, 500}, {500, -500}, {-499, 499}})
            file +=
                QByteArray::number(id++) + "|" + QByteArray::number(x) + "|" + QByteArray::number(y) + "|C||";
        KestraneRun run(file);
        const CSystem_List& systems = Form1->Systems;
        // id is one past the last number given out, so this checks that no system was dropped, not
        // even one that shares its name or place.
        QCOMPARE(systems.GetCount(), id - 1);

        // Rebuilds the expected map dot by dot with the same drawing functions, with no shortcut
        // for crowded places.
        QImage painted(500, 500, QImage::Format_RGB32);
        PaintPixels(0, 0, 500, 500, painted, kBlack);
        for (int32_t i = 0; i < systems.GetCount(); ++i)
            PaintDot(MapColumn(systems.GetX(i)), MapRow(systems.GetY(i)), 1, painted, kRed);
        // The picture is brought to the same format first, because QImage treats images of
        // different formats as unequal whatever they show.
        QVERIFY(GalaxyPicDisp()->Picture().convertToFormat(QImage::Format_RGB32) == painted);
    }

    void everyPixelHitsWhatAPlainScanHits()
    {
        // Crowded random catalogues (overlapping squares, equal names, the
        // map's edges), compared with the plain scan on every pixel of the
        // map and a margin around it, where the scan is the only way.
        std::mt19937 random(1234);
        for (int round = 0; round < 2; ++round) {
            QByteArray file;
            for (int i = 1; i <= 60; ++i) {
                // Each third system is spread over the whole galaxy, -500 to 500; the others crowd
                // into -20 to 20 around the centre.
                const int spread = i % 3 == 0 ? 1001 : 41;
                const int x = static_cast<int>(random() % static_cast<unsigned>(spread)) - spread / 2;
                // Each seventh system sits on the top or bottom edge: 7 goes to -500 and 14 to
                // 500.
                const int y = i % 7 == 0
                                  ? 500 * (i % 2 == 0 ? 1 : -1)
                                  : static_cast<int>(random() % static_cast<unsigned>(spread)) - spread / 2;
                file += "|" + QByteArray::number(i) + "|" + QByteArray::number(x) + "|" +
                        QByteArray::number(y) + "|" + QByteArray(1, static_cast<char>('a' + random() % 4)) +
                        "||";
            }
            KestraneRun run(file);
            // Three pixels of margin go one beyond the furthest square: a system at 500 has its
            // centre at column 500 and reaches 502, one at -500 reaches -2.
            for (int y = -3; y < 503; ++y)
                for (int x = -3; x < 503; ++x) {
                    const int32_t hit = Form1->PickSystemAt(x, y);
                    // The message is built only on a mismatch, as the loop looks at some 256000
                    // pixels in each round.
                    if (hit != ScanForHit(Form1->Systems, x, y))
                        QFAIL(qPrintable(QStringLiteral("pixel %1,%2 hits %3").arg(x).arg(y).arg(hit)));
                }
        }
    }

    void overlappingSquaresGoToTheNameThatSortsFirst()
    {
        // Zulu comes first in the file and its square covers columns 250 to 254; Alpha's covers
        // 248 to 252. Alpha winning therefore shows that list order decides, not file order or
        // distance.
        KestraneRun run("|1|4|0|Zulu||2|0|0|Alpha||");
        // (251, 250) lies in both squares.
        KestraneRun::ClickMap(251, 250);
        QCOMPARE(Text(SysNameDisp()), QStringLiteral("Alpha"));
        QCOMPARE(SystemList()->currentRow(), 0);
    }

    void aClickShowsTheSystemAndMovesTheHighlight()
    {
        KestraneRun run(kThreeSystems);
        // a at (-300, 200): column 100, row 150.
        KestraneRun::ClickMap(100, 150);
        QCOMPARE(Text(SysNameDisp()), QStringLiteral("a"));
        QCOMPARE(Text(SysCoordDisp()), QStringLiteral("(-300 , 200)"));
        QCOMPARE(Text(SysIdDisp()), QStringLiteral("#1"));
        QCOMPARE(Memo1()->toPlainText(), QStringLiteral("First"));
        QVERIFY(SystemList()->IsSelected(0));
        QCOMPARE(HighlightedIndex, 0);
        // The ring goes round the two-by-two dot: the dot fills columns 99 to 100 and rows 149 to
        // 150, the ring's corners are at (98, 148) and (101, 151), and the dot inside stays red.
        QCOMPARE(KestraneRun::MapPixel(98, 148), kGreen);
        QCOMPARE(KestraneRun::MapPixel(101, 151), kGreen);
        QCOMPARE(KestraneRun::MapPixel(99, 149), kRed);
        QCOMPARE(KestraneRun::MapPixel(100, 150), kRed);

        // b at (100, 100): column 300, row 200; a's ring turns black.
        KestraneRun::ClickMap(300, 200, Qt::RightButton);
        QCOMPARE(Text(SysNameDisp()), QStringLiteral("b"));
        // The file holds a backslash followed by n, which the panel must show as a real line
        // break.
        QCOMPARE(Memo1()->toPlainText(), QStringLiteral("Second\nline two"));
        QCOMPARE(HighlightedIndex, 1);
        // Only the old ring is wiped; the dot inside it must survive, as the next checks confirm.
        QCOMPARE(KestraneRun::MapPixel(98, 148), kBlack);
        QCOMPARE(KestraneRun::MapPixel(101, 151), kBlack);
        QCOMPARE(KestraneRun::MapPixel(99, 149), kRed);
        QCOMPARE(KestraneRun::MapPixel(298, 198), kGreen);
        QCOMPARE(KestraneRun::MapPixel(299, 199), kRed);
    }

    void selectingTheSameLineAgainChangesNoPixel()
    {
        KestraneRun run(kThreeSystems);
        platform::ListBox* list = SystemList();
        const QPoint line = list->LineRect(2).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line);
        QCOMPARE(Text(SysNameDisp()), QStringLiteral("c"));
        // Paint over the highlight: a second selection of c must leave it.
        GalaxyPicDisp()->Picture().setPixel(248, 248, qRgb(1, 2, 3));
        // If the highlight were drawn again, this pixel would lose the odd colour given to it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line);
        QCOMPARE(GalaxyPicDisp()->Picture().pixel(248, 248), qRgb(1, 2, 3));
    }

    void highlightAtTheCornerIsDrawnOnlyOnTheMap()
    {
        // The system falls on pixel (0, 0), so most of its dot and ring lies off the map. Only the
        // parts at columns and rows 0 and 1 may be drawn, without writing outside the picture.
        KestraneRun run("|1|-500|500|Corner||");
        KestraneRun::ClickMap(1, 1);
        QCOMPARE(HighlightedIndex, 0);
        QCOMPARE(KestraneRun::MapPixel(0, 0), kRed);
        QCOMPARE(KestraneRun::MapPixel(1, 1), kGreen);
        QCOMPARE(KestraneRun::MapPixel(0, 1), kGreen);
    }

    void keysRefreshThePanelBeforeAndAfterTheListMoves()
    {
        KestraneRun run(kThreeSystems);
        QStringList shown;
        // Qt calls slots in the order they were connected, so these read the panel after the slots
        // connected to the same signals earlier have filled it.
        connect(SystemList(), &platform::ListBox::KeyDown, Form1,
                [&shown] { shown << QStringLiteral("down:") + SysNameDisp()->text(); });
        connect(SystemList(), &platform::ListBox::KeyUp, Form1,
                [&shown] { shown << QStringLiteral("up:") + SysNameDisp()->text(); });
        SystemList()->setFocus();
        // Nothing selected: key down shows the last system, key up the one the key chose.
        QTest::keyClick(SystemList(), Qt::Key_Home);
        QCOMPARE(shown, (QStringList{QStringLiteral("down:c"), QStringLiteral("up:a")}));
        shown.clear();
        QTest::keyClick(SystemList(), Qt::Key_Down);
        // Key down still shows the line selected before the key, a; the list has moved on to b by
        // the time the key is released.
        QCOMPARE(shown, (QStringList{QStringLiteral("down:a"), QStringLiteral("up:b")}));
    }

    void typeAheadAndEndReachLinesFarDownALongList()
    {
        QByteArray file = "|";
        for (int k = 0; k < 400; ++k)
            file += QByteArray::number(k + 1) + "|0|0|S" + QByteArray::number(1000 + k) + "||";
        file += "401|9|9|Zed|far down|";
        KestraneRun run(file);
        platform::ListBox* list = SystemList();
        QCOMPARE(list->count(), 401);
        QCOMPARE(list->Text(400), QStringLiteral("Zed"));
        // The whole line has to lie inside the visible area; one that is partly cut off doesn't
        // count.
        const auto onScreen = [list](int row) {
            return list->viewport()->rect().contains(list->LineRect(row));
        };
        // Makes sure that the line starts out of view, or the checks after the key press would
        // prove no scrolling.
        QVERIFY(!onScreen(400));

        list->setFocus();
        QTest::keyClick(list, Qt::Key_Z);
        QVERIFY(list->IsSelected(400));
        QVERIFY(onScreen(400));
        QCOMPARE(Text(SysNameDisp()), QStringLiteral("Zed"));
        QCOMPARE(Memo1()->toPlainText(), QStringLiteral("far down"));

        QTest::keyClick(list, Qt::Key_Home);
        QVERIFY(list->IsSelected(0));
        QVERIFY(onScreen(0));
        QCOMPARE(Text(SysNameDisp()), QStringLiteral("S1000"));
        QTest::keyClick(list, Qt::Key_End);
        QVERIFY(list->IsSelected(400));
        // The jumps must replace the selection and not extend it.
        QCOMPARE(list->selectionModel()->selectedIndexes().size(), 1);
    }

    void aRightClickInTheListKeepsTheSelection()
    {
        KestraneRun run(kThreeSystems);
        platform::ListBox* list = SystemList();
        QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, list->LineRect(0).center());
        // The click lands on a, yet the panel shows c: the right button selects nothing, and with
        // nothing selected the panel falls back to the last system, as it does on key down.
        QCOMPARE(Text(SysNameDisp()), QStringLiteral("c"));
        QCOMPARE(list->selectionModel()->selectedIndexes().size(), 0);
    }

    void easyPickTurnsMovementsIntoClicks()
    {
        KestraneRun run(kThreeSystems);
        // Clicks near the left end, on the box itself, since the middle of the control need not
        // react.
        QTest::mouseClick(AutoEnlightCheckBox(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, AutoEnlightCheckBox()->height() / 2));
        QCOMPARE(Form1->AutoEnlight, int16_t{1});
        // One pixel off b's centre at (300, 200), so this is a hit within the square, and no
        // button is pressed.
        KestraneRun::MoveOverMap(301, 201);
        QCOMPARE(Text(SysNameDisp()), QStringLiteral("b"));
        QCOMPARE(GalaxyPicDisp()->cursor().shape(), Qt::DragMoveCursor);
        // No system is near (400, 400), so the cursor has to change back; the third movement shows
        // that it can change again.
        KestraneRun::MoveOverMap(400, 400);
        QCOMPARE(GalaxyPicDisp()->cursor().shape(), Qt::ArrowCursor);
        KestraneRun::MoveOverMap(301, 201);
        QCOMPARE(GalaxyPicDisp()->cursor().shape(), Qt::DragMoveCursor);
        // Turning it off brings the arrow back and movements are movements again.
        AutoEnlightCheckBox()->setChecked(false);
        QCOMPARE(Form1->AutoEnlight, int16_t{0});
        QCOMPARE(GalaxyPicDisp()->cursor().shape(), Qt::ArrowCursor);
        // a lies exactly here, but with the option off the panel must stay at b.
        KestraneRun::MoveOverMap(100, 150);
        QCOMPARE(Text(SysNameDisp()), QStringLiteral("b"));
    }

    void optionFlagsFollowTheirBoxes()
    {
        KestraneRun run;
        AutoSysMapCheckBox()->setChecked(true);
        QCOMPARE(Form1->AutoSysMap, int16_t{1});
        AutoSysMapCheckBox()->setChecked(true); // same state: nothing runs
        QCOMPARE(Form1->AutoSysMap, int16_t{1});
        // A real click this time, which has to clear the flag as setChecked() does.
        QTest::mouseClick(AutoSysMapCheckBox(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, AutoSysMapCheckBox()->height() / 2));
        QCOMPARE(Form1->AutoSysMap, int16_t{0});
        QVERIFY(!AutoSysMapCheckBox()->isChecked());
    }

    void reloadingStartsTheListAfreshAndKeepsThePanel()
    {
        KestraneRun run(kThreeSystems);
        KestraneRun::ClickMap(300, 200);
        QCOMPARE(HighlightedIndex, 1);
        // Loading again drops the selection, the highlight and its ring, but the details panel
        // keeps the text of the last system shown.
        Form1->LoadCatalogue(0);
        QCOMPARE(SystemList()->count(), 3);
        QCOMPARE(Form1->Systems.GetCount(), 3);
        QCOMPARE(SystemList()->selectionModel()->selectedIndexes().size(), 0);
        QCOMPARE(Text(SysNameDisp()), QStringLiteral("b"));
        QCOMPARE(HighlightedIndex, -1);
        // A corner of b's ring: it must be gone from the map along with the index.
        QCOMPARE(KestraneRun::MapPixel(298, 198), kBlack);
        QVERIFY(!Form2->isVisible());
        QCOMPARE(ViewerSystemId, -1);

        // A shorter catalogue: the old highlight is never read.
        KestraneRun::ClickMap(250, 250);
        QCOMPARE(HighlightedIndex, 2);
        // Index 2 is still highlighted when a catalogue with a single system is loaded. The next
        // click has to wipe the old ring, and looking up system 2 for that would read past the end
        // of the list.
        testsupport::WriteFile(QStringLiteral("systems.dat"), "|9|0|0|only||");
        Form1->LoadCatalogue(0);
        KestraneRun::ClickMap(250, 250);
        QCOMPARE(HighlightedIndex, 0);
        QCOMPARE(Text(SystemNumber()), QStringLiteral("Total: 1 Systems"));
    }

    void aClickWhileAPickIsUnderWayFillsThePick()
    {
        KestraneRun run(kThreeSystems);
        // With this option on, an ordinary hit opens the viewer. That it stays hidden below shows
        // that a pick takes the click for itself.
        AutoSysMapCheckBox()->setChecked(true);
        QTest::mouseClick(TravelCalculatorButton(), Qt::LeftButton);
        QVERIFY(TravelForm->isVisible());
        auto* pick1 = testsupport::Control<QPushButton>(TravelForm, QStringLiteral("PickSys1Button"));
        QTest::mouseClick(pick1, Qt::LeftButton);
        QVERIFY(!TravelForm->isVisible());
        // 1 stands for picking the start. The calculator hides so that the map can be clicked, and
        // the mode returns to 0 once a system is chosen.
        QCOMPARE(TravelForm->PickMode, 1);
        // A miss changes nothing.
        KestraneRun::ClickMap(10, 490);
        QVERIFY(!TravelForm->isVisible());
        QCOMPARE(TravelForm->PickMode, 1);
        // A hit fills the start, shows the calculator and leaves the viewer alone.
        KestraneRun::ClickMap(100, 150);
        QVERIFY(TravelForm->isVisible());
        QCOMPARE(TravelForm->PickMode, 0);
        QCOMPARE(TravelForm->StartIndex, 0);
        QVERIFY(!Form2->isVisible());
        auto* name1 = testsupport::Control<QLineEdit>(TravelForm, QStringLiteral("Sys1NameDisp"));
        QCOMPARE(name1->text(), QStringLiteral("a"));

        auto* pick2 = testsupport::Control<QPushButton>(TravelForm, QStringLiteral("PickSys2Button"));
        QTest::mouseClick(pick2, Qt::LeftButton);
        KestraneRun::ClickMap(250, 250);
        // c is index 2 in list order. The second pick must also leave the start chosen before
        // untouched, hence the check of its x below.
        QCOMPARE(TravelForm->TargetIndex, 2);
        QCOMPARE(testsupport::Control<QLineEdit>(TravelForm, QStringLiteral("Sys2XDisp"))->text(),
                 QStringLiteral("0"));
        QCOMPARE(testsupport::Control<QLineEdit>(TravelForm, QStringLiteral("Sys1XDisp"))->text(),
                 QStringLiteral("-300"));
    }

    void showClickedSystemOpensAndHidesTheViewer()
    {
        KestraneRun run(kThreeSystems, "|10|1|2|2|0|Alpha I|x|11|0|0|3|1|Gamma I||");
        AutoSysMapCheckBox()->setChecked(true);
        KestraneRun::ClickMap(300, 200);
        QVERIFY(Form2->isVisible());
        // The viewer remembers the system's id, 2 for b, and not its index in the list, which is
        // 1.
        QCOMPARE(ViewerSystemId, 2);
        QCOMPARE(Form2->windowTitle(), QStringLiteral("b System Map"));
        // With the option off a hit hides it again.
        AutoSysMapCheckBox()->setChecked(false);
        KestraneRun::ClickMap(250, 250);
        QVERIFY(!Form2->isVisible());
    }

    void buttonsShowTheirWindows()
    {
        KestraneRun run(kThreeSystems);
        QTest::mouseClick(AboutButton(), Qt::LeftButton);
        QVERIFY(AboutBox->isVisible());
        // Clicking again while the box is open must neither hide it nor fail, and it shows that
        // the box doesn't block the main window.
        QTest::mouseClick(AboutButton(), Qt::LeftButton);
        QVERIFY(AboutBox->isVisible());
        AboutBox->close();
        QVERIFY(!AboutBox->isVisible());
        QTest::mouseClick(PrefButton(), Qt::LeftButton);
        QVERIFY(PrefForm->isVisible());
        PrefForm->close();
        // The main window must take input again once the preferences are closed.
        QVERIFY(Form1->isEnabled());
        // Closing a secondary window leaves the program running.
        QVERIFY(Form1->isVisible());
    }

    void exceptionReportAddsAFullStopAfterHighCharacters()
    {
        // A full stop is added when the last character's code is above that of the full stop:
        // letters, digits and the slash get one, while an exclamation mark, which comes before it,
        // does not. Empty text stays empty.
        const struct
        {
            const char* message;
            const char* shown;
        } cases[] = {{"Cannot open file start.wav", "Cannot open file start.wav."},
                     {"Done.", "Done."},
                     {"Odd!", "Odd!"},
                     {"Path/", "Path/."},
                     {"", ""},
                     {"Count 3", "Count 3."}};
        for (const auto& c : cases)
            QCOMPARE(platform::ExceptionReportText(QString::fromLatin1(c.message)),
                     QString::fromLatin1(c.shown));
    }

    void anExceptionInAHandlerIsReportedAndTheLoopGoesOn()
    {
        KestraneRun run(kThreeSystems);
        const testsupport::MessageBoxAnswerer& answerer = run.Reports();
        // Compared by difference, so reports from the start don't disturb the count.
        const qsizetype before = answerer.texts.size();
        QPushButton thrower;
        // The exception leaves a slot during event handling; unless the application catches it
        // there, it ends the whole test program.
        QObject::connect(&thrower, &QPushButton::clicked, &thrower,
                         [] { throw platform::Exception("Something went wrong"); });
        thrower.show();
        QTest::mouseClick(&thrower, Qt::LeftButton);
        // Waits for the report, which need not have been made when the click returns.
        QTRY_COMPARE(answerer.texts.size(), before + 1);
        // The message was thrown without a full stop, so this also shows that the text passes
        // through ExceptionReportText().
        QCOMPARE(answerer.texts.last(), QStringLiteral("Something went wrong."));
        QCOMPARE(answerer.captions.last(), QStringLiteral("Kestrane"));
        QCOMPARE(answerer.icons.last(), QMessageBox::Critical);
        // The program goes on.
        KestraneRun::ClickMap(250, 250);
        QCOMPARE(Text(SysNameDisp()), QStringLiteral("c"));
    }

    void closingSecondaryWindowsHidesThemAndTheMainWindowEndsTheProgram()
    {
        KestraneRun run(kThreeSystems);
        TravelForm->Show();
        Form2->Show();
        bool runningAfterSecondaryCloses = false;
        // Both timers fire only inside exec() below, so the windows are closed while the program's
        // loop is running.
        QTimer::singleShot(0, Form1, [] {
            TravelForm->close();
            Form2->close();
        });
        // If closing the secondary windows ended the loop, this would never run and the flag would
        // stay false. It is read before the main window closes, which is what should end the
        // program.
        QTimer::singleShot(50, Form1, [&runningAfterSecondaryCloses] {
            runningAfterSecondaryCloses =
                !TravelForm->isVisible() && !Form2->isVisible() && Form1->isVisible();
            Form1->close();
        });
        // Turns a loop that never ends into a failure: after ten seconds it exits with 7, and the
        // comparison with 0 fails.
        QTimer safety;
        safety.setSingleShot(true);
        connect(&safety, &QTimer::timeout, &safety, [] { QCoreApplication::exit(7); });
        safety.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(runningAfterSecondaryCloses);
    }

    void screenshot()
    {
        // The bundled sample, as a player first sees it, with a system clicked.
        KestraneRun run(KestraneRun::SeedFrom{QStringLiteral(KESTRANE_SOURCE_DIR "/sample")});
        QVERIFY(Form1->Systems.GetCount() > 0);
        // The bundled sample must load without a single message to the player.
        QCOMPARE(run.Reports().texts, QStringList());
        AutoSysMapCheckBox()->setChecked(true);
        // The first system whose viewer lists planets.
        int32_t shown = -1;
        // Clicks systems in list order until the viewer's planet list has more than one line. The
        // click may select a neighbour whose square overlaps, so the index kept is
        // HighlightedIndex and not i.
        for (int32_t i = 0; i < Form1->Systems.GetCount() && shown == -1; ++i) {
            KestraneRun::ClickMap(MapColumn(Form1->Systems.GetX(i)), MapRow(Form1->Systems.GetY(i)));
            if (PlanetListDisp()->count() > 1)
                shown = HighlightedIndex;
        }
        // Fails if no system in the sample filled the viewer's list, as the pictures would then
        // show an empty viewer.
        QVERIFY(shown != -1);
        QVERIFY(Form2->isVisible());
        QVERIFY(!PlanetPicDisp()->Picture().isNull());
        const QString main = testsupport::SaveScreenshot(*Form1, QStringLiteral("main_window"));
        const QString viewer = testsupport::SaveScreenshot(*Form2, QStringLiteral("sample_viewer"));
        // An empty path means that a picture was not saved.
        QVERIFY(!main.isEmpty() && !viewer.isEmpty());
        qInfo("screenshots: %s %s", qPrintable(main), qPrintable(viewer));
    }
};

KESTRANE_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
