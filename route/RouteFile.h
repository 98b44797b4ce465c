#pragma once

#include "route/Route.h"

#include <cstddef>
#include <string>
#include <vector>

// route.csv: the route as a UTF-8 CSV table a spreadsheet opens, one row a
// stop under the header below.
inline constexpr const char* kRouteHeader = "stop,id,name,x,y,leg_seconds,arrive_seconds";
inline constexpr std::size_t kMaxRouteRows = 100000;

// The file's text for route.
std::string RouteCsv(const Route& route);
// The same table with tabs between the cells, for the clipboard.
std::string RouteTsv(const Route& route);

// Saves route as path through the durable save; false with the reason.
bool SaveRoute(const char* path, const Route& route, std::string* reason = nullptr);

// What reading route.csv gave: its stops, or why it could not be read and
// on which line (0 when no line is to blame). A missing file is an empty
// route, not a failure.
struct RouteRead
{
    bool ok = true;
    std::vector<RouteStop> stops;
    std::size_t line = 0;
    std::string reason;
};

RouteRead ReadRouteCsv(std::string_view text);
RouteRead ReadRouteFile(const char* path);
