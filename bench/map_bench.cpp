// The galaxy map on its own, without the main window, over 1,000,000 systems
// spread evenly over the galaxy: building the picture and its hit index, the
// hit test and the move of the highlight.
#include "bench/BenchCatalogue.h"
#include "app/GalaxyMap.h"
#include "catalogue/CSystem.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

using benchdata::Random;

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

} // namespace

BENCHMARK_MAIN();
