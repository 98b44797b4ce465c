#pragma once

#include <system_error>
#include <thread>
#include <utility>

// Runs work(0) here and work(1) on a thread beside it, and returns when both
// are done; where no thread can be started, work(1) runs after work(0). The
// two parts must not depend on each other.
template <typename Work> void RunInTwo(Work work)
{
    std::thread beside;
    try {
        beside = std::thread([&work] { work(1); });
    } catch (const std::system_error&) {
    }
    work(0);
    if (beside.joinable())
        beside.join();
    else
        work(1);
}

// A thread running work, or none (not joinable) where the system cannot
// start one; the caller then does the work itself.
template <typename Work> std::jthread StartThread(Work work)
{
    try {
        return std::jthread(std::move(work));
    } catch (const std::system_error&) {
        return {};
    }
}
