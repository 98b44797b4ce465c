#pragma once

#include "search/SystemSearch.h"

#include <cstdint>
#include <span>

// What the Find window asks of the window that shows the catalogue.
class FindTarget
{
public:
    // Selects system index of the list as a click on its line would.
    virtual void GoToSystem(int32_t index) = 0;
    // Marks these places on the map; none removes every mark.
    virtual void ShowFindMarks(std::span<const GalaxyPoint> places) = 0;
    // Marks system index as the result Enter would take; -1 for none.
    virtual void ShowCurrentFindResult(int32_t index) = 0;

protected:
    ~FindTarget() = default;
};
