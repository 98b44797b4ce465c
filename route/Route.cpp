/*
 * Keeps an ordered list of stops together with two vectors parallel to it, the seconds of the leg
 * into each stop and the running arrival time. An edit first checks that it changes something,
 * then has Keep copy the old stops, changes them, and ends in Recompute, which rebuilds both
 * vectors. The totals and text lines read those results, so they hold only once Recompute has run.
 * Match ties stops to a loaded catalogue and, like Load, recomputes without adding an undo step.
 */
#include "route/Route.h"

#include "catalogue/CSystem.h"
#include "common/IntToDecimal.h"
#include "travel/TravelTime.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

std::string TwoDigits(int64_t value)
{
    std::string text = DecimalText(static_cast<int32_t>(value));
    return value < 10 ? "0" + text : text;
}

double LegDistance(const RouteStop& a, const RouteStop& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

std::string Int64Text(int64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

} // namespace

RouteStop StopOf(const CSystem_List& systems, int32_t index)
{
    return RouteStop{systems.GetId(index), systems.GetName(index), systems.GetX(index), systems.GetY(index),
                     index};
}

// The remainders keep hours below 24 and minutes and seconds below 60, while days grow freely:
// 101527 seconds gives 1 day, 4 hours, 12 minutes and 7 seconds, shown as "1 d 04:12:07".
std::string DurationText(int64_t seconds)
{
    return Int64Text(seconds / 86400) + " d " + TwoDigits(seconds / 3600 % 24) + ":" +
           TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60);
}

int64_t Route::TotalSeconds() const
{
    if (stops_.empty())
        return 0;
    int64_t total = arrivals_.back();
    // The way back is worked out here and not stored in legs_, which is why SetReturnToStart needs
    // no Recompute. A single stop has no way back to time.
    if (returnToStart_ && stops_.size() > 1) {
        const RouteStop& last = stops_.back();
        const RouteStop& first = stops_.front();
        total +=
            TravelSeconds(last.x, last.y, first.x, first.y, options_.hyperspeed, options_.astronavigation);
    }
    return total;
}

double Route::TotalDistance() const
{
    double total = 0;
    for (std::size_t i = 1; i < stops_.size(); ++i)
        total += LegDistance(stops_[i - 1], stops_[i]);
    if (returnToStart_ && stops_.size() > 1)
        total += LegDistance(stops_.back(), stops_.front());
    return total;
}

void Route::SetReturnToStart(bool on)
{
    returnToStart_ = on;
}

void Route::SetOptions(TravelOptions options)
{
    options_ = options;
    Recompute();
}

// Must run before the edit touches stops_, since it copies them as they are. Past kUndoSteps
// copies the oldest is dropped. Travel options and the return setting are not part of a copy, so
// Undo leaves them alone.
void Route::Keep()
{
    undo_.push_back(stops_);
    if (undo_.size() > kUndoSteps)
        undo_.pop_front();
}

void Route::Add(const RouteStop& stop)
{
    Add(std::span<const RouteStop>(&stop, 1));
}

void Route::Add(std::span<const RouteStop> stops)
{
    if (stops.empty())
        return;
    Keep();
    stops_.insert(stops_.end(), stops.begin(), stops.end());
    Recompute();
}

void Route::Remove(int32_t i)
{
    if (i < 0 || i >= Count())
        return;
    Keep();
    stops_.erase(stops_.begin() + i);
    Recompute();
}

bool Route::Move(int32_t from, int32_t to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return false;
    Keep();
    RouteStop stop = std::move(stops_[static_cast<std::size_t>(from)]);
    stops_.erase(stops_.begin() + from);
    // The stop has already been taken out, so to is its final position: moving 0 to 2 in A B C D
    // gives B C A D.
    stops_.insert(stops_.begin() + to, std::move(stop));
    Recompute();
    return true;
}

void Route::Clear()
{
    if (stops_.empty())
        return;
    Keep();
    stops_.clear();
    Recompute();
}

// The indexes are not checked, and the length of order becomes the length of the route, so a
// caller must pass a full permutation and not the empty result of a cancelled BestOrder.
void Route::Reorder(std::span<const int32_t> order)
{
    std::vector<RouteStop> reordered;
    reordered.reserve(order.size());
    for (const int32_t i : order)
        reordered.push_back(stops_[static_cast<std::size_t>(i)]);
    // Stops are compared by value, so swapping two equal stops also counts as no change and leaves
    // no undo step.
    if (reordered == stops_)
        return;
    Keep();
    stops_ = std::move(reordered);
    Recompute();
}

