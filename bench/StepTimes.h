#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace benchdata {

// Times of single steps, for the percentiles a mean hides: the wall-clock
// time (p50_ms, p99_ms) and the thread's own processor time (p50_cpu_ms,
// p99_cpu_ms), which leaves out the waits of a machine busy with other work.
class StepTimes final
{
public:
    template <typename Step> void Time(Step&& step)
    {
        const double cpu = ThreadMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        step();
        wall_.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu_.push_back(ThreadMilliseconds() - cpu);
    }

    void Report(benchmark::State& state)
    {
        Put(state, wall_, "p50_ms", "p99_ms");
        Put(state, cpu_, "p50_cpu_ms", "p99_cpu_ms");
    }

private:
    static double ThreadMilliseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    static void Put(benchmark::State& state, std::vector<double>& times, const char* median, const char* p99)
    {
        if (times.empty())
            return;
        std::sort(times.begin(), times.end());
        const auto at = [&times](double share) {
            return times[std::min(times.size() - 1,
                                  static_cast<size_t>(share * static_cast<double>(times.size())))];
        };
        state.counters[median] = at(0.5);
        state.counters[p99] = at(0.99);
    }

    std::vector<double> wall_;
    std::vector<double> cpu_;
};

} // namespace benchdata
