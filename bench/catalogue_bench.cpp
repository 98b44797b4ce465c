// Load, sort and save of catalogues the size of a large galaxy, each next to
// the floor it is measured against in the same run.
#include "bench/BenchCatalogue.h"
#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchdata::MakeDescription;
using benchdata::MakeName;
using benchdata::Random;

// The planet loop indexes the system names with i / 4, so kPlanets must not exceed four times
// kSystems. Here the last planet, 399999, lands on name 99999, the last system.
constexpr int32_t kSystems = 100000;
constexpr int32_t kPlanets = 400000;
// Sorting is measured up to a galaxy of a million names.
constexpr int32_t kSortNames = 1000000;

// The generated catalogue files, made once for the whole run in a private
// temporary folder.
class Catalogue final
{
public:
    Catalogue()
    {
        // The process id keeps two runs on the same machine out of each other's files.
        folder = fs::temp_directory_path() / ("kestrane-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        Random random;
        CSystem_List systems;
        for (int32_t i = 0; i < kSystems; ++i) {
            const std::string name = MakeName(random);
            names.push_back(name);
            systems.Add(i + 1, name.c_str(), MakeDescription(random).c_str(),
                        static_cast<int16_t>(random.Below(1001)) - 500,
                        static_cast<int16_t>(random.Below(1001)) - 500);
        }
        systems.Save(SystemsFile().c_str());
        CPlanet_List planets;
        for (int32_t i = 0; i < kPlanets; ++i) {
            // Four planets go to each system, named after it. For i = 5 the name is names[1] plus
            // " 2", and the system id passed below is 5 / 4 + 1 = 2, the id names[1] was added
            // under.
            const std::string name = names[static_cast<std::size_t>(i / 4)] + " " + std::to_string(i % 4 + 1);
            planets.Add(i + 1, name.c_str(), MakeDescription(random).c_str(),
                        static_cast<int16_t>(random.Below(21)) - 10,
                        static_cast<int16_t>(random.Below(21)) - 10, i / 4 + 1,
                        static_cast<int16_t>(random.Below(8)));
        }
        planets.Save(PlanetsFile().c_str());
        // Topping up comes after both files are saved, so the first kSystems names stay those of
        // the systems file and the remaining 900,000 serve the sorts alone.
        while (names.size() < static_cast<std::size_t>(kSortNames))
            names.push_back(MakeName(random));
    }
    // A copy would remove the shared folder in its own destructor while the other object still
    // handed out paths into it.
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;
    ~Catalogue()
    {
        // With an error code remove_all reports failure instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string SystemsFile() const { return (folder / "systems.dat").string(); }
    std::string PlanetsFile() const { return (folder / "planets.dat").string(); }
    // Kept apart from the two generated files, so saving never changes what the load benchmarks
    // and the floors read.
    std::string OutputFile() const { return (folder / "out.dat").string(); }
    const std::vector<std::string>& Names() const { return names; }

private:
    fs::path folder;
    std::vector<std::string> names;
};

const Catalogue& TheCatalogue()
{
    // Built on the first call and destroyed at normal exit, which removes the folder. Benchmarks
    // call this before their loops or with timing paused, so generation stays out of the results,
    // whichever benchmark runs first.
    static const Catalogue catalogue;
    return catalogue;
}

std::string ReadWhole(const std::string& file)
{
    // The size comes from seeking to the end. A file that cannot be opened, or a short read, gives
    // an empty string, never a partial one.
    std::string bytes;
    if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
        std::fseek(in, 0, SEEK_END);
        bytes.resize(static_cast<std::size_t>(std::ftell(in)));
        std::fseek(in, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
            bytes.clear();
        std::fclose(in);
    }
    return bytes;
}

// The floor of a load: the file read into memory and its separators found.
void LoadFloor(benchmark::State& state, const std::string& file)
{
    for (auto _ : state) {
        const std::string bytes = ReadWhole(file);
        std::size_t separators = 0;
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        // Stepping past each hit stops the search from finding it again. In "a|b|" the hits are at
        // offsets 1 and 3; p then equals end, the remaining length is 0 and memchr returns null,
        // leaving a count of 2.
        while ((p = static_cast<const char*>(std::memchr(p, '|', static_cast<std::size_t>(end - p))))) {
            ++separators;
            ++p;
        }
        // Nothing else uses the count, so without this the compiler could drop the scan.
        benchmark::DoNotOptimize(separators);
    }
}

void BM_LoadSystemsFloor(benchmark::State& state)
{
    LoadFloor(state, TheCatalogue().SystemsFile());
}

void BM_LoadSystems(benchmark::State& state)
{
    const std::string file = TheCatalogue().SystemsFile();
    for (auto _ : state) {
        // A fresh list for each iteration means no load starts with rows from the one before; its
        // destruction is part of the measured time.
        CSystem_List list;
        list.Load(file.c_str());
        // A load that stopped early would otherwise pass for a fast one.
        if (list.GetCount() != kSystems)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(list.GetCount());
    }
}

void BM_LoadPlanetsFloor(benchmark::State& state)
{
    LoadFloor(state, TheCatalogue().PlanetsFile());
}

void BM_LoadPlanets(benchmark::State& state)
{
    const std::string file = TheCatalogue().PlanetsFile();
    for (auto _ : state) {
        CPlanet_List list;
        list.Load(file.c_str());
        if (list.GetCount() != kPlanets)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(list.GetCount());
    }
}

// The floor of a save: the same bytes written with one fwrite.
void SaveFloor(benchmark::State& state, const std::string& source)
{
    // Read before the loop, so only opening, writing and closing are timed.
    const std::string bytes = ReadWhole(source);
    const std::string file = TheCatalogue().OutputFile();
    for (auto _ : state) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// The floor of a durable save: the same bytes written to a temporary file
// with one write, synced, renamed over the file, and the folder synced.
void DurableSaveFloor(benchmark::State& state, const std::string& source)
{
    const std::string bytes = ReadWhole(source);
    const std::string file = TheCatalogue().OutputFile();
    // The temporary file sits in the same folder because rename cannot move a file across file
    // systems.
    const std::string temporary = file + ".tmp";
    const std::string folder = fs::path(file).parent_path().string();
    for (auto _ : state) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        // A write that takes fewer bytes than asked counts as a failure.
        const bool written =
            fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        // Syncing before the rename keeps the final name from pointing at data that a crash could
        // still lose.
        const bool synced = written && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        // When the sync failed the rename is not attempted, so an incomplete temporary file never
        // replaces the previous output.
        if (!synced || ::rename(temporary.c_str(), file.c_str()) != 0) {
            state.SkipWithError("durable floor failed");
            break;
        }
        // The rename is a change to the folder, so the folder needs its own sync to make the new
        // name durable.
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(folderFd);
        ::close(folderFd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_SaveSystemsDurableFloor(benchmark::State& state)
{
    DurableSaveFloor(state, TheCatalogue().SystemsFile());
}

void BM_SavePlanetsDurableFloor(benchmark::State& state)
{
    DurableSaveFloor(state, TheCatalogue().PlanetsFile());
}

void BM_SaveSystemsFloor(benchmark::State& state)
{
    SaveFloor(state, TheCatalogue().SystemsFile());
}

void BM_SaveSystems(benchmark::State& state)
{
    CSystem_List list;
    // Loaded once outside the loop, so the timing covers saving alone.
    list.Load(TheCatalogue().SystemsFile().c_str());
    const std::string file = TheCatalogue().OutputFile();
    for (auto _ : state) {
        if (!list.Save(file.c_str()))
            state.SkipWithError("save failed");
    }
}

void BM_SavePlanetsFloor(benchmark::State& state)
{
    SaveFloor(state, TheCatalogue().PlanetsFile());
}

void BM_SavePlanets(benchmark::State& state)
{
    CPlanet_List list;
    list.Load(TheCatalogue().PlanetsFile().c_str());
    const std::string file = TheCatalogue().OutputFile();
    for (auto _ : state) {
        if (!list.Save(file.c_str()))
            state.SkipWithError("save failed");
    }
}

// Ids start at 1 and only the names vary. The index is unchecked, so count must not exceed
// kSortNames.
void FillSystems(CSystem_List& list, int32_t count)
{
    const auto& names = TheCatalogue().Names();
    for (int32_t i = 0; i < count; ++i)
        list.Add(i + 1, names[static_cast<std::size_t>(i)].c_str(), "", 0, 0);
}

void BM_SortByName(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        // The list is refilled untimed on each iteration, since a second sort of the same list
        // would meet names already in order.
        state.PauseTiming();
        CSystem_List list;
        FillSystems(list, count);
        state.ResumeTiming();
        list.SortByName();
        benchmark::DoNotOptimize(list.GetName(0));
        state.PauseTiming();
        // Emptied while timing is paused, so that discarding the rows does not count towards the
        // sort.
        list.Clear();
        state.ResumeTiming();
    }
}

// The same names sorted with std::sort.
void BM_StdSortNames(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto& names = TheCatalogue().Names();
    for (auto _ : state) {
        state.PauseTiming();
        // Copies the strings, leaving the shared names unsorted for the other benchmarks.
        std::vector<std::string> copy(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(count));
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
        state.PauseTiming();
        copy.clear();
        state.ResumeTiming();
    }
}

// The literal selection sort whose order SortByName reproduces.
void BM_LiteralSelectionSort(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto& names = TheCatalogue().Names();
    for (auto _ : state) {
        state.PauseTiming();
        // Only pointers are swapped; the strings belong to the catalogue, which outlives the loop.
        std::vector<const char*> items;
        for (std::size_t i = 0; i < count; ++i)
            items.push_back(names[i].c_str());
        state.ResumeTiming();
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t m = i;
            for (std::size_t j = i; j < count; ++j) {
                // The strict comparison picks the first of equal names, yet the swap can still
                // reorder equals: b1, b2, a becomes a, b2, b1 after the first pass.
                if (std::strcmp(items[j], items[m]) < 0)
                    m = j;
            }
            if (m != i)
                std::swap(items[i], items[m]);
        }
        benchmark::DoNotOptimize(items.data());
    }
}

} // namespace

BENCHMARK(BM_LoadSystemsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSystems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlanetsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlanets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSystemsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSystemsDurableFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSystems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlanetsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlanetsDurableFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlanets)->Unit(benchmark::kMillisecond);
// The argument arrives as state.range(0). kSortNames is the upper limit, being exactly how many
// names exist.
BENCHMARK(BM_SortByName)->Arg(20000)->Arg(kSystems)->Arg(kSortNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortNames)->Arg(20000)->Arg(kSystems)->Arg(kSortNames)->Unit(benchmark::kMillisecond);
// The cost is quadratic: 20000 names take 20000 * 20001 / 2 = 200,010,000 comparisons, hence the
// single size and single iteration.
BENCHMARK(BM_LiteralSelectionSort)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
