// The Route Planner: Best Order on random stops (time, and how far from the
// best the same descent finds from 100 random orders, or from the exact order
// for 12 stops), and, on tools/make_catalogue's galaxy of 1,000,000 systems
// with the real windows on the offscreen platform, an edit of a route of
// 1,000 stops, adding 10,000 Find results, and what drawing a route of 1,000
// stops adds to a frame of the map.
#include "bench/BenchWindows.h"
#include "app/Globals.h"
#include "app/essai3.h"
#include "find/FindForm.h"
#include "platform/Application.h"
#include "platform/Image.h"
#include "platform/ListBox.h"
#include "route/BestOrder.h"
#include "route/RoutePlanner.h"
#include "store/Catalogue.h"

#include <QCoreApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// KESTRANE_ROUTE_BENCH_SYSTEMS makes a smaller galaxy for a quick run.
int32_t GalaxySystems()
{
    const int systems = qEnvironmentVariableIntValue("KESTRANE_ROUTE_BENCH_SYSTEMS");
    return systems > 0 ? systems : 1000000;
}
constexpr int32_t kPlanets = 100000;

std::vector<RoutePlace> RandomPlaces(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> coordinate(-500, 500);
    std::vector<RoutePlace> places;
    for (int i = 0; i < n; ++i)
        places.push_back({coordinate(random), coordinate(random)});
    return places;
}

// The best of 100 descents from random orders (the first stop first).
int64_t RestartsReference(const std::vector<RoutePlace>& places, bool roundTrip)
{
    std::mt19937 random(99);
    int64_t best = INT64_MAX;
    for (int restart = 0; restart < 100; ++restart) {
        std::vector<int32_t> start(places.size());
        std::iota(start.begin(), start.end(), 0);
        std::shuffle(start.begin() + 1, start.end(), random);
        best =
            std::min(best, OrderSeconds(places, ImproveOrder(places, roundTrip, {}, start), roundTrip, {}));
    }
    return best;
}

void BM_BestOrder(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    const bool roundTrip = state.range(1) != 0;
    const std::vector<RoutePlace> places = RandomPlaces(n, 2026);
    std::vector<int32_t> order;
    for (auto _ : state)
        order = BestOrder(places, roundTrip, {});
    const int64_t found = OrderSeconds(places, order, roundTrip, {});
    if (n > kExactStops) {
        static std::map<std::pair<int, bool>, int64_t> references;
        auto [at, fresh] = references.try_emplace({n, roundTrip}, 0);
        if (fresh)
            at->second = RestartsReference(places, roundTrip);
        state.counters["gap_to_100_restarts_pct"] =
            100.0 * static_cast<double>(found - at->second) / static_cast<double>(at->second);
    }
}
BENCHMARK(BM_BestOrder)
    ->Args({12, 0})
    ->Args({12, 1})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);

// The heuristic against the exact order on random 12-stop cases: the mean
// and the worst gap.
void BM_HeuristicGapAt12(benchmark::State& state)
{
    const bool roundTrip = state.range(0) != 0;
    double sum = 0;
    double worst = 0;
    int cases = 0;
    for (auto _ : state) {
        for (unsigned seed = 0; seed < 200; ++seed) {
            const std::vector<RoutePlace> places = RandomPlaces(12, seed);
            const int64_t exact = OrderSeconds(places, BestOrder(places, roundTrip, {}), roundTrip, {});
            const int64_t heuristic =
                OrderSeconds(places, ApproximateOrder(places, roundTrip, {}), roundTrip, {});
            const double gap = 100.0 * static_cast<double>(heuristic - exact) / static_cast<double>(exact);
            sum += gap;
            worst = std::max(worst, gap);
            ++cases;
        }
    }
    state.counters["mean_gap_pct"] = sum / cases;
    state.counters["worst_gap_pct"] = worst;
}
BENCHMARK(BM_HeuristicGapAt12)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

Catalogue& TheCatalogue()
{
    static Catalogue catalogue;
    return catalogue;
}

// The planet pictures the viewer reads at its start; without them it would
// stop the run with a report.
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

// The windows on a generated galaxy, made when a benchmark first needs them.
QTemporaryDir* folder = nullptr;

void SetUpWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    folder = new QTemporaryDir;
    if (!folder->isValid() || !QDir::setCurrent(folder->path())) {
        std::fprintf(stderr, "no working folder\n");
        std::exit(1);
    }
    WritePlanetPictures();
    const std::string make = std::string(KESTRANE_MAKE_CATALOGUE) + " . " + std::to_string(GalaxySystems()) +
                             " " + std::to_string(kPlanets) + " > /dev/null";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "make_catalogue failed\n");
        std::exit(1);
    }
    CreateKestraneWindows(*static_cast<platform::Application*>(qApp), TheCatalogue());
    Form1->LoadCatalogue(0);
    Form1->Show();
    RouteForm->Open();
    QCoreApplication::processEvents();
    if (Form1->Systems.GetCount() != GalaxySystems()) {
        std::fprintf(stderr, "the generated galaxy is not as expected\n");
        std::exit(1);
    }
}

platform::ListBox* RouteStops()
{
    return benchdata::Control<platform::ListBox>(RouteForm, "RouteStops");
}

void ClearRoute()
{
    QTest::mouseClick(benchdata::Control<QPushButton>(RouteForm, "ClearButton"), Qt::LeftButton);
}

// A route of 1,000 stops; each iteration moves the selected stop down a
// line with Ctrl+Down: the route, its lines, its total, its file and the
// map follow, and the list and total are painted.
void BM_RouteEdit1000(benchmark::State& state)
{
    SetUpWindows();
    ClearRoute();
    std::vector<int32_t> indexes(1000);
    std::iota(indexes.begin(), indexes.end(), 5000);
    RouteForm->AddSystems(indexes);
    RouteStops()->Select(0);
    for (auto _ : state) {
        if (RouteStops()->currentRow() >= 998)
            RouteStops()->Select(0);
        QTest::keyClick(RouteStops(), Qt::Key_Down, Qt::ControlModifier);
        RouteStops()->repaint();
        benchdata::Control<QLabel>(RouteForm, "RouteTotal")->repaint();
    }
    state.counters["stops"] = RouteForm->CurrentRoute().Count();
}
BENCHMARK(BM_RouteEdit1000)->Unit(benchmark::kMillisecond);

// "Add All to Route" with 10,000 listed results, from the click to the
// route's list and total painted.
void BM_AddAllFindResults(benchmark::State& state)
{
    SetUpWindows();
    FindForm->Open();
    auto* text = FindForm->findChild<QLineEdit*>(QStringLiteral("FindText"));
    QTest::keyClicks(text, QStringLiteral("e"));
    QCoreApplication::processEvents();
    auto* addAll = benchdata::Control<QPushButton>(FindForm, "AddAllToRouteButton");
    for (auto _ : state) {
        state.PauseTiming();
        ClearRoute();
        state.ResumeTiming();
        QTest::mouseClick(addAll, Qt::LeftButton);
        RouteStops()->repaint();
        benchdata::Control<QLabel>(RouteForm, "RouteTotal")->repaint();
    }
    state.counters["stops"] = RouteForm->CurrentRoute().Count();
    FindForm->Hide();
}
BENCHMARK(BM_AddAllFindResults)->Unit(benchmark::kMillisecond);

// A frame of the map (the control painted) at zoom level 1 and 8, with no
// route (0) and with a route of 1,000 stops drawn over it (1).
void BM_MapFrame(benchmark::State& state)
{
    const auto level = static_cast<int32_t>(state.range(0));
    const bool withRoute = state.range(1) != 0;
    SetUpWindows();
    ClearRoute();
    if (withRoute) {
        std::vector<int32_t> indexes(1000);
        std::mt19937 random(7);
        std::uniform_int_distribution<int32_t> any(0, GalaxySystems() - 1);
        for (int32_t& index : indexes)
            index = any(random);
        RouteForm->AddSystems(indexes);
    }
    Form1->Map().ZoomAround(level, kMapCentre, kMapCentre);
    Form1->ShowMap();
    auto* map = benchdata::Control<platform::Image>(Form1, "GalaxyPicDisp");
    QCoreApplication::processEvents();
    for (auto _ : state)
        map->repaint();
    Form1->Map().ZoomAround(1, kMapCentre, kMapCentre);
    Form1->ShowMap();
}
BENCHMARK(BM_MapFrame)->Args({1, 0})->Args({1, 1})->Args({8, 0})->Args({8, 1})->Unit(benchmark::kMillisecond);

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

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (Form1 != nullptr) {
        application.DestroyForms();
        ResetKestraneGlobals();
    }
    QDir::setCurrent(previous);
    delete folder;
    return 0;
}
