// Bookmarks through real keys: Ctrl+D in the main window and the viewer,
// Ctrl+B, the filter, Enter, Delete, the note, "Add to Route" with several
// bookmarks selected, and the magenta marks laid over the map.
#include "tests/app/AppFixture.h"
#include "tests/support/FileSizeLimit.h"

#include "app/BookmarkMarks.h"
#include "bookmarks/BookmarkForm.h"
#include "platform/ListBox.h"
#include "route/RoutePlanner.h"
#include "store/BookmarkList.h"
#include "viewer/Unit2.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Five systems far apart, in name order Alpha, Beta, Crème, Delta, Echo.
const QByteArray kSystems = "|1|-200|200|Alpha||2|200|200|Beta||3|-200|-200|Cr\xE8me||"
                            "4|200|-200|Delta||5|0|0|Echo||";

QLineEdit* BookmarkFilter()
{
    return testsupport::Control<QLineEdit>(BookmarkForm, QStringLiteral("BookmarkFilter"));
}

platform::ListBox* BookmarkLines()
{
    return testsupport::Control<platform::ListBox>(BookmarkForm, QStringLiteral("BookmarkList"));
}

QPlainTextEdit* BookmarkNote()
{
    return testsupport::Control<QPlainTextEdit>(BookmarkForm, QStringLiteral("BookmarkNote"));
}

// This label is in the main window's details panel, hence Form1 here where the helpers above
// search BookmarkForm.
QLabel* BookmarkDisp()
{
    return testsupport::Control<QLabel>(Form1, QStringLiteral("BookmarkDisp"));
}

// Reads the rows afresh at each call, so one comparison covers the text, the order and the number
// of lines the filter leaves.
QStringList Lines()
{
    QStringList lines;
    for (int row = 0; row < BookmarkLines()->count(); ++row)
        lines << BookmarkLines()->Text(row);
    return lines;
}

void Activate(QWidget* window)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the window was not activated");
}

// Selects line row of the main window's list with a click.
void ClickSystemLine(int row)
{
    platform::ListBox* list = SystemList();
    // A Qt scroll area gets its mouse events through its viewport, so the click goes there and not
    // to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->LineRect(row).center());
}

// Clicks line row of the Bookmarks window's list.
void ClickBookmarkLine(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    platform::ListBox* list = BookmarkLines();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->LineRect(row).center());
}

void PressCtrl(QWidget* window, Qt::Key key)
{
    // Qt matches a window's shortcuts only while that window is active, and these tests keep
    // moving between three windows.
    Activate(window);
    QTest::keyClick(window, key, Qt::ControlModifier);
}

void OpenBookmarks()
{
    PressCtrl(Form1, Qt::Key_B);
    // Waits only if the key did show the window; otherwise it returns at once and the caller's own
    // checks fail.
    if (BookmarkForm->isVisible() && !QTest::qWaitForWindowActive(BookmarkForm))
        qWarning("the Bookmarks window was not activated");
}

// The map as shown: the picture with whatever lies over it.
QImage ShownMap()
{
    // RGB32 makes each pixel opaque, so whole images and single pixels compare by colour alone.
    return GalaxyPicDisp()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels of the shown map in the bookmark colour.
int MagentaPixels(const QImage& map)
{
    int count = 0;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            count += map.pixel(x, y) == kBookmarkMarkColour;
    return count;
}

// The square's top-left pixel around system id's dot at level 1.
QPoint MarkCorner(int x, int y)
{
    // x and y are catalogue coordinates, not pixels. Once the map is zoomed, the dot's place has
    // to come from SystemPoint instead.
    return QPoint(MapColumn(x) - kBookmarkMarkReach, MapRow(y) - kBookmarkMarkReach);
}

BookmarkList& Bookmarks(KestraneRun& run)
{
    // The reference belongs to the run's catalogue, which Restart replaces: fetch it again after a
    // restart.
    return run.TheCatalogue().Bookmarks();
}

} // namespace

