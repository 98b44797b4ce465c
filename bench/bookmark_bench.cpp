// Bookmarks at their largest: 100,000 of them on tools/make_catalogue's
// galaxy of 1,000,000 systems, one note in a hundred of 10,000 characters
// and the rest of 200 (a file of about 30 MB). Timed: what they add to the
// start (the file read beside the event loop, then matched to the catalogue),
// the same read all at once, the Bookmarks window's opening, each keystroke
// of the filter from the key to the list and the map's marks painted, and a
// save of the whole file (written, synced), also after a row was added by
// hand (read again first). The windows are real, on the offscreen platform.
#include "app/Globals.h"
#include "app/essai3.h"
#include "bookmarks/BookmarkForm.h"
#include "common/CsvTable.h"
#include "common/DurableFile.h"
#include "common/IntToDecimal.h"
#include "common/Cp1252.h"
#include "platform/Application.h"
#include "platform/Image.h"
#include "platform/ListBox.h"
#include "bench/BenchWindows.h"
#include "store/BookmarkList.h"
#include "store/Catalogue.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int32_t kSystems = 1000000;
constexpr int32_t kBookmarks = 100000;
constexpr std::size_t kLongNote = 10000;
constexpr std::size_t kShortNote = 200;

const char* const kWords[] = {"ore",   "fuel",   "trade", "partner", "home",  "pirates", "beacon", "ice",
                              "crème", "brûlée", "dock",  "fee",     "cheap", "gate",    "visit",  "later"};

// Texts a player might type into the filter, each timed key by key.
const char* const kTexts[] = {"e", "ore", "home", "trade partner", "creme", "zzzz", "Alp", "visit later"};

Catalogue& TheCatalogue()
{
    static Catalogue catalogue;
    return catalogue;
}

std::string Note(int32_t n)
{
    const std::size_t length = n % 100 == 0 ? kLongNote : kShortNote;
    std::string note;
    for (uint32_t k = static_cast<uint32_t>(n) * 2654435761u;; k = k * 1103515245u + 12345u) {
        const std::string_view word = kWords[(k >> 16) % std::size(kWords)];
        if (note.size() + word.size() + 1 > length)
            break;
        note += word;
        note += (k & 7) == 0 ? '\n' : ' ';
    }
    // Whole words only, then spaces: a cut in a letter would not be UTF-8.
    note.resize(length, ' ');
    return note;
}

// bookmarks.csv with every tenth system of the galaxy, as the program writes it.
bool WriteBookmarks()
{
    const CSystem_List& systems = TheCatalogue().Systems();
    std::string out;
    const std::array<std::string_view, 5> header = {"id", "name", "x", "y", "note"};
    AppendCsvRow(out, header);
    for (int32_t n = 0; n < kBookmarks; ++n) {
        const int32_t i = n * (kSystems / kBookmarks);
        const std::string id = DecimalText(systems.GetId(i));
        const std::string x = DecimalText(systems.GetX(i));
        const std::string y = DecimalText(systems.GetY(i));
        const std::string note = Note(n);
        const std::string name = Cp1252ToUtf8(systems.GetName(i));
        const std::array<std::string_view, 5> row = {id, name, x, y, note};
        AppendCsvRow(out, row, 0b10010);
    }
    return SaveFileDurably("bookmarks.csv", out.data(), out.size());
}

// The viewer reports missing type pictures at its creation.
void WritePlanetPictures()
{
    QDir().mkdir(QStringLiteral("pics"));
    QByteArray list = "|";
    for (int type = 0; type < 8; ++type) {
        const QString name = QStringLiteral("pics/type%1.bmp").arg(type);
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(type * 45, 200, 200));
        picture.save(name, "BMP");
        list += name.toLatin1() + "|";
    }
    QFile file(QStringLiteral("planetpics.dat"));
    if (file.open(QIODevice::WriteOnly))
        file.write(list);
}

