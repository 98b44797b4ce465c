// The main window with galaxies of 100,000 and 1,000,000 systems: the start-up
// catalogue load step by step next to its floor (read plus sort), and, on the
// smaller one, the hit test that Easy Pick runs on every mouse movement over
// the map; and the viewer opened on a system among three million planets.
#include "bench/BenchCatalogue.h"
#include "bench/BenchWindows.h"
#include "bench/StepTimes.h"
#include "app/Globals.h"
#include "app/essai3.h"
#include "store/Catalogue.h"
#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "platform/Application.h"
#include "platform/CheckBox.h"
#include "platform/Image.h"
#include "platform/ListBox.h"
#include "platform/Text.h"
#include "viewer/Unit2.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using benchdata::MakeName;
using benchdata::Random;
using benchdata::StepTimes;

// The main window's controls the benchmarks drive.
platform::ListBox* SystemList()
{
    return benchdata::Control<platform::ListBox>(Form1, "SystemList");
}
QPlainTextEdit* Memo1()
{
    return benchdata::Control<QPlainTextEdit>(Form1, "Memo1");
}
platform::CheckBox* AutoEnlightCheckBox()
{
    return benchdata::Control<platform::CheckBox>(Form1, "AutoEnlightCheckBox");
}
platform::Image* GalaxyPicDisp()
{
    return benchdata::Control<platform::Image>(Form1, "GalaxyPicDisp");
}

constexpr int32_t kSystems = 100000;
constexpr int32_t kBigSystems = 1000000;
// No system lies within this distance of the centre on both axes, so the
// map's centre is a place to miss.
constexpr int kHole = 40;

// Each galaxy lives in a folder named after its size, in the run's folder
// beside the pictures.
QString runFolder;

QString GalaxyFolder(int64_t count)
{
    return runFolder + QStringLiteral("/galaxy-%1").arg(count);
}

// systems.dat with count systems and an empty planets.dat, in the working
// folder.
void WriteCatalogue(int32_t count)
{
    static const char* const descriptions[] = {"A quiet system at the rim", "Rich in ore and ice",
                                               "Trade route junction\\nPatrolled", "Unexplored", ""};
    Random random;
    CSystem_List systems;
    for (int32_t i = 0; i < count; ++i) {
        int x = 0;
        int y = 0;
        do {
            x = static_cast<int>(random.Below(1001)) - 500;
            y = static_cast<int>(random.Below(1001)) - 500;
        } while (std::abs(x) < kHole && std::abs(y) < kHole);
        systems.Add(i + 1, MakeName(random).c_str(), descriptions[random.Below(std::size(descriptions))],
                    static_cast<int16_t>(x), static_cast<int16_t>(y));
    }
    if (!systems.Save("systems.dat"))
        std::fprintf(stderr, "cannot write systems.dat\n");
    QFile planets(QStringLiteral("planets.dat"));
    if (!planets.open(QIODevice::WriteOnly))
        std::fprintf(stderr, "cannot write planets.dat\n");
}

// Eight small pictures and their planetpics.dat, so that the viewer starts
// without a message box.
void WritePlanetPictures()
{
    QDir().mkdir(QStringLiteral("pics"));
    QByteArray list = "|";
    for (int type = 0; type < 8; ++type) {
        const QString name = QStringLiteral("pics/type%1.bmp").arg(type);
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(type * 45, 200, 200));
        if (!picture.save(name, "BMP"))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
        list += name.toLatin1() + "|";
    }
    QFile file(QStringLiteral("planetpics.dat"));
    if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size())
        std::fprintf(stderr, "cannot write planetpics.dat\n");
}

// The galaxy of the viewer's benchmark: the kSystems systems with
// kViewerPlanets planets round them, of which every kManyPlanetsEvery-th
// belongs to system kCrowdedSystem as well, so that it has over a thousand.
constexpr int32_t kViewerPlanets = 3000000;
constexpr int32_t kManyPlanetsEvery = 3000;
constexpr int32_t kCrowdedSystem = 1;

QString PlanetsGalaxyFolder()
{
    return runFolder + QStringLiteral("/galaxy-planets");
}

