#pragma once

#include "common/OutOfMemory.h"

#include <utility>

// The catalogue lists end the process with status 1 when memory runs out.
template <typename Action> decltype(auto) OrExitOnOutOfMemory(Action&& action)
{
    return ExitOnOutOfMemory<1>(std::forward<Action>(action));
}
