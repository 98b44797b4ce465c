#pragma once

#include "route/BestOrder.h"

#include <cstdint>
#include <span>
#include <vector>

// What the Route Planner asks of the window that shows the catalogue.
class RouteTarget
{
public:
    // The system selected in the list, as its index; -1 for none.
    virtual int32_t SelectedSystem() const = 0;
    // Selects system index of the list as a click on its line would.
    virtual void GoToSystem(int32_t index) = 0;
    // Draws the route through these places over the map (back to the first
    // with roundTrip); none removes it.
    virtual void ShowRoute(std::span<const RoutePlace> places, bool roundTrip) = 0;
    // The systems of the route shown, by position in the systems list (stops
    // not in the catalogue left out), whose names a zoomed map writes before
    // others'; none while no route is shown.
    virtual void ShowRouteStops(std::vector<int32_t> systems) = 0;

protected:
    ~RouteTarget() = default;
};