// Each test starts its own KestraneRun in its own temporary folder, so no file, window or bookmark
// carries over. Three numberings meet in the checks: a system's id, its row in the main list and a
// bookmark's index in the list of bookmarks. With kSystems the row is the id less one: Crème has
// id 3 and row 2.
class BookmarkWindowTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ctrlDTogglesABookmarkInBothWindowsAndAsksBeforeANoteGoes()
    {
        KestraneRun run(kSystems);
        BookmarkList& bookmarks = Bookmarks(run);
        // The viewer's pictures are missing here, which is reported at its creation.
        const qsizetype reports = run.Reports().texts.size();
        QVERIFY(!QFile::exists(QStringLiteral("bookmarks.csv")));
        // With nothing selected, Ctrl+D does nothing.
        PressCtrl(Form1, Qt::Key_D);
        QCOMPARE(bookmarks.Count(), 0);

        ClickSystemLine(1);
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("Beta"));
        // Takes the geometry of every widget below the panel except the star label, the one
        // control allowed to change when a bookmark is set.
        const auto panelLayout = [] {
            QList<QRect> layout;
            for (const QWidget* control : SysNameDisp()->parentWidget()->findChildren<QWidget*>())
                if (control != BookmarkDisp())
                    layout << control->geometry();
            return layout;
        };
        const QList<QRect> panel = panelLayout();
        QCOMPARE(BookmarkDisp()->text(), QString());
        PressCtrl(Form1, Qt::Key_D);
        QCOMPARE(bookmarks.Count(), 1);
        QCOMPARE(bookmarks.At(0).name, std::string("Beta"));
        QCOMPARE(BookmarkDisp()->text(), QStringLiteral("\u2605"));
        QCOMPARE(BookmarkDisp()->accessibleName(), QStringLiteral("Bookmarked"));
        // Nothing of the details panel moved.
        QCOMPARE(panelLayout(), panel);
        // The file is read without a wait or a SaveNow, so the key press itself must have saved
        // it. The last comma precedes the empty note.
        QVERIFY(testsupport::ReadFile(QStringLiteral("bookmarks.csv")).contains("2,Beta,200,200,\r\n"));
        // An empty note goes without a question.
        PressCtrl(Form1, Qt::Key_D);
        QCOMPARE(bookmarks.Count(), 0);
        QCOMPARE(BookmarkDisp()->text(), QString());
        QCOMPARE(run.Reports().texts.mid(reports), QStringList());

        // The viewer bookmarks the system it shows.
        Form2->ShowSystem(3);
        QVERIFY(Form2->isVisible());
        PressCtrl(Form2, Qt::Key_D);
        QCOMPARE(bookmarks.Count(), 1);
        QCOMPARE(bookmarks.At(0).id, 3);
        // The note is what makes the next Ctrl+D ask first. The fixture answers with the box's
        // default button, which here confirms the removal.
        QVERIFY(bookmarks.SetNote(0, "ore here"));
        PressCtrl(Form2, Qt::Key_D);
        QCOMPARE(run.Reports().texts.mid(reports),
                 QStringList{QStringLiteral("Remove the bookmark of Cr\u00E8me and its note?")});
        QCOMPARE(bookmarks.Count(), 0);
        QVERIFY(!testsupport::ReadFile(QStringLiteral("bookmarks.csv")).contains("ore here"));
    }

    void ctrlBFiltersSelectsWithEnterAndDeletesAfterAsking()
    {
        KestraneRun run(kSystems);
        BookmarkList& bookmarks = Bookmarks(run);
        const qsizetype reports = run.Reports().texts.size();
        // Rows 0, 2 and 4 are Alpha, Crème and Echo, and become bookmarks 0, 1 and 2; the note
        // below therefore goes to Crème.
        for (const int row : {0, 2, 4})
            bookmarks.Add(row);
        // Notes are UTF-8, so è is C3 A8 here but the single byte E8 in kSystems. The literal is
        // split before the last e because a hex escape takes every hex digit that follows it. Only
        // the note's first line is expected in the list.
        bookmarks.SetNote(1, "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                             "e\nsecond line");
        bookmarks.SaveNow();

        QVERIFY(!BookmarkForm->isVisible());
        OpenBookmarks();
        QVERIFY(BookmarkForm->isVisible());
        QCOMPARE(BookmarkForm->windowTitle(), QStringLiteral("Bookmarks"));
        QCOMPARE(BookmarkFilter()->accessibleName(), QStringLiteral("Bookmark filter"));
        QCOMPARE(BookmarkLines()->accessibleName(), QStringLiteral("Bookmark list"));
        QCOMPARE(BookmarkNote()->accessibleName(), QStringLiteral("Bookmark note"));
        // The Tab presses below count on this start: one Tab leads from the filter to the list,
        // the next to the note.
        QCOMPARE(QApplication::focusWidget(), BookmarkFilter());
        QCOMPARE(testsupport::OverlappingControls(*BookmarkForm), QStringList());
        QCOMPARE(Lines(),
                 (QStringList{QStringLiteral("Alpha (-200 , 200)"),
                              QStringLiteral("Cr\u00E8me (-200 , -200) \u2014 Cr\u00E8me br\u00FBl\u00E9e"),
                              QStringLiteral("Echo (0 , 0)")}));

        // Case and accents folded, in names and notes.
        QTest::keyClicks(BookmarkFilter(), QStringLiteral("BRULE"));
        // The match is brûlée in Crème's note; no name contains BRULE.
        QCOMPARE(Lines().size(), 1);
        // Selects the old text so that the next keys replace it; otherwise the filter would become
        // BRULEECHO.
        QTest::keyClick(BookmarkFilter(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(BookmarkFilter(), QStringLiteral("ECHO"));
        QCOMPARE(Lines(), QStringList{QStringLiteral("Echo (0 , 0)")});

        // Enter selects the system in the main window as a click on its line.
        QTest::keyClick(BookmarkFilter(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), BookmarkLines());
        QTest::keyClick(BookmarkLines(), Qt::Key_Return);
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("Echo"));
        QCOMPARE(SystemList()->currentRow(), 4);
        QCOMPARE(HighlightedIndex, 4);

        // The note, typed, is saved at once when the window hides.
        QTest::keyClick(BookmarkLines(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), BookmarkNote());
        QTest::keyClicks(BookmarkNote(), QStringLiteral("=1+1, \"home\""));
        QCOMPARE(Lines(), QStringList{QStringLiteral("Echo (0 , 0) \u2014 =1+1, \"home\"")});
        QTest::keyClick(BookmarkForm, Qt::Key_Escape);
        QVERIFY(!BookmarkForm->isVisible());
        // The apostrophe put before the equals sign keeps a spreadsheet from reading the note as a
        // formula. The comma and the quotes make the field quoted, with each inner quote doubled:
        // the three at the end are one doubled quote and the closing one.
        QVERIFY(testsupport::ReadFile(QStringLiteral("bookmarks.csv"))
                    .contains("5,Echo,0,0,\"'=1+1, \"\"home\"\"\""));

        // Delete asks when there is a note; the box is answered Yes.
        OpenBookmarks();
        // The filter outlives hiding the window and comes back selected, so typing replaces it.
        QCOMPARE(BookmarkFilter()->selectedText(), QStringLiteral("ECHO"));
        QTest::keyClick(BookmarkFilter(), Qt::Key_Tab);
        QTest::keyClick(BookmarkLines(), Qt::Key_Delete);
        QCOMPARE(run.Reports().texts.mid(reports),
                 QStringList{QStringLiteral("Remove the bookmark of Echo and its note?")});
        // The list is empty only because the filter still says ECHO; Alpha and Crème remain, as
        // the count of 2 shows.
        QCOMPARE(Lines(), QStringList());
        QCOMPARE(bookmarks.Count(), 2);
        QVERIFY(!testsupport::ReadFile(QStringLiteral("bookmarks.csv")).contains("Echo"));
    }

    void magentaMarksShowWhileTheWindowIsShownAndForTheSelectedBookmark()
    {
        KestraneRun run(kSystems);
        BookmarkList& bookmarks = Bookmarks(run);
        ClickSystemLine(1); // Beta, not bookmarked
        const QImage before = ShownMap();
        const QImage picture = GalaxyPicDisp()->Picture();
        bookmarks.Add(0); // Alpha at (-200, 200)
        bookmarks.Add(3); // Delta at (200, -200)
        // With the window hidden and Beta selected, neither new bookmark is drawn.
        QCOMPARE(ShownMap(), before);

        OpenBookmarks();
        QImage marked = ShownMap();
        // Two squares of 12 by 12 pixels: 44 outline pixels each.
        QCOMPARE(MagentaPixels(marked), 88);
        for (const QPoint corner : {MarkCorner(-200, 200), MarkCorner(200, -200)}) {
            // A square covers offsets 0 to 11 from its corner, so (11, 11) is the opposite corner,
            // and (6, 6) lies inside, where the map must show through. Its outline is 4 × 12 − 4 =
            // 44 pixels, as the corners are shared.
            QCOMPARE(marked.pixel(corner), kBookmarkMarkColour);
            QCOMPARE(marked.pixel(corner + QPoint(11, 11)), kBookmarkMarkColour);
            QVERIFY(marked.pixel(corner + QPoint(6, 6)) != kBookmarkMarkColour);
        }
        // The map's own picture, its hit test and the highlight stay.
        QCOMPARE(GalaxyPicDisp()->Picture(), picture);
        QCOMPARE(Form1->PickSystemAt(MapColumn(-200) - 1, MapRow(200) - 1), 0);
        // The highlight is on Alpha by now, no longer on Beta, which decides whose mark is left
        // once the window hides.
        QCOMPARE(HighlightedIndex, 0);

        // Hidden, the marks go pixel for pixel, but for the selected bookmark.
        QTest::keyClick(BookmarkForm, Qt::Key_Escape);
        marked = ShownMap();
        // One outline of 44 remains, Alpha's; Delta is bookmarked too but not selected.
        QCOMPARE(MagentaPixels(marked), 44);
        QCOMPARE(marked.pixel(MarkCorner(-200, 200)), kBookmarkMarkColour);
        ClickSystemLine(1);
        // The first image was taken with Beta selected as well, so the two must be equal in every
        // pixel.
        QCOMPARE(ShownMap(), before);

        // They follow the zoom.
        OpenBookmarks();
        PressCtrl(Form1, Qt::Key_Plus);
        QCOMPARE(Form1->Map().Zoom(), 2);
        marked = ShownMap();
        const QPoint alpha = Form1->Map().SystemPoint(0);
        // The reach is not multiplied by the zoom: the square moves with its dot but keeps its
        // size in pixels.
        QCOMPARE(marked.pixel(alpha - QPoint(kBookmarkMarkReach, kBookmarkMarkReach)), kBookmarkMarkColour);
    }

    void aFullDiskIsReportedWithItsReasonAndTheFileStaysAsItWas()
    {
        KestraneRun run(kSystems);
        BookmarkList& bookmarks = Bookmarks(run);
        ClickSystemLine(0);
        PressCtrl(Form1, Qt::Key_D);
        const QByteArray saved = testsupport::ReadFile(QStringLiteral("bookmarks.csv"));
        QVERIFY(saved.contains("Alpha"));
        const qsizetype reports = run.Reports().texts.size();
        ClickSystemLine(1);
        {
            // Makes the save fail without filling a disk. The limit ends with the block, before
            // the later save that has to succeed.
            const FileSizeLimit limit(10);
            PressCtrl(Form1, Qt::Key_D);
        }
        QCOMPARE(run.Reports().texts.mid(reports),
                 QStringList{QStringLiteral("Cannot save bookmarks.csv: File too large. "
                                            "The bookmarks are kept and saved with the next change.")});
        QCOMPARE(testsupport::ReadFile(QStringLiteral("bookmarks.csv")), saved);
        // Hidden files are listed too, so a temporary file left by the failed save would show up.
        // There is no planets.dat because the run was given no planets.
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("bookmarks.csv"), QStringLiteral("systems.dat")}));
        // Nothing is lost: the next change saves both.
        QCOMPARE(bookmarks.Count(), 2);
        // Beta is bookmark 1 although its save failed. Changing its note is the next change that
        // the message speaks of.
        QVERIFY(bookmarks.SetNote(1, "after the disk had room again"));
        bookmarks.SaveNow();
        QVERIFY(
            testsupport::ReadFile(QStringLiteral("bookmarks.csv")).contains("2,Beta,200,200,after the disk"));
        // The one extra report is that of the failed save; the save that worked adds none.
        QCOMPARE(run.Reports().texts.size(), reports + 1);
    }

    void addToRouteTakesTheSelectedBookmarksInListOrderAndDeleteRemovesThemAll()
    {
        KestraneRun run(kSystems);
        BookmarkList& bookmarks = Bookmarks(run);
        // Alpha, Crème with a note, Echo, and a system the catalogue lost.
        testsupport::WriteFile(QStringLiteral("bookmarks.csv"),
                               "id,name,x,y,note\r\n1,Alpha,-200,200,\r\n"
                               "3,Cr\xC3\xA8me,-200,-200,ore\r\n5,Echo,0,0,\r\n"
                               "99,Gone,1,1,\r\n");
        // The program has already started, so the list has to be told to read the file just
        // written.
        bookmarks.Load();
        const qsizetype reports = run.Reports().texts.size();
        OpenBookmarks();
        // No system has id 99, so the name and coordinates shown come from the bookmark's own row
        // in the file.
        QCOMPARE(Lines().last(), QStringLiteral("Gone (1 , 1) (not in the catalogue)"));
        auto* button = testsupport::Control<QPushButton>(BookmarkForm, QStringLiteral("AddToRouteButton"));
        auto* status = testsupport::Control<QLabel>(BookmarkForm, QStringLiteral("BookmarkStatus"));
        const auto stops = [] {
            QStringList names;
            for (const RouteStop& stop : RouteForm->CurrentRoute().Stops())
                names << QString::fromLatin1(stop.name);
            return names;
        };

        // Echo clicked first, then Alpha with Ctrl: the route takes list order.
        ClickBookmarkLine(2);
        ClickBookmarkLine(0, Qt::ControlModifier);
        QCOMPARE(BookmarkLines()->SelectedRows(), (std::vector<int>{0, 2}));
        // The note shown is the current bookmark's.
        QCOMPARE(BookmarkNote()->toPlainText(), QString());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(stops(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Echo")}));
        QCOMPARE(status->text(), QStringLiteral("2 bookmarks added to the route."));

        // A bookmark whose system is gone is left out, and said to be.
        ClickBookmarkLine(3, Qt::ControlModifier);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(stops().mid(2), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Echo")}));
        QCOMPARE(status->text(),
                 QStringLiteral("2 bookmarks added to the route. Gone is not in the catalogue "
                                "and cannot be added."));
        // Alone, it cannot be added at all.
        ClickBookmarkLine(3);
        // A click without Ctrl drops the earlier selection, which leaves only the bookmark that
        // has no system.
        QVERIFY(!button->isEnabled());
        QCOMPARE(status->text(), QString());

        // Delete takes every selected bookmark, asking once for the note.
        ClickBookmarkLine(1);
        QTest::keyClick(BookmarkLines(), Qt::Key_Down, Qt::ShiftModifier);
        // Shift+Down extends the selection from Crème to Echo. Only Crème has a note, hence the "1
        // of them" in the question.
        QCOMPARE(BookmarkLines()->SelectedRows(), (std::vector<int>{1, 2}));
        QTest::keyClick(BookmarkLines(), Qt::Key_Delete);
        QCOMPARE(run.Reports().texts.mid(reports),
                 QStringList{QStringLiteral("Remove the 2 selected bookmarks? 1 of them has a note.")});
        QCOMPARE(bookmarks.Count(), 2);
        QCOMPARE(Lines(), (QStringList{QStringLiteral("Alpha (-200 , 200)"),
                                       QStringLiteral("Gone (1 , 1) (not in the catalogue)")}));
        const QByteArray file = testsupport::ReadFile(QStringLiteral("bookmarks.csv"));
        // Gone is still in the file: saving keeps a bookmark whose system the catalogue no longer
        // has.
        QVERIFY(!file.contains("Echo") && !file.contains("ore") && file.contains("Gone"));
    }

    void screenshot()
    {
        KestraneRun run(KestraneRun::SeedFrom{QStringLiteral(KESTRANE_SOURCE_DIR "/sample")});
        const int32_t count = Form1->Systems.GetCount();
        // Keeps the four rows below distinct: a count of 11 gives 1, 3, 5 and 7.
        QVERIFY(count > 10);
        BookmarkList& bookmarks = Bookmarks(run);
        for (const int32_t row : {count / 7, count / 3, count / 2, (2 * count) / 3})
            bookmarks.Add(row);
        bookmarks.SetNote(1, "Trade partner: buys ore, sells fuel.\nDocking fee paid until spring.");
        bookmarks.SetNote(2, "Home system");
        OpenBookmarks();
        QTest::keyClick(BookmarkFilter(), Qt::Key_Tab);
        QTest::keyClick(BookmarkLines(), Qt::Key_Down);
        QTest::keyClick(BookmarkLines(), Qt::Key_Return);
        // Tab reaches the list at its first line and Down moves to the second, the bookmark of row
        // count / 3.
        QCOMPARE(HighlightedIndex, count / 3);
        const QImage main = Form1->grab().toImage();
        const QImage window = BookmarkForm->grab().toImage();
        // The height is the main window's alone, so a taller Bookmarks window would be cut off at
        // the bottom.
        QImage both(main.width() + window.width() + 8, main.height(), QImage::Format_RGB32);
        both.fill(Qt::white);
        {
            // The inner block ends the painter before the image is turned into a pixmap.
            QPainter painter(&both);
            painter.drawImage(0, 0, main);
            painter.drawImage(main.width() + 8, 0, window);
        }
        QLabel shot;
        shot.setPixmap(QPixmap::fromImage(both));
        shot.resize(both.size());
        QVERIFY(!testsupport::SaveScreenshot(shot, QStringLiteral("bookmarks")).isEmpty());
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it; without that its meta-object would be missing at link time.
KESTRANE_TEST_MAIN(BookmarkWindowTest)
#include "bookmark_window_test.moc"
