#pragma once

#include "route/BestOrder.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

class CSystem_List;

// One stop of a route: the system's id, name (Windows-1252 bytes, as the
// catalogue keeps them) and place, and where the catalogue holds it now.
struct RouteStop
{
    int32_t id = 0;
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    // Position in the catalogue's list; -1 while its system is not there.
    int32_t index = -1;

    bool operator==(const RouteStop&) const = default;
};

// The stop for system index of systems.
RouteStop StopOf(const CSystem_List& systems, int32_t index);

// Days, hours, minutes and seconds as the route shows them: "1 d 04:12:07";
// days are not wrapped.
std::string DurationText(int64_t seconds);

// A trip through stops in order: each leg timed as the travel calculator
// times it, the arrival at each stop, the totals, and the edits a player
// makes, each of which can be undone.
class Route final
{
public:
    // The edits Undo takes back, at most.
    static constexpr std::size_t kUndoSteps = 100;

    const std::vector<RouteStop>& Stops() const { return stops_; }
    int32_t Count() const { return static_cast<int32_t>(stops_.size()); }

    // Seconds of the leg to stop i from the one before (0 for the first),
    // and since the start on arriving at it.
    int64_t LegSeconds(int32_t i) const { return legs_[static_cast<std::size_t>(i)]; }
    int64_t ArriveSeconds(int32_t i) const { return arrivals_[static_cast<std::size_t>(i)]; }
    // The whole trip, with the leg back to the first stop when the route
    // returns there.
    int64_t TotalSeconds() const;
    double TotalDistance() const;

    bool ReturnToStart() const { return returnToStart_; }
    void SetReturnToStart(bool on);
    TravelOptions Options() const { return options_; }
    void SetOptions(TravelOptions options);

    // The edits. Each is one step for Undo; one that changes nothing is none.
    void Add(const RouteStop& stop);
    void Add(std::span<const RouteStop> stops);
    void Remove(int32_t i);
    // Moves stop from to position to; false when either is out of range.
    bool Move(int32_t from, int32_t to);
    void Clear();
    // Puts the stops in this order (a permutation of their positions).
    void Reorder(std::span<const int32_t> order);
    bool Undo();
    bool CanUndo() const { return !undo_.empty(); }

    // Replaces the stops without an undo step, as a route read from a file.
    void Load(std::vector<RouteStop> stops);

    std::vector<RoutePlace> Places() const;

    // "3. Oradust Gate (-265 , 439)   +1 d 04:12:07   arrive 3 d 10:00:00",
    // in Windows-1252 bytes.
    std::string Line(int32_t i) const;
    // "12 stops   1234.5 units   3 d 10:00:00".
    std::string TotalLine() const;

    // The catalogue is being emptied: no stop is in it until Match.
    void ForgetCatalogue();
    // Finds each stop in systems, by id, else by name, and takes its name
    // and place from there; a stop found neither way keeps what it had.
    // True when any stop's name or place changed.
    bool Match(const CSystem_List& systems);

private:
    void Keep();
    void Recompute();

    std::vector<RouteStop> stops_;
    std::vector<int64_t> legs_;
    std::vector<int64_t> arrivals_;
    std::deque<std::vector<RouteStop>> undo_;
    TravelOptions options_;
    bool returnToStart_ = false;
};
