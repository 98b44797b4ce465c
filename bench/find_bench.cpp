// The Find System window on tools/make_catalogue's galaxy of 1,000,000
// systems and 3,000,000 planets: building the search index when the window
// first opens, the memory it adds, and every keystroke of typed texts of one
// to eight characters, timed from the key to the count shown and the marks
// painted over the map (the windows are real, on the offscreen platform).
#include "bench/BenchWindows.h"
#include "app/Globals.h"
#include "app/essai3.h"
#include "store/Catalogue.h"
#include "find/FindForm.h"
#include "search/SystemSearch.h"
#include "platform/Application.h"
#include "platform/Image.h"
#include "platform/ListBox.h"
#include "viewer/Unit2.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kSystems = 1000000;
constexpr int32_t kPlanets = 3000000;

// Texts a player might type, each timed key by key from an empty box. "i"
// is the worst case: every system of this galaxy has a planet "... I", so it
// matches them all; "e" matches most names.
const char* const kTexts[] = {"i",        "e",        "ka", "or",     "dor",     "thal", "ix ii", "seleth",
                              "prime ii", "gate iii", "qu", "xhaerk", "minor i", "zzzz", "a",     "brae"};

// Resident memory of the process in bytes.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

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

platform::Image* GalaxyPicDisp()
{
    return benchdata::Control<platform::Image>(Form1, "GalaxyPicDisp");
}

QLineEdit* FindText()
{
    return FindForm->findChild<QLineEdit*>(QStringLiteral("FindText"));
}

void Clear()
{
    QTest::keyClick(FindText(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(FindText(), Qt::Key_Backspace);
    QCoreApplication::processEvents();
}

// The processor time this thread has used, in milliseconds: on a machine
// shared with other work, the part of a keystroke's time spent waiting for a
// processor is left out of it.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[at];
}

double residentBeforeFind = 0;

// The program's catalogue; it outlasts the windows, which the application
// destroys.
Catalogue& TheCatalogue()
{
    static Catalogue catalogue;
    return catalogue;
}

// The index, built as the window first opens (then again on every
// iteration, as after a reload with the window open), and the memory the
// search holds once the worst text has been searched and marked.
void BM_FindIndexBuild(benchmark::State& state)
{
    for (auto _ : state) {
        // As after a reload with the window open: the index goes, and the
        // window builds it again as it searches the whole catalogue.
        FindForm->ForgetCatalogue();
        TheCatalogue().Search().Clear();
        FindForm->CatalogueLoaded();
    }
    QTest::keyClicks(FindText(), QStringLiteral("i"));
    GalaxyPicDisp()->repaint();
    QCoreApplication::processEvents();
    state.counters["added_MB"] = (ResidentBytes() - residentBeforeFind) / 1e6;
    state.counters["listed"] =
        FindForm->findChild<platform::ListBox*>(QStringLiteral("FindResults"))->count();
    Clear();
}
BENCHMARK(BM_FindIndexBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every keystroke of every text: its median, 99th percentile and worst over
// all of them, and the text with the slowest median.
void BM_FindKeystrokes(benchmark::State& state)
{
    std::vector<double> all;
    std::vector<double> allCpu;
    double worstMedian = 0;
    std::string worstText;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round)
            for (const char* text : kTexts) {
                Clear();
                std::vector<double> keys;
                for (const char* c = text; *c != '\0'; ++c) {
                    const double cpuStart = ThreadMilliseconds();
                    const auto start = std::chrono::steady_clock::now();
                    QTest::keyClick(FindText(), *c);
                    GalaxyPicDisp()->repaint();
                    FindForm->repaint();
                    QCoreApplication::processEvents();
                    const std::chrono::duration<double, std::milli> took =
                        std::chrono::steady_clock::now() - start;
                    keys.push_back(took.count());
                    allCpu.push_back(ThreadMilliseconds() - cpuStart);
                }
                const double median = Percentile(keys, 0.5);
                if (median > worstMedian) {
                    worstMedian = median;
                    worstText = text;
                }
                all.insert(all.end(), keys.begin(), keys.end());
            }
    }
    state.counters["keys"] = static_cast<double>(all.size());
    state.counters["median_ms"] = Percentile(all, 0.5);
    state.counters["p99_ms"] = Percentile(all, 0.99);
    state.counters["max_ms"] = Percentile(all, 1.0);
    state.counters["cpu_median_ms"] = Percentile(allCpu, 0.5);
    state.counters["cpu_p99_ms"] = Percentile(allCpu, 0.99);
    state.SetLabel("slowest text \"" + worstText + "\"");
    Clear();
}
BENCHMARK(BM_FindKeystrokes)->Unit(benchmark::kMillisecond)->Iterations(1);

