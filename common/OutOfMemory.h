#pragma once

#include <cstdlib>
#include <new>
#include <utility>

// The exit code of a process that ran out of memory, by the library it ran
// out in.
enum class OutOfMemoryExit : int
{
    Catalogue = 1, // the catalogue lists, their sort and the search over them
    Settings = 1,  // the settings store, as the catalogue
    Web = 3,       // the web update's request, decoding and fields
};

// Runs action. When memory runs out inside it, the process ends at once,
// without a message, with the exit code named: the callers cannot go on with
// a record, a text or a buffer missing.
template <OutOfMemoryExit Exit, typename Action> decltype(auto) ExitOnOutOfMemory(Action&& action)
{
    try {
        return std::forward<Action>(action)();
    } catch (const std::bad_alloc&) {
        std::_Exit(static_cast<int>(Exit));
    }
}
