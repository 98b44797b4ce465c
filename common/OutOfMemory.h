#pragma once

#include <cstdlib>
#include <new>
#include <utility>

// Runs action. When memory runs out inside it, the process ends at once,
// without a message, with ExitStatus: the callers cannot go on with a record,
// a text or a buffer missing.
template <int ExitStatus, typename Action> decltype(auto) ExitOnOutOfMemory(Action&& action)
{
    try {
        return std::forward<Action>(action)();
    } catch (const std::bad_alloc&) {
        std::_Exit(ExitStatus);
    }
}
