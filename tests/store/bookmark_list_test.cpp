// The bookmarks and their file, without any window: what is saved reads back
// whole, a damaged file stays as it is, bookmarks follow their systems
// through an update, rows added by hand survive, and the limits hold.
#include "store/BookmarkList.h"

#include "catalogue/CSystem.h"
#include "store/Catalogue.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

namespace {

struct SystemRecord
{
    int32_t id;
    const char* name; // Windows-1252
    int16_t x;
    int16_t y;
};

// Fills the catalogue's systems as a load would, with its signals.
void LoadSystems(Catalogue& catalogue, const std::vector<SystemRecord>& systems)
{
    Q_EMIT catalogue.aboutToReload();
    catalogue.Systems().Clear();
    for (const SystemRecord& s : systems)
        catalogue.Systems().Add(s.id, s.name, "", s.x, s.y);
    Q_EMIT catalogue.systemsLoaded();
}

const std::vector<SystemRecord> kSystems = {
    {1, "Alpha", -200, 200},         {2, "Caf\xE9 \x93Quoted\x94 \x80", 10, -10},
    {3, "=Formula", 0, 0},           {4, "Delta", 5, 5},
    {5, "-Minus, comma", 100, -100},
};

int32_t IndexOf(const Catalogue& catalogue, int32_t id)
{
    for (int32_t i = 0; i < catalogue.Systems().GetCount(); ++i)
        if (catalogue.Systems().GetId(i) == id)
            return i;
    return -1;
}

QByteArray FileBytes()
{
    return testsupport::ReadFile(QStringLiteral("bookmarks.csv"));
}

} // namespace

class BookmarkListTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void awkwardNotesAndNamesReadBackWhole()
    {
        const testsupport::TempWorkDir dir;
        const std::vector<std::string> notes = {
            "plain",
            "",
            "commas, and more, commas",
            "she said \"hello\" and \"\"",
            "first line\nsecond line",
            "windows\r\nline\r\nbreaks\r\n",
            "=HYPERLINK(\"http://x\")",
            "+1",
            "-1",
            "@sum",
            "\tstarts with a tab",
            "\rstarts with a return",
            "'=already quoted",
            "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC \xF0\x9F\x9A\x80",
            std::string(10000, 'n'),
        };
        {
            Catalogue catalogue;
            catalogue.Bookmarks().Load();
            LoadSystems(catalogue, kSystems);
            BookmarkList& bookmarks = catalogue.Bookmarks();
            for (std::size_t n = 0; n < notes.size(); ++n) {
                const int32_t system = static_cast<int32_t>(n % kSystems.size());
                int32_t position = bookmarks.OfSystem(system);
                if (position < 0)
                    position = bookmarks.Add(system);
                QVERIFY(position >= 0);
                QVERIFY(bookmarks.SetNote(position, notes[n]));
                bookmarks.SaveNow();
                QVERIFY(!bookmarks.SavePending());

                Catalogue again;
                again.Bookmarks().Load();
                LoadSystems(again, kSystems);
                QCOMPARE(again.Bookmarks().Count(), bookmarks.Count());
                const Bookmark& read = again.Bookmarks().At(position);
                QCOMPARE(read.note, notes[n]);
                QCOMPARE(read.name, bookmarks.At(position).name);
                QCOMPARE(read.system, system);
            }
        }
        const QByteArray bytes = FileBytes();
        QVERIFY(bytes.startsWith("id,name,x,y,note\r\n"));
        // Names are UTF-8 in the file; formula starts are quoted as text.
        QVERIFY(bytes.contains("Caf\xC3\xA9 \xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x82\xAC"));
        QVERIFY(bytes.contains("\"'=Formula\""));
        QVERIFY(bytes.contains("\"'-Minus, comma\",100,-100,"));
    }

    void aDamagedFileIsReportedOnceAndNeverWrittenOver()
    {
        const struct
        {
            QByteArray bytes;
            QString says;
        } cases[] = {
            {"id,name,x,y,note\r\n1,Alpha,-200,200,\"never closed\r\n",
             "line 2: a quoted field is not closed"},
            {"id,name,x,y,note\r\n1,Alpha,-200,200,fine\r\n2,Caf\xE9,10,-10,\r\n",
             "line 3: the text is not UTF-8"},
            {"id,name,x,y,note\r\n1,Alpha,-200,200\r\n", "line 2: 4 fields where 5 belong"},
            {"id,name,x,y,note\r\nx,Alpha,-200,200,\r\n", "line 2: the id is not a whole number"},
            {"name,id\r\n", "line 1: the first line is not id,name,x,y,note"},
            {"id,name,x,y,note\r\n1,Al\"pha,0,0,\r\n", "line 2: a quote inside a field"},
        };
        for (const auto& c : cases) {
            const testsupport::TempWorkDir dir;
            testsupport::WriteFile(QStringLiteral("bookmarks.csv"), c.bytes);
            Catalogue catalogue;
            BookmarkList& bookmarks = catalogue.Bookmarks();
            QSignalSpy problems(&bookmarks, &BookmarkList::problem);
            bookmarks.Load();
            LoadSystems(catalogue, kSystems);
            QVERIFY(bookmarks.ReadOnly());
            QVERIFY2(bookmarks.Problem().contains(c.says), qPrintable(bookmarks.Problem()));
            QCOMPARE(bookmarks.Add(0), -1);
            QString refusal;
            QVERIFY(!bookmarks.SetNote(0, "x", &refusal));
            QCOMPARE(refusal, bookmarks.Problem());
            bookmarks.SaveNow();
            LoadSystems(catalogue, kSystems);
            QCOMPARE(problems.count(), 1);
            QCOMPARE(FileBytes(), c.bytes);
        }
    }

    void bookmarksFollowTheirSystemsThroughAnUpdate()
    {
        const testsupport::TempWorkDir dir;
        Catalogue catalogue;
        BookmarkList& bookmarks = catalogue.Bookmarks();
        bookmarks.Load();
        LoadSystems(catalogue, kSystems);
        for (const int32_t id : {1, 2, 3, 4}) {
            const int32_t position = bookmarks.Add(IndexOf(catalogue, id));
            QVERIFY(bookmarks.SetNote(position, "note of " + std::to_string(id)));
        }
        bookmarks.SaveNow();

        // Alpha renamed, the café moved, =Formula gone, Delta under a new id.
        const std::vector<SystemRecord> updated = {{1, "Alpha Prime", -200, 200},
                                                   {2, "Caf\xE9 \x93Quoted\x94 \x80", 40, -40},
                                                   {44, "Delta", 5, 5},
                                                   {6, "Echo", 1, 1}};
        LoadSystems(catalogue, updated);
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(bookmarks.Count(), 4);
            QCOMPARE(bookmarks.At(0).name, std::string("Alpha Prime"));
            QCOMPARE(bookmarks.At(0).system, IndexOf(catalogue, 1));
            QCOMPARE(bookmarks.At(1).x, 40);
            QCOMPARE(bookmarks.At(1).y, -40);
            QCOMPARE(bookmarks.At(1).system, IndexOf(catalogue, 2));
            QCOMPARE(bookmarks.At(2).system, -1);
            QCOMPARE(bookmarks.At(2).name, std::string("=Formula"));
            QCOMPARE(bookmarks.At(2).note, std::string("note of 3"));
            QCOMPARE(bookmarks.At(3).id, 44);
            QCOMPARE(bookmarks.At(3).system, IndexOf(catalogue, 44));
            QCOMPARE(bookmarks.At(3).note, std::string("note of 4"));
            QCOMPARE(bookmarks.OfSystem(IndexOf(catalogue, 6)), -1);
            // What was saved reads back the same.
            bookmarks.Load();
            LoadSystems(catalogue, updated);
        }
        // Only the player removes a bookmark whose system is gone.
        QVERIFY(bookmarks.Remove(2));
        QCOMPARE(bookmarks.Count(), 3);
        QVERIFY(!FileBytes().contains("Formula"));
    }

    void rowsAddedByHandWhileRunningAreKept()
    {
        const testsupport::TempWorkDir dir;
        Catalogue catalogue;
        BookmarkList& bookmarks = catalogue.Bookmarks();
        bookmarks.Load();
        LoadSystems(catalogue, kSystems);
        bookmarks.Add(0);
        bookmarks.Add(1);
        QFile file(QStringLiteral("bookmarks.csv"));
        QVERIFY(file.open(QIODevice::Append));
        file.write("4,Delta,5,5,typed in a text editor\r\n999,Nowhere,1,2,\r\n");
        file.close();
        QVERIFY(bookmarks.Remove(0));
        QCOMPARE(bookmarks.Count(), 3);
        QCOMPARE(bookmarks.At(1).note, std::string("typed in a text editor"));
        QCOMPARE(bookmarks.At(1).system, IndexOf(catalogue, 4));
        QCOMPARE(bookmarks.At(2).system, -1);
        QVERIFY(!FileBytes().contains("Alpha"));
        QVERIFY(FileBytes().contains("999,Nowhere,1,2,"));
    }

    void aReadingBesideTheWindowsIsWaitedForByEveryChange()
    {
        const testsupport::TempWorkDir dir;
        testsupport::WriteFile(QStringLiteral("bookmarks.csv"),
                               "id,name,x,y,note\r\n1,Alpha,-200,200,kept\r\n");
        {
            Catalogue catalogue;
            LoadSystems(catalogue, kSystems);
            BookmarkList& bookmarks = catalogue.Bookmarks();
            bookmarks.LoadLater();
            QVERIFY(bookmarks.Loading());
            QCOMPARE(bookmarks.Count(), 0);
            bookmarks.LoadBeside();
            // The bookmarked system is found bookmarked, not bookmarked twice.
            QCOMPARE(bookmarks.Add(IndexOf(catalogue, 1)), 0);
            QCOMPARE(bookmarks.Add(IndexOf(catalogue, 2)), 1);
            QVERIFY(!bookmarks.Loading());
            // The reading's own word, come late, changes nothing.
            QCoreApplication::processEvents();
            QCOMPARE(bookmarks.Count(), 2);
            QCOMPARE(bookmarks.At(0).note, std::string("kept"));
        }
        QVERIFY(FileBytes().startsWith("id,name,x,y,note\r\n1,Alpha,-200,200,kept\r\n2,"));
        // Left to itself, the reading is taken in from the event loop, matched.
        Catalogue catalogue;
        LoadSystems(catalogue, kSystems);
        BookmarkList& bookmarks = catalogue.Bookmarks();
        QSignalSpy changed(&bookmarks, &BookmarkList::changed);
        bookmarks.LoadBeside();
        QVERIFY(changed.wait(5000));
        QCOMPARE(bookmarks.Count(), 2);
        QCOMPARE(bookmarks.At(1).system, IndexOf(catalogue, 2));
        QCOMPARE(bookmarks.OfSystem(IndexOf(catalogue, 1)), 0);
    }

    void aNoteIsSavedWithinASecondOfTheLastKeystroke()
    {
        const testsupport::TempWorkDir dir;
        Catalogue catalogue;
        BookmarkList& bookmarks = catalogue.Bookmarks();
        bookmarks.Load();
        LoadSystems(catalogue, kSystems);
        const int32_t position = bookmarks.Add(0);
        const QByteArray before = FileBytes();
        QVERIFY(bookmarks.SetNote(position, "typed"));
        QCOMPARE(FileBytes(), before);
        QVERIFY(QTest::qWaitFor([] { return FileBytes().contains("typed"); }, 5000));
        QVERIFY(!bookmarks.SavePending());
    }

    void overLongNotesAndOversizedFilesAreRefused()
    {
        const testsupport::TempWorkDir dir;
        Catalogue catalogue;
        BookmarkList& bookmarks = catalogue.Bookmarks();
        bookmarks.Load();
        LoadSystems(catalogue, kSystems);
        const int32_t position = bookmarks.Add(0);
        // Characters, not bytes: 100,000 two-byte letters fit.
        std::string longest;
        for (std::size_t i = 0; i < BookmarkList::kMaxNoteCharacters; ++i)
            longest += "\xC3\xA9";
        QVERIFY(bookmarks.SetNote(position, longest));
        QString refusal;
        QVERIFY(!bookmarks.SetNote(position, longest + "e", &refusal));
        QCOMPARE(refusal,
                 QStringLiteral("A note holds at most 100,000 characters; this one would hold 100,001. "
                                "The note is kept as it was."));
        QCOMPARE(bookmarks.At(position).note, longest);
        bookmarks.SaveNow();

        QVERIFY(QFile::resize(QStringLiteral("bookmarks.csv"), BookmarkList::kMaxFileBytes + 1));
        bookmarks.Load();
        QVERIFY(bookmarks.ReadOnly());
        QVERIFY(bookmarks.Problem().contains(QStringLiteral("larger than 64 MB")));
        QCOMPARE(QFile(QStringLiteral("bookmarks.csv")).size(), BookmarkList::kMaxFileBytes + 1);
    }

    void theFilterFoldsCaseAndAccentsAsFindDoes()
    {
        const testsupport::TempWorkDir dir;
        Catalogue catalogue;
        BookmarkList& bookmarks = catalogue.Bookmarks();
        bookmarks.Load();
        LoadSystems(catalogue, kSystems);
        bookmarks.Add(0);
        bookmarks.Add(1);
        bookmarks.SetNote(1, "Cr\xC3\xA8me \xC4\x80mber");
        const struct
        {
            const char* typed;
            std::vector<int32_t> found;
        } cases[] = {
            {"", {0, 1}},          {"ALPHA", {0}}, {"caf\xC3\x89", {1}}, {"  creme ", {1}},
            {"\xC4\x81mber", {1}}, {"amber", {1}}, {"zzz", {}},          {"quoted\xE2\x80\x9D", {1}},
        };
        for (const auto& c : cases) {
            std::vector<int32_t> found;
            bookmarks.Filter(BookmarkList::FilterNeedle(c.typed), found);
            QCOMPARE(found, c.found);
        }
    }
};

KESTRANE_TEST_MAIN(BookmarkListTest)
#include "bookmark_list_test.moc"
