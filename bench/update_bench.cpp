// What an accountable web update costs:
//   - the comparison of the catalogue in use with the downloaded one at
//     1,000,000 systems and 3,000,000 planets, a few percent of them added,
//     removed or changed (goal: within 300 ms and 100 MB besides the lists);
//   - a round trip that the local data server answers "304 Not Modified",
//     through the whole fetch of the web layer (goal: within 50 ms), with
//     the data server serving a folder of 1,000,000 systems.

#include "bench/BenchCatalogue.h"
#include "common/UnescapeNewlines.h"
#include "store/CatalogueDiff.h"
#include "tests/web/WebTestSupport.h"
#include "tools/dataserver/DataServer.h"
#include "web/CatalogueDownload.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

// Heap bytes in use and their peak while counting is on, on every thread (the
// comparison uses two).
namespace heapcount {
std::atomic<bool> counting{false};
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};

[[gnu::noinline]] void* Allocate(std::size_t size)
{
    void* p = std::malloc(size != 0 ? size : 1);
    if (p != nullptr && counting) {
        const int64_t now = live += static_cast<int64_t>(malloc_usable_size(p));
        int64_t seen = peak;
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    return p;
}

[[gnu::noinline]] void Release(void* p)
{
    if (p != nullptr && counting)
        live -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}
} // namespace heapcount

void* operator new(std::size_t size)
{
    if (void* p = heapcount::Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = heapcount::Allocate(size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    heapcount::Release(p);
}
void operator delete[](void* p) noexcept
{
    heapcount::Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    heapcount::Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    heapcount::Release(p);
}

namespace {

constexpr int32_t kSystems = 1000000;
constexpr int32_t kPlanets = 3000000;

struct Catalogues
{
    Catalogues();
    CSystem_List oldSystems;
    CSystem_List newSystems;
    CPlanet_List oldPlanets;
    CPlanet_List newPlanets;
};

// A description as the catalogue in use holds it: read back from its file,
// where the server's backslash-n pairs became line breaks.
std::string ReadBack(std::string description)
{
    UnescapeNewlines(description.data(), static_cast<int32_t>(description.size()));
    return description;
}

// Old and new catalogues as an update finds them: the systems in name order
// (as the program keeps them), the planets in the server's order, the old
// descriptions as read back from the file and the new ones as downloaded;
// the new one drops 1% of the old records, renames or moves 2% and adds 3%.
Catalogues::Catalogues()
{
    Catalogues& c = *this;
    benchdata::Random random;
    for (int32_t id = 1; id <= kSystems * 103 / 100; ++id) {
        const std::string name = benchdata::MakeName(random);
        const std::string description = benchdata::MakeDescription(random);
        const auto x = static_cast<int16_t>(random.Below(1001) - 500);
        const auto y = static_cast<int16_t>(random.Below(1001) - 500);
        const uint32_t fate = random.Below(100);
        if (id <= kSystems)
            c.oldSystems.Add(id, name.c_str(), ReadBack(description).c_str(), x, y);
        if (id > kSystems || fate >= 1)
            c.newSystems.Add(id, fate < 3 ? (name + " II").c_str() : name.c_str(), description.c_str(), x,
                             fate == 3 ? static_cast<int16_t>(y / 2) : y);
    }
    c.oldSystems.SortByName();
    c.newSystems.SortByName();
    for (int32_t id = 1; id <= kPlanets * 103 / 100; ++id) {
        const std::string name = "Planet " + std::to_string(id);
        const auto systemId = static_cast<int32_t>(random.Below(kSystems) + 1);
        const auto type = static_cast<int16_t>(random.Below(8));
        const uint32_t fate = random.Below(100);
        if (id <= kPlanets)
            c.oldPlanets.Add(id, name.c_str(), "", 1, 2, systemId, type);
        if (id > kPlanets || fate >= 1)
            c.newPlanets.Add(id, name.c_str(), fate < 3 ? "Surveyed" : "", 1, 2, systemId, type);
    }
}

const Catalogues& MakeCatalogues()
{
    static const Catalogues made;
    return made;
}

double compareMilliseconds = 0;
double compareCpuMilliseconds = 0;
int64_t comparePeakBytes = 0;

// Processor time of the whole process so far, every thread's.
double CpuMilliseconds()
{
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0) +
           (static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0);
}

void BM_CompareMillionSystemsThreeMillionPlanets(benchmark::State& state)
{
    const Catalogues& c = MakeCatalogues();
    for (auto _ : state) {
        heapcount::live = 0;
        heapcount::peak = 0;
        heapcount::counting = true;
        const double cpuStart = CpuMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        // Off the user-interface thread in the program, and here off the
        // benchmark's: the time is the whole comparison's, both threads.
        const UpdateSummary summary =
            CompareCatalogues(c.oldSystems, c.newSystems, c.oldPlanets, c.newPlanets);
        const auto end = std::chrono::steady_clock::now();
        heapcount::counting = false;
        compareCpuMilliseconds = std::max(compareCpuMilliseconds, CpuMilliseconds() - cpuStart);
        benchmark::DoNotOptimize(summary.systemsAdded.count);
        compareMilliseconds =
            std::max(compareMilliseconds, std::chrono::duration<double, std::milli>(end - start).count());
        comparePeakBytes = std::max(comparePeakBytes, heapcount::peak.load());
        state.counters["systems added"] = static_cast<double>(summary.systemsAdded.count);
        state.counters["planets changed"] = static_cast<double>(summary.planetsChanged.count);
    }
}

double notModifiedMilliseconds = 0;

void BM_NotModifiedRoundTrip(benchmark::State& state)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrane-update-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    MakeCatalogues().newSystems.Save((folder / "systems.dat").c_str());
    MakeCatalogues().newPlanets.Save((folder / "planets.dat").c_str());
    webtest::TestServer server;
    ServeCatalogue(server.http, folder.string());
    server.Start();

    // The validators of the saved answer, as the first update would keep them.
    DownloadOptions options;
    CSystem_List systems;
    options.known = FetchSystems(systems, server.Base(), options).validators;
    systems.Clear();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const DownloadResult result = FetchSystems(systems, server.Base(), options);
        const auto end = std::chrono::steady_clock::now();
        if (result.end != DownloadEnd::NotModified)
            state.SkipWithError("the server did not answer 304");
        notModifiedMilliseconds =
            std::max(notModifiedMilliseconds, std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(BM_CompareMillionSystemsThreeMillionPlanets)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_NotModifiedRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // On a shared machine the wall time counts the other programs' turns
    // too; the processor time of both threads tells what the work itself took.
    std::printf(
        "\nComparison at 1,000,000 systems + 3,000,000 planets: slowest %.0f ms (goal 300), processor "
        "time of both threads at most %.0f ms, peak %.1f MB (goal 100)\n",
        compareMilliseconds, compareCpuMilliseconds, static_cast<double>(comparePeakBytes) / (1 << 20));
    std::printf("304 round trip to the local data server: slowest %.1f ms (goal 50)\n",
                notModifiedMilliseconds);
    return 0;
}