void WritePlanets()
{
    static const char* const descriptions[] = {"Barren rock.", "Ocean world.\\nFloating towns.",
                                               "Gas giant."};
    Random random;
    CPlanet_List planets;
    for (int32_t i = 0; i < kViewerPlanets; ++i) {
        const int32_t system = i % kManyPlanetsEvery == 0 ? kCrowdedSystem : i % kSystems + 1;
        const std::string name = "Planet " + std::to_string(i + 1);
        planets.Add(i + 1, name.c_str(), descriptions[random.Below(std::size(descriptions))],
                    static_cast<int16_t>(static_cast<int>(random.Below(21)) - 10),
                    static_cast<int16_t>(static_cast<int>(random.Below(21)) - 10), system,
                    static_cast<int16_t>(random.Below(8)));
    }
    if (!planets.Save("planets.dat"))
        std::fprintf(stderr, "cannot write planets.dat\n");
}

// Makes the galaxy of count systems the working folder's and the main
// window's.
void UseGalaxy(int64_t count)
{
    QDir::setCurrent(GalaxyFolder(count));
    if (Form1->Systems.GetCount() != count)
        Form1->LoadCatalogue(0);
}

// Map pixels found once the catalogue is loaded.
QPoint hitA;
QPoint hitB;
const QPoint kMiss(250, 250);
// Outside the map, where the hit test falls back to scanning every system.
const QPoint kOutside(-5, -5);

// The centre of system i's hit square.
QPoint HitSquareCentre(int32_t i)
{
    return QPoint(250 + Form1->Systems.GetX(i) / 2, 250 - Form1->Systems.GetY(i) / 2);
}

// ---- The start-up load and its pieces ----

void BM_LoadCatalogue(benchmark::State& state)
{
    UseGalaxy(state.range(0));
    for (auto _ : state)
        Form1->LoadCatalogue(0);
    state.counters["systems"] = Form1->Systems.GetCount();
}
BENCHMARK(BM_LoadCatalogue)->Arg(kSystems)->Arg(kBigSystems)->Unit(benchmark::kMillisecond);

void BM_SystemsLoad(benchmark::State& state)
{
    UseGalaxy(state.range(0));
    for (auto _ : state) {
        CSystem_List systems;
        systems.Load("systems.dat");
        benchmark::DoNotOptimize(systems.GetCount());
    }
}
BENCHMARK(BM_SystemsLoad)->Arg(kSystems)->Arg(kBigSystems)->Unit(benchmark::kMillisecond);

