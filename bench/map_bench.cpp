// The galaxy map on its own, without the main window, over 1,000,000 systems
// spread evenly over the galaxy: building the picture and its indexes, the hit
// test and the move of the highlight at level 1, and at every zoom level the
// redraw of a zoom or pan step (grown dots, names and overview included) and
// the hit test. Frame times are also given as the median and 99th percentile
// of the single steps (StepTimes). The galaxy's names are short, so that as
// many fit as can.
#include "bench/BenchCatalogue.h"
#include "bench/StepTimes.h"
#include "app/GalaxyMap.h"
#include "catalogue/CSystem.h"

#include <QGuiApplication>
#include <QImage>
#include <QPoint>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using benchdata::Random;
using benchdata::StepTimes;

constexpr int32_t kBigSystems = 1000000;

const CSystem_List& Galaxy()
{
    static const std::unique_ptr<CSystem_List> systems = [] {
        auto list = std::make_unique<CSystem_List>();
        Random random;
        for (int32_t i = 0; i < kBigSystems; ++i) {
            const auto x = static_cast<int16_t>(static_cast<int>(random.Below(1001)) - 500);
            const auto y = static_cast<int16_t>(static_cast<int>(random.Below(1001)) - 500);
            list->Add(i + 1, "S", "", x, y);
        }
        return list;
    }();
    return *systems;
}

void BM_MapBuild(benchmark::State& state)
{
    QImage picture;
    GalaxyMap map(Galaxy(), picture);
    for (auto _ : state)
        map.Build();
}
BENCHMARK(BM_MapBuild)->Unit(benchmark::kMillisecond);

void BM_SystemAt(benchmark::State& state)
{
    QImage picture;
    GalaxyMap map(Galaxy(), picture);
    map.Build();
    int32_t x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.SystemAt(x, 137));
        x = (x + 7) % kMapSize;
    }
}
BENCHMARK(BM_SystemAt)->Unit(benchmark::kMicrosecond);

void BM_MoveHighlight(benchmark::State& state)
{
    QImage picture;
    GalaxyMap map(Galaxy(), picture);
    map.Build();
    int32_t from = -1;
    int32_t to = 0;
    for (auto _ : state) {
        map.MoveHighlight(from, to);
        from = to;
        to = (to + 7919) % kBigSystems;
    }
}
BENCHMARK(BM_MoveHighlight)->Unit(benchmark::kMicrosecond);

// A map of the galaxy at the level, its view somewhere off the centre, with
// a system highlighted.
std::unique_ptr<GalaxyMap> OpenAt(QImage& picture, int32_t level)
{
    auto map = std::make_unique<GalaxyMap>(Galaxy(), picture);
    map->Build();
    map->MoveHighlight(-1, 12345);
    map->ZoomAround(level, 180, 310);
    return map;
}

// Pan steps of a few pixels back and forth, as a drag sends them.
void BM_PanStep(benchmark::State& state)
{
    QImage picture;
    const auto map = OpenAt(picture, static_cast<int32_t>(state.range(0)));
    StepTimes times;
    int32_t k = 0;
    for (auto _ : state) {
        const int32_t d = (k++ % 16) < 8 ? 6 : -6;
        times.Time([&] { map->Pan(d, -d / 2); });
        benchmark::DoNotOptimize(picture.constBits());
    }
    times.Report(state);
    state.counters["labels"] = static_cast<double>(map->Labels().size());
}
BENCHMARK(BM_PanStep)->RangeMultiplier(2)->Range(2, kMaxZoom)->Unit(benchmark::kMillisecond);

// Zoom steps from the level one level in and back, around the pointer.
void BM_ZoomStep(benchmark::State& state)
{
    QImage picture;
    const auto level = static_cast<int32_t>(state.range(0));
    const auto map = OpenAt(picture, level);
    StepTimes times;
    bool in = true;
    for (auto _ : state) {
        times.Time([&] { map->ZoomAround(in ? level * 2 : level, 180, 310); });
        in = !in;
        benchmark::DoNotOptimize(picture.constBits());
    }
    times.Report(state);
}
BENCHMARK(BM_ZoomStep)->RangeMultiplier(2)->Range(1, kMaxZoom / 2)->Unit(benchmark::kMillisecond);

// The hit test at pointers spread over the picture.
void BM_HitTest(benchmark::State& state)
{
    QImage picture;
    const auto map = OpenAt(picture, static_cast<int32_t>(state.range(0)));
    int32_t x = 0;
    int32_t y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map->SystemAt(x, y));
        x = (x + 37) % kMapSize;
        y = (y + 101) % kMapSize;
    }
}
BENCHMARK(BM_HitTest)->RangeMultiplier(2)->Range(1, kMaxZoom)->Unit(benchmark::kMicrosecond);

// What the indexes hold at 1,000,000 systems.
void BM_IndexBytes(benchmark::State& state)
{
    QImage picture;
    GalaxyMap map(Galaxy(), picture);
    map.Build();
    for (auto _ : state)
        benchmark::DoNotOptimize(map.IndexBytes());
    state.counters["index_MB"] = static_cast<double>(map.IndexBytes()) / 1e6;
}
BENCHMARK(BM_IndexBytes);

// What a zoomed view keeps besides the indexes at 1,000,000 systems (names'
// placement, dots in view, overview), with every system a Find match, after a
// frame at each level.
void BM_ViewBytes(benchmark::State& state)
{
    QImage picture;
    GalaxyMap map(Galaxy(), picture);
    map.Build();
    std::vector<GalaxyPoint> everywhere;
    for (int32_t i = 0; i < kBigSystems; ++i)
        everywhere.push_back(
            {static_cast<int16_t>(Galaxy().GetX(i)), static_cast<int16_t>(Galaxy().GetY(i))});
    map.SetFindMatches(everywhere);
    for (int32_t level = 2; level <= kMaxZoom; level *= 2)
        map.ZoomAround(level, 180, 310);
    for (auto _ : state)
        benchmark::DoNotOptimize(map.ViewBytes());
    state.counters["view_MB"] = static_cast<double>(map.ViewBytes()) / 1e6;
    state.counters["labels"] = static_cast<double>(map.Labels().size());
}
BENCHMARK(BM_ViewBytes);

} // namespace

int main(int argc, char** argv)
{
    // The names on zoomed views need the fonts of a running application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QGuiApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
