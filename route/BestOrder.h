#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

// A stop's place in galaxy coordinates.
struct RoutePlace
{
    int32_t x = 0;
    int32_t y = 0;
};

// How a journey is timed: the travel calculator's two options.
struct TravelOptions
{
    int32_t hyperspeed = 1;
    int32_t astronavigation = 0;
};

// What a caller on another thread sees of a long ordering, and how it stops
// one: progress runs from 0 to 1000; a set cancel makes BestOrder give up
// and return an empty order.
struct BestOrderControl
{
    std::atomic<bool> cancel{false};
    std::atomic<int32_t> progress{0};
};

// Whole seconds of the trip through places in this order (indexes into
// places), each leg timed as the travel calculator times it; with roundTrip
// the leg from the last stop back to the first counts too.
int64_t OrderSeconds(std::span<const RoutePlace> places, std::span<const int32_t> order, bool roundTrip,
                     TravelOptions options);

// The order of places (a permutation of their indexes, 0 first) that takes
// the least time in all, the first place staying first; with roundTrip the
// trip ends back at it, otherwise wherever is best. Exactly optimal up to
// kExactStops places; beyond, iterated 2-opt and Or-opt moves over
// neighbour lists from a nearest-neighbour start. Never longer than the
// order given (0, 1, 2, ...), which it returns when it finds nothing
// shorter. Empty when cancelled through control.
inline constexpr int32_t kExactStops = 12;
std::vector<int32_t> BestOrder(std::span<const RoutePlace> places, bool roundTrip, TravelOptions options,
                               BestOrderControl* control = nullptr);

// BestOrder's heuristic alone, whatever the number of places, to measure it
// against the exact order.
std::vector<int32_t> ApproximateOrder(std::span<const RoutePlace> places, bool roundTrip,
                                      TravelOptions options, BestOrderControl* control = nullptr);

// The local descent BestOrder's heuristic runs, alone from start (a
// permutation with 0 first): 2-opt and Or-opt moves until none shortens the
// trip. Used to measure the heuristic against many random starts.
std::vector<int32_t> ImproveOrder(std::span<const RoutePlace> places, bool roundTrip, TravelOptions options,
                                  std::vector<int32_t> start);