bool Route::Undo()
{
    if (undo_.empty())
        return false;
    stops_ = std::move(undo_.back());
    undo_.pop_back();
    Recompute();
    return true;
}

void Route::Load(std::vector<RouteStop> stops)
{
    stops_ = std::move(stops);
    // Copies of the previous route would otherwise let Undo bring its stops back over the loaded
    // ones.
    undo_.clear();
    Recompute();
}

std::vector<RoutePlace> Route::Places() const
{
    std::vector<RoutePlace> places;
    places.reserve(stops_.size());
    for (const RouteStop& stop : stops_)
        places.push_back({stop.x, stop.y});
    return places;
}

void Route::Recompute()
{
    legs_.assign(stops_.size(), 0);
    arrivals_.assign(stops_.size(), 0);
    // The first stop keeps 0 in both vectors. Legs of 100 and 50 seconds give arrivals of 0, 100
    // and 150.
    for (std::size_t i = 1; i < stops_.size(); ++i) {
        const RouteStop& a = stops_[i - 1];
        const RouteStop& b = stops_[i];
        legs_[i] = TravelSeconds(a.x, a.y, b.x, b.y, options_.hyperspeed, options_.astronavigation);
        arrivals_[i] = arrivals_[i - 1] + legs_[i];
    }
}

std::string Route::Line(int32_t i) const
{
    const RouteStop& stop = stops_[static_cast<std::size_t>(i)];
    std::string line = DecimalText(i + 1) + ". " + stop.name + " (" + DecimalText(stop.x) + " , " +
                       DecimalText(stop.y) + ")";
    if (stop.index < 0)
        line += " (not in the catalogue)";
    line += "   +" + DurationText(LegSeconds(i)) + "   arrive " + DurationText(ArriveSeconds(i));
    return line;
}

std::string Route::TotalLine() const
{
    // Tenths of a unit by hand: the number must not follow the desktop's
    // decimal comma in one place and not in another.
    const auto tenths = static_cast<int64_t>(std::llround(TotalDistance() * 10));
    return DecimalText(Count()) + (Count() == 1 ? " stop   " : " stops   ") + Int64Text(tenths / 10) + "." +
           Int64Text(tenths % 10) + " units   " + DurationText(TotalSeconds()) +
           (returnToStart_ && Count() > 1 ? "   back at the start" : "");
}

void Route::ForgetCatalogue()
{
    // Id, name and place stay, so the route can still be shown and timed, and Match has something
    // to search by.
    for (RouteStop& stop : stops_)
        stop.index = -1;
}

bool Route::Match(const CSystem_List& systems)
{
    ForgetCatalogue();
    if (stops_.empty())
        return false;
    // One id can belong to several stops, as a route may visit a system twice, so each id maps to
    // a list of positions.
    std::unordered_map<int32_t, std::vector<std::size_t>> byId;
    for (std::size_t s = 0; s < stops_.size(); ++s)
        byId[stops_[s].id].push_back(s);
    const int32_t count = systems.GetCount();
    std::size_t unmatched = stops_.size();
    for (int32_t i = 0; i < count && unmatched > 0; ++i) {
        const auto found = byId.find(systems.GetId(i));
        if (found == byId.end())
            continue;
        for (const std::size_t s : found->second)
            stops_[s].index = i;
        unmatched -= found->second.size();
        // Erasing the entry makes the first system with this id win and keeps unmatched from being
        // lowered twice for the same stops.
        byId.erase(found);
    }
    if (unmatched > 0) {
        // The keys are views into the stops' own names, so no name may change while this map
        // lives; the stops are refreshed only after it is gone.
        std::unordered_map<std::string_view, std::vector<std::size_t>> byName;
        for (std::size_t s = 0; s < stops_.size(); ++s)
            if (stops_[s].index < 0)
                byName[stops_[s].name].push_back(s);
        for (int32_t i = 0; i < count && !byName.empty(); ++i) {
            const auto found = byName.find(systems.GetName(i));
            if (found == byName.end())
                continue;
            for (const std::size_t s : found->second)
                stops_[s].index = i;
            byName.erase(found);
        }
    }
    bool changed = false;
    for (RouteStop& stop : stops_) {
        if (stop.index < 0)
            continue;
        // The index is already equal on both sides, so a difference lies in id, name or place. A
        // stop found by name takes over the catalogue's id here.
        RouteStop now = StopOf(systems, stop.index);
        if (now != stop) {
            stop = std::move(now);
            changed = true;
        }
    }
    if (changed)
        Recompute();
    return changed;
}
