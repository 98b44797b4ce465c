#pragma once

#include "common/OutOfMemory.h"

#include <utility>

// The web classes end the process with exit code 3 when memory runs out.
template <typename Action> decltype(auto) WebOrExitOnOutOfMemory(Action&& action)
{
    return ExitOnOutOfMemory<3>(std::forward<Action>(action));
}