double Percentile(std::vector<double> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[at];
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

QLineEdit* BookmarkFilter()
{
    return benchdata::Control<QLineEdit>(BookmarkForm, "BookmarkFilter");
}

void Settle()
{
    benchdata::Control<platform::Image>(Form1, "GalaxyPicDisp")->repaint();
    BookmarkForm->repaint();
    QCoreApplication::processEvents();
}

void ClearFilter()
{
    QTest::keyClick(BookmarkFilter(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(BookmarkFilter(), Qt::Key_Backspace);
    Settle();
}

double CpuMs(clockid_t clock)
{
    timespec now = {};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// What the bookmarks add to a start: asked for as the main window's creation
// asks, read beside the event loop, taken in when the reading is done and
// the main window told. The CPU column is the user-interface thread's; the
// reading's own processor time and the wait until the bookmarks are in show
// as beside_cpu_ms and in_ms.
void BM_BookmarksAtStart(benchmark::State& state)
{
    BookmarkList& bookmarks = TheCatalogue().Bookmarks();
    std::vector<double> waits;
    std::vector<double> beside;
    for (auto _ : state) {
        // Not timed: what the last round read goes, which a start has not.
        state.PauseTiming();
        bookmarks.LoadLater();
        state.ResumeTiming();
        const double process = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double thread = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        bookmarks.LoadLater();
        bookmarks.LoadBeside();
        QEventLoop loop;
        const QMetaObject::Connection in =
            QObject::connect(&bookmarks, &BookmarkList::changed, &loop, &QEventLoop::quit);
        while (bookmarks.Loading())
            loop.exec();
        QObject::disconnect(in);
        QCoreApplication::processEvents();
        waits.push_back(Since(start));
        beside.push_back((CpuMs(CLOCK_PROCESS_CPUTIME_ID) - process) -
                         (CpuMs(CLOCK_THREAD_CPUTIME_ID) - thread));
    }
    state.counters["bookmarks"] = TheCatalogue().Bookmarks().Count();
    state.counters["in_ms"] = Percentile(waits, 0.5);
    state.counters["beside_cpu_ms"] = Percentile(beside, 0.5);
}
BENCHMARK(BM_BookmarksAtStart)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole file read, parsed, folded for the filter and matched at once, as
// a reading beside the event loop does it plus its taking in.
void BM_ReadWholeFile(benchmark::State& state)
{
    for (auto _ : state) {
        TheCatalogue().Bookmarks().Load();
        QCoreApplication::processEvents();
    }
    state.counters["bookmarks"] = TheCatalogue().Bookmarks().Count();
}
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// Ctrl+B to the window painted with every bookmark listed and marked.
void BM_WindowOpens(benchmark::State& state)
{
    std::vector<double> times;
    for (auto _ : state) {
        BookmarkForm->Hide();
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        BookmarkForm->Open();
        Settle();
        times.push_back(Since(start));
    }
    state.counters["median_ms"] = Percentile(times, 0.5);
    state.counters["max_ms"] = Percentile(times, 1.0);
}
BENCHMARK(BM_WindowOpens)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FilterKeystrokes(benchmark::State& state)
{
    BookmarkForm->Open();
    std::vector<double> keys;
    for (auto _ : state)
        for (const char* text : kTexts) {
            ClearFilter();
            for (const QChar c : QString::fromUtf8(text)) {
                const auto start = std::chrono::steady_clock::now();
                QTest::keyClicks(BookmarkFilter(), QString(c));
                Settle();
                keys.push_back(Since(start));
            }
        }
    state.counters["keys"] = static_cast<double>(keys.size());
    state.counters["median_ms"] = Percentile(keys, 0.5);
    state.counters["p99_ms"] = Percentile(keys, 0.99);
    state.counters["max_ms"] = Percentile(keys, 1.0);
    ClearFilter();
}
BENCHMARK(BM_FilterKeystrokes)->Unit(benchmark::kMillisecond)->Iterations(3);

// A note changed and the whole file saved at once, as when the window hides.
void BM_SaveWholeFile(benchmark::State& state)
{
    BookmarkList& bookmarks = TheCatalogue().Bookmarks();
    int32_t round = 0;
    for (auto _ : state) {
        bookmarks.SetNote(0, "round " + std::to_string(++round));
        bookmarks.SaveNow();
    }
    state.counters["file_MB"] = static_cast<double>(QFile(QStringLiteral("bookmarks.csv")).size()) / 1e6;
    if (bookmarks.SavePending())
        state.SkipWithError("the save failed");
}
BENCHMARK(BM_SaveWholeFile)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same after a row was added to the file by hand: the file is read again
// first, and the row joins the bookmarks.
void BM_SaveAfterHandEdit(benchmark::State& state)
{
    BookmarkList& bookmarks = TheCatalogue().Bookmarks();
    int32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        // An identifier no system of the galaxy has.
        QFile file(QStringLiteral("bookmarks.csv"));
        if (!file.open(QIODevice::Append) ||
            file.write(QByteArray::number(2000000000 + round) + ",Added by hand " +
                       QByteArray::number(round) + ",1,2,typed in an editor\r\n") < 0) {
            state.SkipWithError("the file could not be changed");
            break;
        }
        file.close();
        const int32_t before = bookmarks.Count();
        state.ResumeTiming();
        bookmarks.SetNote(0, "hand round " + std::to_string(round));
        bookmarks.SaveNow();
        if (bookmarks.Count() != before + 1) {
            state.SkipWithError("the row added by hand was not taken");
            break;
        }
    }
    if (bookmarks.SavePending())
        state.SkipWithError("the save failed");
}
BENCHMARK(BM_SaveAfterHandEdit)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // --keep_bookmarks=FILE: the generated bookmarks.csv is copied there, for
    // bench/startup.sh --bookmarks to start the program with.
    QString keep;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("--keep_bookmarks=")) {
            keep =
                QDir().absoluteFilePath(QString::fromLocal8Bit(argv[i] + std::strlen("--keep_bookmarks=")));
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    platform::Application application(argc, argv);
    application.SetTitle(QStringLiteral("Kestrane"));
    const QString previous = QDir::currentPath();
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "no working folder\n");
        return 1;
    }
    WritePlanetPictures();
    const std::string make =
        std::string(KESTRANE_MAKE_CATALOGUE) + " . " + std::to_string(kSystems) + " 0 > /dev/null";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "make_catalogue failed\n");
        return 1;
    }
    CreateKestraneWindows(application, TheCatalogue());
    Form1->LoadCatalogue(0);
    Form1->Show();
    QCoreApplication::processEvents();
    TheCatalogue().Bookmarks().WaitForLoad();
    const bool written = WriteBookmarks();
    TheCatalogue().Bookmarks().Load();
    if (Form1->Systems.GetCount() != kSystems || !written || TheCatalogue().Bookmarks().ReadOnly() ||
        TheCatalogue().Bookmarks().Count() != kBookmarks) {
        std::fprintf(stderr, "the generated galaxy or bookmarks are not as expected\n");
        return 1;
    }
    if (!keep.isEmpty())
        QFile::remove(keep);
    if (!keep.isEmpty() && !QFile::copy(QStringLiteral("bookmarks.csv"), keep)) {
        std::fprintf(stderr, "bookmarks.csv cannot be copied to %s\n", qPrintable(keep));
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    application.DestroyForms();
    ResetKestraneGlobals();
    QDir::setCurrent(previous);
    return 0;
}
