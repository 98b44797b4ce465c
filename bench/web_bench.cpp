// The web update on a large catalogue answer (about 50 MB of systems records):
//   - GunzipBuffer against zlib's own gzread of the same bytes from a .gz file
//     (goal: at most 1.3 times as long);
//   - the HTTP GET of the gzip answer from an in-process server against the
//     curl command fetching it (goal: at most 1.5 times as long).
// A summary with the ratios follows the benchmark table, then the memory
// figures of the bounded update:
//   - peak extra memory of FetchFields on a 70 MB answer (goal: <= 2x the answer);
//   - a 2 GiB gzip bomb (about 2 MB sent) refused (goal: within 2 s, < 300 MB);
//   - the peak resident memory of a web update of 100,000 and 1,000,000
//     systems from the data server (goal at 1,000,000: < 300 MB), with the
//     time of each step at both sizes.

#include "bench/BenchCatalogue.h"
#include "platform/net/HttpGet.h"
#include "tests/web/DefaultCalls.h"
#include "tests/web/FaultServer.h"
#include "tools/dataserver/DataServer.h"
#include "web/Gzip.h"
#include "web/CatalogueDownload.h"
#include "web/ZOVM_Request.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <zlib.h>

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Heap bytes in use and their peak, counted on the thread that asks for it:
// the in-process servers' own copies stay out of the figures.
namespace heapcount {
thread_local bool counting = false;
thread_local int64_t live = 0;
thread_local int64_t peak = 0;

// Kept out of line: inlined into the replaced operators, GCC pairs the
// malloc and free below with new and delete and warns of a mismatch.
[[gnu::noinline]] void* Allocate(std::size_t size)
{
    void* p = std::malloc(size != 0 ? size : 1);
    if (p != nullptr && counting) {
        live += static_cast<int64_t>(malloc_usable_size(p));
        peak = std::max(peak, live);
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
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return heapcount::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return heapcount::Allocate(size);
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

constexpr std::size_t kAnswerBytes = 50u << 20;

// Server-format systems records with varied names and descriptions, so that
// the answer compresses about as well as real text does.
std::string MakeAnswer(std::size_t bytes = kAnswerBytes)
{
    static const char* const kSyllables[] = {"ka", "ve",  "tor", "ra", "lin", "dus", "mar", "qe",
                                             "zo", "phi", "an",  "el", "gor", "sit", "nu",  "bel"};
    static const char* const kWords[] = {
        "quiet", "busy",  "trade", "hub", "mining",  "colony",   "ancient",  "ruins", "pirate", "outpost",
        "gas",   "giant", "belt",  "ice", "station", "frontier", "research", "naval", "base",   "nebula"};
    std::mt19937 random(20261215);
    std::string answer = "|";
    answer.reserve(bytes + 4096);
    for (int32_t id = 1; answer.size() < bytes; ++id) {
        answer += std::to_string(id);
        answer += '|';
        const int syllables = 2 + static_cast<int>(random() % 3);
        for (int s = 0; s < syllables; ++s)
            answer += kSyllables[random() % 16];
        answer += '|';
        const int words = 6 + static_cast<int>(random() % 20);
        for (int w = 0; w < words; ++w) {
            answer += kWords[random() % 20];
            answer += w + 1 < words
                          ? " "
                          : (random() % 4 == 0 ? "\\nSector " + std::to_string(random() % 97) : ".");
        }
        answer += '|';
        answer += std::to_string(static_cast<int>(random() % 1001) - 500);
        answer += '|';
        answer += std::to_string(static_cast<int>(random() % 1001) - 500);
        answer += '|';
    }
    return answer;
}

struct Data
{
    std::string plain = MakeAnswer();
    std::string gzip = GzipMember(plain);
    std::filesystem::path gzFile =
        std::filesystem::temp_directory_path() / ("kestrane-web-bench-" + std::to_string(::getpid()) + ".gz");

    Data()
    {
        std::ofstream(gzFile, std::ios::binary).write(gzip.data(), static_cast<std::streamsize>(gzip.size()));
    }
    ~Data()
    {
        std::error_code ignored;
        std::filesystem::remove(gzFile, ignored);
    }
};

Data& TheData()
{
    static Data data;
    return data;
}

// The in-process server that hands out the gzip answer as the data server does.
class Server
{
public:
    Server()
    {
        http.Get("/useful/systems.php", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Encoding", "gzip");
            response.set_content(TheData().gzip, "application/octet-stream");
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server()
    {
        http.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/useful/systems.php"; }

private:
    httplib::Server http;
    int port = 0;
    std::thread thread;
};

Server& TheServer()
{
    static Server server;
    return server;
}

// Median seconds per run of each measured call, for the summary.
std::map<std::string, double>& Medians()
{
    static std::map<std::string, double> medians;
    return medians;
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    return seconds.empty() ? 0.0 : seconds[seconds.size() / 2];
}

// Runs ours and the reference one after the other in every iteration, so
// that both see the same load on a shared machine; each returns the seconds
// its measured part took.
template <typename Ours, typename Reference>
void Pair(benchmark::State& state, const char* oursName, Ours ours, const char* referenceName,
          Reference reference)
{
    std::vector<double> oursSeconds;
    std::vector<double> referenceSeconds;
    for (auto _ : state) {
        oursSeconds.push_back(ours(state));
        referenceSeconds.push_back(reference(state));
    }
    Medians()[oursName] = Median(oursSeconds);
    Medians()[referenceName] = Median(referenceSeconds);
    state.counters[std::string(oursName) + "_ms"] = Medians()[oursName] * 1000.0;
    state.counters[std::string(referenceName) + "_ms"] = Medians()[referenceName] * 1000.0;
}

double RunGunzipBuffer(benchmark::State& state)
{
    const Data& data = TheData();
    auto input = std::make_unique_for_overwrite<char[]>(data.gzip.size());
    std::memcpy(input.get(), data.gzip.data(), data.gzip.size());
    const auto start = std::chrono::steady_clock::now();
    int32_t length = 0;
    const auto output = GunzipBuffer(std::move(input), static_cast<int32_t>(data.gzip.size()), length);
    const double seconds = Since(start);
    if (static_cast<std::size_t>(length) != data.plain.size() ||
        std::memcmp(output.get(), data.plain.data(), data.plain.size()) != 0)
        state.SkipWithError("GunzipBuffer gave other bytes");
    return seconds;
}

// gzread into a fresh buffer each time, as GunzipBuffer makes one; with
// reused, into one buffer kept across runs (its pages already mapped).
double RunGzreadInto(benchmark::State& state, char* reused)
{
    const Data& data = TheData();
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<char[]> fresh;
    if (reused == nullptr)
        fresh = std::make_unique_for_overwrite<char[]>(data.plain.size() + 1);
    char* buffer = reused != nullptr ? reused : fresh.get();
    gzFile file = gzopen(data.gzFile.c_str(), "rb");
    const int got = file != nullptr ? gzread(file, buffer, static_cast<unsigned>(data.plain.size() + 1)) : -1;
    if (file != nullptr)
        gzclose(file);
    const double seconds = Since(start);
    if (static_cast<std::size_t>(got) != data.plain.size())
        state.SkipWithError("gzread gave a wrong length");
    benchmark::DoNotOptimize(buffer);
    return seconds;
}

double RunGzread(benchmark::State& state)
{
    return RunGzreadInto(state, nullptr);
}

double RunGzreadReused(benchmark::State& state)
{
    static const auto buffer = std::make_unique<char[]>(TheData().plain.size() + 1);
    return RunGzreadInto(state, buffer.get());
}

double RunHttpGet(benchmark::State& state)
{
    const std::string url = TheServer().Url();
    const auto start = std::chrono::steady_clock::now();
    const HttpGetResult result = HttpGet(url.c_str(), TransferLimits{.maxAnswerBytes = INT32_MAX});
    const double seconds = Since(start);
    if (result.end != TransferEnd::Complete || result.size != static_cast<int64_t>(TheData().gzip.size()))
        state.SkipWithError("incomplete body");
    return seconds;
}

double RunCurlCommand(benchmark::State& state)
{
    const std::string command = "curl -s -o /dev/null -H \"Accept-Encoding: gzip\" " + TheServer().Url();
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = Since(start);
    if (status != 0)
        state.SkipWithError("the curl command failed");
    return seconds;
}

void BM_GunzipBufferAgainstGzread(benchmark::State& state)
{
    Pair(state, "GunzipBuffer", RunGunzipBuffer, "gzread", RunGzread);
}

// For information: zlib with its output pages already mapped.
void BM_GunzipBufferAgainstGzreadReusedBuffer(benchmark::State& state)
{
    Pair(state, "GunzipBuffer-2", RunGunzipBuffer, "gzread-reused", RunGzreadReused);
}

void BM_HttpGetAgainstCurlCommand(benchmark::State& state)
{
    Pair(state, "HttpGet", RunHttpGet, "curl", RunCurlCommand);
}

// For information: the fetch as the download sees it, decoding included.
void BM_FetchUrlWithDecoding(benchmark::State& state)
{
    const std::string url = TheServer().Url();
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const VFile body = FetchUrl(url.c_str());
        seconds.push_back(Since(start));
        if (static_cast<std::size_t>(body.length) != TheData().plain.size())
            state.SkipWithError("wrong body length");
    }
    state.counters["FetchUrl_ms"] = Median(seconds) * 1000.0;
}

BENCHMARK(BM_GunzipBufferAgainstGzread)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();
BENCHMARK(BM_GunzipBufferAgainstGzreadReusedBuffer)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_HttpGetAgainstCurlCommand)->Unit(benchmark::kMillisecond)->Iterations(21)->UseRealTime();
BENCHMARK(BM_FetchUrlWithDecoding)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void Compare(const char* ours, const char* reference, double goal)
{
    const auto& medians = Medians();
    if (!medians.contains(ours) || !medians.contains(reference))
        return;
    const double ratio = medians.at(ours) / medians.at(reference);
    std::printf("%-13s %8.1f ms  vs %-22s %8.1f ms  ratio %.2f  goal <= %.1f  %s\n", ours,
                medians.at(ours) * 1000, reference, medians.at(reference) * 1000, ratio, goal,
                ratio <= goal ? "met" : "MISSED");
}

} // namespace

namespace {

// A /proc/self/status figure in kB, such as "VmHWM" (peak resident) or "VmRSS".
long StatusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.starts_with(prefix))
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

// Makes the resident peak start again from what is resident now.
void ResetResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct MemoryFigures
{
    double seconds = 0;
    double cpuSeconds = 0; // this thread's, which a busy machine does not inflate
    int64_t heapPeak = 0;  // bytes, this thread's heap above where it started
    long residentPeak = 0; // kB, above the resident size at the start
};

template <typename Action> MemoryFigures Measure(Action action)
{
    ResetResidentPeak();
    const long residentBefore = StatusKilobytes("VmRSS");
    heapcount::live = 0;
    heapcount::peak = 0;
    heapcount::counting = true;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    action();
    MemoryFigures figures;
    figures.seconds = Since(start);
    figures.cpuSeconds = ThreadCpuSeconds() - cpuStart;
    heapcount::counting = false;
    figures.heapPeak = heapcount::peak;
    figures.residentPeak = StatusKilobytes("VmHWM") - residentBefore;
    return figures;
}

void PrintGoal(const char* what, double value, double goal, const char* unit)
{
    std::printf("%-44s %9.2f %-3s goal <= %.1f %-3s %s\n", what, value, unit, goal, unit,
                value <= goal ? "met" : "MISSED");
}

void MeasureFetchFieldsMemory()
{
    const std::string plain = MakeAnswer(70u << 20);
    const std::string gzip = GzipMember(plain);
    webtest::TestServer server;
    server.http.Get("/useful/systems.php", [&gzip](const httplib::Request&, httplib::Response& response) {
        response.set_content(gzip, "application/octet-stream");
    });
    server.Start();
    ZOVM_Request request;
    request.SetUrl(server.Url("/useful/systems.php").c_str());
    uint32_t fields = 0;
    const MemoryFigures figures = Measure([&] { fields = request.FetchFields().count; });
    const double answerMb = static_cast<double>(plain.size()) / 1e6;
    std::printf("FetchFields: %.1f MB answer (%.1f MB gzip), %u fields, %.0f ms\n", answerMb,
                static_cast<double>(gzip.size()) / 1e6, fields, figures.seconds * 1000);
    std::printf("  heap peak %.1f MB, resident peak +%.1f MB\n", static_cast<double>(figures.heapPeak) / 1e6,
                static_cast<double>(figures.residentPeak) / 1e3);
    PrintGoal("FetchFields peak extra memory / answer",
              static_cast<double>(figures.heapPeak) / 1e6 / answerMb, 2.0, "x");
}

void MeasureGzipBomb()
{
    const std::string bomb = webtest::GzipOfRepeated('|', std::size_t{2} << 30);
    webtest::TestServer server;
    server.http.Get("/useful/systems.php", [&bomb](const httplib::Request&, httplib::Response& response) {
        response.set_content(bomb, "application/octet-stream");
    });
    server.Start();
    ZOVM_Request request;
    request.SetUrl(server.Url("/useful/systems.php").c_str());
    AnswerState state = AnswerState::Whole;
    const MemoryFigures figures = Measure([&] { state = request.FetchFields().state; });
    std::printf("gzip bomb: 2 GiB of '|' in %.2f MB, %s\n", static_cast<double>(bomb.size()) / 1e6,
                state == AnswerState::TooLarge ? "refused as too large" : "NOT REFUSED");
    std::printf("  heap peak %.1f MB, resident peak +%.1f MB\n", static_cast<double>(figures.heapPeak) / 1e6,
                static_cast<double>(figures.residentPeak) / 1e3);
    PrintGoal("gzip bomb refused within (wall clock)", figures.seconds, 2.0, "s");
    PrintGoal("gzip bomb refused within (CPU time)", figures.cpuSeconds, 2.0, "s");
    PrintGoal("gzip bomb memory (resident peak)", static_cast<double>(figures.residentPeak) / 1e3, 300.0,
              "MB");
}

// The child's side: a whole web update of both catalogues as LoadCatalogue
// runs it (download, save, sort), printing the time of each step and the
// process's peak resident memory.
int RunWebUpdate(const std::string& base)
{
    const auto start = std::chrono::steady_clock::now();
    CSystem_List systems;
    const DownloadResult systemsResult = DownloadSystems(systems, base, "systems.dat", DownloadOptions{});
    const double download = Since(start);
    const auto sortStart = std::chrono::steady_clock::now();
    systems.SortByName();
    const double sort = Since(sortStart);
    const auto planetsStart = std::chrono::steady_clock::now();
    CPlanet_List planets;
    const DownloadResult planetsResult = DownloadPlanets(planets, base, "planets.dat", DownloadOptions{});
    const double planetsSeconds = Since(planetsStart);
    if (systemsResult.end != DownloadEnd::Saved || planetsResult.end != DownloadEnd::Saved) {
        std::fprintf(stderr, "update failed: %s %s\n", systemsResult.report.c_str(),
                     planetsResult.report.c_str());
        return 1;
    }
    std::printf("%d %d %.4f %.4f %.4f %ld\n", systems.GetCount(), planets.GetCount(), download, sort,
                planetsSeconds, StatusKilobytes("VmHWM"));
    return 0;
}

// A catalogue of count systems and as many planets, served by the data
// server's own handlers; the update runs in a fresh process so that its
// peak resident memory is its own.
void MeasureWebUpdate(int32_t count, const char* self)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrane-web-update-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "server");
    std::filesystem::create_directories(folder / "client");
    {
        benchdata::Random random;
        CSystem_List systems;
        CPlanet_List planets;
        for (int32_t i = 1; i <= count; ++i) {
            const std::string name = benchdata::MakeName(random);
            systems.Add(i, name.c_str(), benchdata::MakeDescription(random).c_str(),
                        static_cast<int16_t>(random.Below(1001) - 500),
                        static_cast<int16_t>(random.Below(1001) - 500));
            planets.Add(i, (name + " I").c_str(), benchdata::MakeDescription(random).c_str(),
                        static_cast<int16_t>(random.Below(200)), static_cast<int16_t>(random.Below(200)), i,
                        static_cast<int16_t>(random.Below(8)));
        }
        systems.Save((folder / "server" / "systems.dat").c_str());
        planets.Save((folder / "server" / "planets.dat").c_str());
    }
    const auto systemsBytes = std::filesystem::file_size(folder / "server" / "systems.dat");
    webtest::TestServer server;
    ServeCatalogue(server.http, (folder / "server").string());
    server.Start();

    const std::string output = (folder / "figures.txt").string();
    const std::string command = "cd '" + (folder / "client").string() + "' && '" + self + "' --web-update '" +
                                server.Base() + "' > '" + output + "'";
    const int status = std::system(command.c_str());
    std::ifstream figures(output);
    int systemsCount = 0;
    int planetsCount = 0;
    double download = 0;
    double sort = 0;
    double planetsSeconds = 0;
    long peak = 0;
    figures >> systemsCount >> planetsCount >> download >> sort >> planetsSeconds >> peak;
    std::printf("web update, %d systems (systems.dat %.1f MB) and %d planets: systems %.0f ms, sort %.0f ms, "
                "planets %.0f ms, peak resident %.1f MB%s\n",
                systemsCount, static_cast<double>(systemsBytes) / 1e6, planetsCount, download * 1000,
                sort * 1000, planetsSeconds * 1000, static_cast<double>(peak) / 1e3,
                status == 0 ? "" : " (FAILED)");
    if (count >= 1000000)
        PrintGoal("web update of 1,000,000 systems, peak resident", static_cast<double>(peak) / 1e3, 300.0,
                  "MB");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--web-update")
        return RunWebUpdate(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const Data& data = TheData();
    std::printf("answer: %zu bytes, gzip: %zu bytes\n", data.plain.size(), data.gzip.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Compare("GunzipBuffer", "gzread", 1.3);
    Compare("GunzipBuffer-2", "gzread-reused", 1.3);
    Compare("HttpGet", "curl", 1.5);
    MeasureFetchFieldsMemory();
    MeasureGzipBomb();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    MeasureWebUpdate(100000, self.c_str());
    MeasureWebUpdate(1000000, self.c_str());
    return 0;
}