// A one-letter case alone, key by key: "i" and "a", the letters most names
// hold, so the most marks painted.
void BM_FindWorstLetter(benchmark::State& state)
{
    const char letter = static_cast<char>(state.range(0));
    std::vector<double> keys;
    std::vector<double> cpu;
    for (auto _ : state) {
        Clear();
        const double cpuStart = ThreadMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(FindText(), letter);
        GalaxyPicDisp()->repaint();
        FindForm->repaint();
        QCoreApplication::processEvents();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        keys.push_back(took.count());
        cpu.push_back(ThreadMilliseconds() - cpuStart);
    }
    state.counters["median_ms"] = Percentile(keys, 0.5);
    state.counters["p99_ms"] = Percentile(keys, 0.99);
    state.counters["cpu_median_ms"] = Percentile(cpu, 0.5);
    state.counters["cpu_p99_ms"] = Percentile(cpu, 0.99);
}
BENCHMARK(BM_FindWorstLetter)->Arg('i')->Arg('a')->Unit(benchmark::kMillisecond)->Iterations(200);

// Down in the results of the densest letter: the current result's ring moves
// over the marks, which stay as they are.
void BM_FindDown(benchmark::State& state)
{
    Clear();
    QTest::keyClick(FindText(), 'a');
    GalaxyPicDisp()->repaint();
    QCoreApplication::processEvents();
    std::vector<double> keys;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(FindText(), Qt::Key_Down);
        GalaxyPicDisp()->repaint();
        FindForm->repaint();
        QCoreApplication::processEvents();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        keys.push_back(took.count());
    }
    state.counters["median_ms"] = Percentile(keys, 0.5);
    state.counters["p99_ms"] = Percentile(keys, 0.99);
    Clear();
}
BENCHMARK(BM_FindDown)->Unit(benchmark::kMillisecond)->Iterations(200);

// The search alone, without the window: its index and one text.
void BM_SearchBuild(benchmark::State& state)
{
    for (auto _ : state) {
        SystemSearch search;
        search.Build(Form1->Systems, Form2->Planets());
        state.counters["index_MB"] = static_cast<double>(search.MemoryBytes()) / 1e6;
    }
}
BENCHMARK(BM_SearchBuild)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SearchFind(benchmark::State& state)
{
    static SystemSearch search;
    if (!search.IsBuilt())
        search.Build(Form1->Systems, Form2->Planets());
    const char* text = kTexts[state.range(0)];
    for (auto _ : state)
        search.Find(text);
    state.counters["found"] = search.MatchCount();
    state.SetLabel(text);
}
BENCHMARK(BM_SearchFind)->DenseRange(0, 15)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    // KESTRANE_BENCH_NUMBERED_PLANETS=1: planets named "Planet <system>-<n>",
    // sharing nothing with their systems' names.
    const bool numbered = qEnvironmentVariableIntValue("KESTRANE_BENCH_NUMBERED_PLANETS") == 1;
    const std::string make = std::string(KESTRANE_MAKE_CATALOGUE) + (numbered ? " --numbered-planets" : "") +
                             " . " + std::to_string(kSystems) + " " + std::to_string(kPlanets) +
                             " > /dev/null";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "make_catalogue failed\n");
        return 1;
    }

    // The index is built on this thread, so that its building is timed and
    // the keystrokes meet it whole.
    TheCatalogue().SetIndexBesideFrom(std::numeric_limits<int64_t>::max());
    CreateKestraneWindows(application, TheCatalogue());
    Form1->LoadCatalogue(0);
    Form1->Show();
    QCoreApplication::processEvents();
    if (Form1->Systems.GetCount() != kSystems || Form2->Planets().GetCount() != kPlanets) {
        std::fprintf(stderr, "the generated galaxy is not as expected\n");
        return 1;
    }
    // The window opening below builds the index again, as the first Find
    // did when the index was built on demand, so that its memory is seen.
    TheCatalogue().Search().Clear();
    residentBeforeFind = ResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    FindForm->Open();
    QCoreApplication::processEvents();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("First opening of the Find window (index built): %.0f ms, %.1f MB added\n", took.count(),
                (ResidentBytes() - residentBeforeFind) / 1e6);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    application.DestroyForms();
    ResetKestraneGlobals();
    QDir::setCurrent(previous);
    return 0;
}
