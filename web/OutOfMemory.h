#pragma once

#include <cstdlib>
#include <new>
#include <utility>

// The web classes cannot go on with a body or a field missing: when memory
// runs out the process ends at once, without a message, with exit code 3.
template <typename Action> decltype(auto) WebOrExitOnOutOfMemory(Action&& action)
{
    try {
        return std::forward<Action>(action)();
    } catch (const std::bad_alloc&) {
        std::_Exit(3);
    }
}
