#pragma once

#include <cstdlib>
#include <new>
#include <utility>

// The catalogue cannot work on with a record or text missing: when memory runs
// out the process ends at once with status 1.
template <typename Action> decltype(auto) OrExitOnOutOfMemory(Action&& action)
{
    try {
        return std::forward<Action>(action)();
    } catch (const std::bad_alloc&) {
        std::_Exit(1);
    }
}
