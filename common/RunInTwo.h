#pragma once

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

// Runs work(0) here and work(1) on a thread beside it, and returns when both
// are done; where no thread can be started, work(1) runs after work(0). The
// two parts must not depend on each other. What either part throws (running
// out of memory, say) reaches the caller once both are done, as it would if
// both ran here: the caller's own policy for it applies.
template <typename Work> void RunInTwo(Work work)
{
    std::exception_ptr besideFailed;
    std::thread beside;
    try {
        beside = std::thread([&work, &besideFailed] {
            try {
                work(1);
            } catch (...) {
                besideFailed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
    }
    try {
        work(0);
    } catch (...) {
        if (beside.joinable())
            beside.join();
        throw;
    }
    if (beside.joinable())
        beside.join();
    else
        work(1);
    if (besideFailed)
        std::rethrow_exception(besideFailed);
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
