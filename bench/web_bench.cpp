// The web update on a large catalogue answer (about 50 MB of systems records):
//   - GunzipBuffer against zlib's own gzread of the same bytes from a .gz file
//     (goal: at most 1.3 times as long);
//   - the HTTP GET of the gzip answer from an in-process server against the
//     curl command fetching it (goal: at most 1.5 times as long).
// A summary with the ratios follows the benchmark table.

#include "platform/net/HttpGet.h"
#include "tools/dataserver/DataServer.h"
#include "web/Gzip.h"
#include "web/ZOVM_Request.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kAnswerBytes = 50u << 20;

// Server-format systems records with varied names and descriptions, so that
// the answer compresses about as well as real text does.
std::string MakeAnswer()
{
    static const char* const kSyllables[] = {"ka", "ve",  "tor", "ra", "lin", "dus", "mar", "qe",
                                             "zo", "phi", "an",  "el", "gor", "sit", "nu",  "bel"};
    static const char* const kWords[] = {
        "quiet", "busy",  "trade", "hub", "mining",  "colony",   "ancient",  "ruins", "pirate", "outpost",
        "gas",   "giant", "belt",  "ice", "station", "frontier", "research", "naval", "base",   "nebula"};
    std::mt19937 random(20261215);
    std::string answer = "|";
    answer.reserve(kAnswerBytes + 4096);
    for (int32_t id = 1; answer.size() < kAnswerBytes; ++id) {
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
    const HttpGetResult result = HttpGet(url.c_str());
    const double seconds = Since(start);
    if (result.end != HttpGetEnd::Complete || result.size != static_cast<int64_t>(TheData().gzip.size()))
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

int main(int argc, char** argv)
{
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
    return 0;
}