void BM_SortByName(benchmark::State& state)
{
    UseGalaxy(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto systems = std::make_unique<CSystem_List>();
        systems->Load("systems.dat");
        state.ResumeTiming();
        systems->SortByName();
        benchmark::DoNotOptimize(systems->GetName(0));
        state.PauseTiming();
        systems.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SortByName)->Arg(kSystems)->Arg(kBigSystems)->Unit(benchmark::kMillisecond);

// The floor the whole load is held to.
void BM_LoadPlusSort(benchmark::State& state)
{
    UseGalaxy(state.range(0));
    for (auto _ : state) {
        CSystem_List systems;
        systems.Load("systems.dat");
        systems.SortByName();
        benchmark::DoNotOptimize(systems.GetName(0));
    }
}
BENCHMARK(BM_LoadPlusSort)->Arg(kSystems)->Arg(kBigSystems)->Unit(benchmark::kMillisecond);

// Filling the visible list with every name, as the load does it.
void BM_ListFill(benchmark::State& state)
{
    UseGalaxy(state.range(0));
    platform::ListBox* list = SystemList();
    for (auto _ : state) {
        list->clear();
        Form1->FillSystemList();
    }
    state.counters["lines"] = list->count();
}
BENCHMARK(BM_ListFill)->Arg(kSystems)->Arg(kBigSystems)->Unit(benchmark::kMillisecond);

void BM_MapBuild(benchmark::State& state)
{
    UseGalaxy(state.range(0));
    for (auto _ : state)
        Form1->BuildMap();
}
BENCHMARK(BM_MapBuild)->Arg(kSystems)->Arg(kBigSystems)->Unit(benchmark::kMillisecond);

// ---- Easy Pick: every mouse movement is a click ----

// The 100,000-system galaxy with the two systems of the hits picked once.
void UseEasyPickGalaxy()
{
    if (Form1->Systems.GetCount() == kSystems)
        return;
    UseGalaxy(kSystems);
    Form1->PickSystemAt(hitA.x(), hitA.y());
    Form1->PickSystemAt(hitB.x(), hitB.y());
}

// Movements inside one system's square: the highlight stays where it is.
void BM_MouseMoveHitSameSystem(benchmark::State& state)
{
    UseEasyPickGalaxy();
    for (auto _ : state)
        Form1->GalaxyPicDispMouseMove(Qt::NoModifier, hitA.x(), hitA.y());
}
BENCHMARK(BM_MouseMoveHitSameSystem)->Unit(benchmark::kMicrosecond);

// Movements from one system to another: the panel is refilled and the
// highlight moves every time.
void BM_MouseMoveHitNextSystem(benchmark::State& state)
{
    UseEasyPickGalaxy();
    bool flip = false;
    for (auto _ : state) {
        const QPoint at = flip ? hitA : hitB;
        flip = !flip;
        Form1->GalaxyPicDispMouseMove(Qt::NoModifier, at.x(), at.y());
    }
}
BENCHMARK(BM_MouseMoveHitNextSystem)->Unit(benchmark::kMicrosecond);

void BM_MouseMoveMiss(benchmark::State& state)
{
    UseEasyPickGalaxy();
    for (auto _ : state)
        Form1->GalaxyPicDispMouseMove(Qt::NoModifier, kMiss.x(), kMiss.y());
}
BENCHMARK(BM_MouseMoveMiss)->Unit(benchmark::kMicrosecond);

void BM_PickSystemAtHit(benchmark::State& state)
{
    UseEasyPickGalaxy();
    for (auto _ : state)
        benchmark::DoNotOptimize(Form1->PickSystemAt(hitA.x(), hitA.y()));
}
BENCHMARK(BM_PickSystemAtHit)->Unit(benchmark::kMicrosecond);

void BM_PickSystemAtMiss(benchmark::State& state)
{
    UseEasyPickGalaxy();
    for (auto _ : state)
        benchmark::DoNotOptimize(Form1->PickSystemAt(kMiss.x(), kMiss.y()));
}
BENCHMARK(BM_PickSystemAtMiss)->Unit(benchmark::kMicrosecond);

// A drag that leaves the map keeps sending movements: there the hit test scans
// all 100,000 systems.
void BM_PickSystemAtOutsideTheMap(benchmark::State& state)
{
    UseEasyPickGalaxy();
    for (auto _ : state)
        benchmark::DoNotOptimize(Form1->PickSystemAt(kOutside.x(), kOutside.y()));
}
BENCHMARK(BM_PickSystemAtOutsideTheMap)->Unit(benchmark::kMicrosecond);

// Where a hit's time goes: the repaints at once of the list and of the
// description, and the whole panel refill with the highlight left in place.
void BM_HitListRepaint(benchmark::State& state)
{
    UseEasyPickGalaxy();
    platform::ListBox* list = SystemList();
    for (auto _ : state)
        list->repaint();
}
BENCHMARK(BM_HitListRepaint)->Unit(benchmark::kMicrosecond);

void BM_HitDescriptionRepaint(benchmark::State& state)
{
    UseEasyPickGalaxy();
    QPlainTextEdit* memo = Memo1();
    for (auto _ : state)
        memo->repaint();
}
BENCHMARK(BM_HitDescriptionRepaint)->Unit(benchmark::kMicrosecond);

void BM_HitShowSelectedSystem(benchmark::State& state)
{
    UseEasyPickGalaxy();
    for (auto _ : state)
        Form1->ShowSelectedSystem();
}
BENCHMARK(BM_HitShowSelectedSystem)->Unit(benchmark::kMicrosecond);

// ---- The zoomable map at 1,000,000 systems, through the window ----

// A notch of the wheel over the map, or a movement with the left button held,
// handled and painted at once.
void SendAndPaint(QEvent& event)
{
    platform::Image* map = GalaxyPicDisp();
    QCoreApplication::sendEvent(map, &event);
    map->repaint();
}

void WheelNotch(int delta, QPoint at)
{
    QWheelEvent event(QPointF(at), QPointF(GalaxyPicDisp()->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    SendAndPaint(event);
}

void MouseEvent(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
{
    QMouseEvent event(type, QPointF(at), QPointF(GalaxyPicDisp()->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    SendAndPaint(event);
}

// The map of the big galaxy at the level, Easy Pick off.
void UseZoomedGalaxy(int32_t level, QPoint around)
{
    UseGalaxy(kBigSystems);
    AutoEnlightCheckBox()->setChecked(false);
    while (Form1->Map().Zoom() > 1)
        WheelNotch(-120, around);
    while (Form1->Map().Zoom() < level)
        WheelNotch(120, around);
}

// Level 1 and Easy Pick on again, as the other benchmarks expect.
void LeaveZoomedGalaxy()
{
    while (Form1->Map().Zoom() > 1)
        WheelNotch(-120, QPoint(250, 250));
    AutoEnlightCheckBox()->setChecked(true);
}

// A wheel notch in from the level and one back out, in turn.
void BM_MapWheelStep(benchmark::State& state)
{
    const auto level = static_cast<int32_t>(state.range(0));
    const QPoint around(180, 310);
    UseZoomedGalaxy(level, around);
    StepTimes times;
    bool in = true;
    for (auto _ : state) {
        times.Time([&] { WheelNotch(in ? 120 : -120, around); });
        in = !in;
    }
    times.Report(state);
    state.counters["systems"] = Form1->Systems.GetCount();
    LeaveZoomedGalaxy();
}
BENCHMARK(BM_MapWheelStep)->RangeMultiplier(2)->Range(1, 16)->Unit(benchmark::kMillisecond);

// A drag back and forth with the left button, a few pixels a movement.
void BM_MapDragStep(benchmark::State& state)
{
    UseZoomedGalaxy(static_cast<int32_t>(state.range(0)), QPoint(250, 250));
    QPoint at(250, 250);
    MouseEvent(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
    StepTimes times;
    int32_t k = 0;
    for (auto _ : state) {
        at += (k++ % 16) < 8 ? QPoint(6, -3) : QPoint(-6, 3);
        times.Time([&] { MouseEvent(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at); });
    }
    MouseEvent(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
    times.Report(state);
    LeaveZoomedGalaxy();
}
BENCHMARK(BM_MapDragStep)->RangeMultiplier(2)->Range(2, 32)->Unit(benchmark::kMillisecond);

// ---- The viewer ----

// The click on a system of the map, with Show Clicked System on, that opens
// the viewer on a system with over a thousand of the catalogue's three
// million planets: the planets are found, copied and listed.
void BM_ViewerOpenSystemWithManyPlanets(benchmark::State& state)
{
    QDir::setCurrent(PlanetsGalaxyFolder());
    if (Form2->Planets().GetCount() != kViewerPlanets)
        Form1->LoadCatalogue(0);
    for (auto _ : state)
        Form2->ShowSystem(kCrowdedSystem);
    state.counters["planets"] = SystemPlanets.GetCount();
    Form2->Hide();
    // The other benchmarks expect the galaxy without planets.
    UseGalaxy(kSystems);
    Form1->LoadCatalogue(0);
}
BENCHMARK(BM_ViewerOpenSystemWithManyPlanets)->Unit(benchmark::kMillisecond);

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
    runFolder = folder.path();
    WritePlanetPictures();
    for (const int32_t count : {kSystems, kBigSystems}) {
        QDir().mkdir(GalaxyFolder(count));
        QDir::setCurrent(GalaxyFolder(count));
        WriteCatalogue(count);
        QDir::setCurrent(runFolder);
    }
    QDir().mkdir(PlanetsGalaxyFolder());
    QDir::setCurrent(PlanetsGalaxyFolder());
    WriteCatalogue(kSystems);
    WritePlanets();
    QDir::setCurrent(runFolder);

    // The windows read their pictures from the working folder once, at creation.
    // Outlasts the windows, which the application destroys.
    static Catalogue catalogue;
    CreateKestraneWindows(application, catalogue);
    QDir::setCurrent(GalaxyFolder(kSystems));
    Form1->LoadCatalogue(0);
    Form1->Show();
    QCoreApplication::processEvents();
    AutoEnlightCheckBox()->setChecked(true);

    // Two systems whose squares pick different lines, and a miss.
    hitA = HitSquareCentre(Form1->Systems.GetCount() / 3);
    hitB = HitSquareCentre(2 * Form1->Systems.GetCount() / 3);
    const int32_t a = Form1->PickSystemAt(hitA.x(), hitA.y());
    const int32_t b = Form1->PickSystemAt(hitB.x(), hitB.y());
    if (Form1->Systems.GetCount() != kSystems || a == -1 || b == -1 || a == b ||
        Form1->PickSystemAt(kMiss.x(), kMiss.y()) != -1 ||
        Form1->PickSystemAt(kOutside.x(), kOutside.y()) != -1) {
        std::fprintf(stderr, "the generated galaxy is not as expected\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    application.DestroyForms();
    ResetKestraneGlobals();
    QDir::setCurrent(previous);
    return 0;
}
