/*
 * Checks a route's times and texts, its undo steps, its matching against a changed catalogue, and
 * the search for a quick visiting order. The time tests compare Route with fixed numbers. The
 * order tests need no fixed answers: they rate each result with OrderSeconds, against every
 * possible order for small routes and against the given order for large ones. Random places come
 * from fixed seeds, so a failure can be repeated.
 */
#include "route/BestOrder.h"
#include "route/Route.h"

#include "catalogue/CSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

RouteStop Stop(int32_t x, int32_t y, const char* name = "S")
{
    return RouteStop{1, name, x, y, 0};
}

// The expected times fit 5184 s per unit, divided by the first option and reduced by 2.5 percent
// for each step of the second. With {3, 2}, the 2.236 units of the truncated leg take 2.236 * 1728
// * 0.95 = 3670.7 s, which is cut to 3670, not rounded.
struct LegCase
{
    const char* what;
    std::vector<RouteStop> stops;
    TravelOptions options;
    bool returnToStart;
    // Entry i is the leg that arrives at stop i, so the first is 0. The way back to the start has
    // no entry and appears only in the total: 25920 + 25920 + 6 * 5184 = 82944.
    std::vector<int64_t> legs;
    int64_t total;
    std::string totalLine;
};

// Legs worked out by hand from the calculator's rule.
const std::vector<LegCase> kLegCases = {
    {"3-4-5 leg",
     {Stop(0, 0), Stop(3, 4)},
     {1, 0},
     false,
     {0, 25920},
     25920,
     "2 stops   5.0 units   0 d 07:12:00"},
    {"two days fifteen hours",
     {Stop(10, -20), Stop(-50, 60)},
     {2, 5},
     false,
     {0, 226800},
     226800,
     "2 stops   100.0 units   2 d 15:00:00"},
    {"truncated leg",
     {Stop(1, 1), Stop(2, 3)},
     {3, 2},
     false,
     {0, 3670},
     3670,
     "2 stops   2.2 units   0 d 01:01:10"},
    {"across the galaxy",
     {Stop(-500, -500), Stop(500, 500)},
     {1, 0},
     false,
     {0, 7331283},
     7331283,
     "2 stops   1414.2 units   84 d 20:28:03"},
    {"a stop visited twice",
     {Stop(0, 0), Stop(3, 4), Stop(0, 0)},
     {1, 0},
     false,
     {0, 25920, 25920},
     51840,
     "3 stops   10.0 units   0 d 14:24:00"},
    {"back to the start",
     {Stop(0, 0), Stop(3, 4), Stop(6, 0)},
     {1, 0},
     true,
     {0, 25920, 25920},
     82944,
     "3 stops   16.0 units   0 d 23:02:24   back at the start"},
    {"one stop", {Stop(7, 7)}, {1, 0}, true, {0}, 0, "1 stop   0.0 units   0 d 00:00:00"},
};

TEST(RouteLegs, eachLegIsTheCalculatorsTimeAndArrivalsAddThemUp)
{
    for (const LegCase& c : kLegCases) {
        SCOPED_TRACE(c.what);
        Route route;
        route.SetOptions(c.options);
        route.SetReturnToStart(c.returnToStart);
        route.Add(c.stops);
        int64_t arrive = 0;
        for (int32_t i = 0; i < route.Count(); ++i) {
            EXPECT_EQ(route.LegSeconds(i), c.legs[static_cast<std::size_t>(i)]);
            arrive += c.legs[static_cast<std::size_t>(i)];
            EXPECT_EQ(route.ArriveSeconds(i), arrive);
        }
        EXPECT_EQ(route.TotalSeconds(), c.total);
        EXPECT_EQ(route.TotalLine(), c.totalLine);
    }
}

// Each leg is cut to whole seconds before the sum, which gives 95306679 s, or 1103 d 02:04:39.
// Cutting only the sum would give one second more.
TEST(RouteLegs, daysRunPastAThousandAndLinesShowEachStop)
{
    Route route;
    std::vector<RouteStop> stops;
    for (int i = 0; i < 14; ++i)
        stops.push_back(i % 2 == 0 ? Stop(-500, -500, "Rim") : Stop(500, 500, "Oradust Gate"));
    route.Add(stops);
    // Thirteen legs of 84 d 20:28:03.
    EXPECT_EQ(route.TotalSeconds(), 13 * int64_t{7331283});
    EXPECT_EQ(route.Line(13), "14. Oradust Gate (500 , 500)   +84 d 20:28:03   arrive 1103 d 02:04:39");
    EXPECT_EQ(route.Line(0), "1. Rim (-500 , -500)   +0 d 00:00:00   arrive 0 d 00:00:00");
    EXPECT_EQ(DurationText(101527), "1 d 04:12:07");
}

TEST(RouteEdits, everyEditIsUndoneInTurn)
{
    Route route;
    // Holds the empty route first and then a copy after each edit, so seen[k] is the state after k
    // edits.
    std::vector<std::vector<RouteStop>> seen{route.Stops()};
    for (int i = 0; i < 25; ++i) {
        route.Add(Stop(i, -i));
        seen.push_back(route.Stops());
    }
    ASSERT_TRUE(route.Move(0, 3));
    seen.push_back(route.Stops());
    route.Remove(5);
    seen.push_back(route.Stops());
    // After 25 additions and one removal 24 stops are left, so the new order must name each index
    // from 0 to 23 once.
    route.Reorder(std::vector<int32_t>{23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12,
                                       11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0});
    seen.push_back(route.Stops());
    route.Clear();
    seen.push_back(route.Stops());
    // Each undo goes back one step, as far as the steps kept.
    for (std::size_t step = seen.size() - 1; step > 0; --step) {
        EXPECT_EQ(route.Stops(), seen[step]);
        ASSERT_TRUE(route.Undo());
    }
    EXPECT_EQ(route.Stops(), seen[0]);
    // All 29 edits have been undone by now, so one more call must report that nothing is left. The
    // history therefore has to hold at least 29 steps.
    EXPECT_FALSE(route.Undo());
}

TEST(RouteCatalogue, stopsFollowTheirSystemByIdThenByNameAndAGoneOneStays)
{
    CSystem_List before;
    before.Add(10, "Alpha", "", 1, 2);
    before.Add(11, "Beta", "", 3, 4);
    before.Add(12, "Gamma", "", 5, 6);
    Route route;
    route.Add(std::vector<RouteStop>{StopOf(before, 0), StopOf(before, 1), StopOf(before, 2)});

    // The update moves Alpha, gives Beta a new id and drops Gamma.
    CSystem_List after;
    after.Add(77, "Beta", "", 30, 40);
    after.Add(10, "Alpha", "", 9, 9);
    route.ForgetCatalogue();
    // The last value of a stop is its row in the new list. Alpha is found by id 10 in row 1 and
    // takes the new position, Beta is found by name in row 0 and takes id 77, and Gamma matches
    // neither, so it keeps its data with row -1.
    EXPECT_TRUE(route.Match(after));
    ASSERT_EQ(route.Count(), 3);
    EXPECT_EQ(route.Stops()[0], (RouteStop{10, "Alpha", 9, 9, 1}));
    EXPECT_EQ(route.Stops()[1], (RouteStop{77, "Beta", 30, 40, 0}));
    EXPECT_EQ(route.Stops()[2], (RouteStop{12, "Gamma", 5, 6, -1}));
    EXPECT_EQ(route.Line(2).find("3. Gamma (5 , 6) (not in the catalogue)   +"), 0u);
    // A second match against the same list has nothing to change and returns false.
    EXPECT_FALSE(route.Match(after));
}

std::vector<RoutePlace> RandomPlaces(std::mt19937& random, int n)
{
    std::uniform_int_distribution<int32_t> coordinate(-500, 500);
    std::vector<RoutePlace> places;
    // Braces evaluate from left to right, so x is always drawn before y and the same seed yields
    // the same places on a given standard library.
    for (int i = 0; i < n; ++i)
        places.push_back({coordinate(random), coordinate(random)});
    return places;
}

bool IsOrderFromFirst(const std::vector<int32_t>& order, std::size_t n)
{
    std::vector<int32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int32_t> all(n);
    std::iota(all.begin(), all.end(), 0);
    // The size is compared first, so an empty order returns false before order[0] is read. n must
    // be at least 1.
    return order.size() == n && order[0] == 0 && sorted == all;
}

TEST(RouteBestOrder, matchesEveryOrderTriedUpToNineStops)
{
    std::mt19937 random(31);
    for (int n = 1; n <= 9; ++n)
        for (int trial = 0; trial < 4; ++trial)
            for (const bool roundTrip : {false, true}) {
                const std::vector<RoutePlace> places = RandomPlaces(random, n);
                const TravelOptions options{1 + trial, 3 * trial};
                std::vector<int32_t> order(static_cast<std::size_t>(n));
                // next_permutation stops after the highest order, so it must start from the sorted
                // one to visit them all. Stop 0 stays fixed, which leaves 8! = 40320 orders for
                // nine stops.
                std::iota(order.begin(), order.end(), 0);
                int64_t best = OrderSeconds(places, order, roundTrip, options);
                while (std::next_permutation(order.begin() + 1, order.end()))
                    best = std::min(best, OrderSeconds(places, order, roundTrip, options));
                const std::vector<int32_t> found = BestOrder(places, roundTrip, options);
                SCOPED_TRACE(testing::Message() << n << " stops, trial " << trial << ", round " << roundTrip);
                ASSERT_TRUE(IsOrderFromFirst(found, places.size()));
                // Times are compared, not the orders themselves, because several orders can tie: a
                // round trip takes equally long in reverse.
                EXPECT_EQ(OrderSeconds(places, found, roundTrip, options), best);
            }
}

TEST(RouteBestOrder, neverReturnsALongerOrderThanItWasGiven)
{
    std::mt19937 random(47);
    for (const int n : {13, 40, 200, 2000})
        for (const bool roundTrip : {false, true}) {
            std::vector<RoutePlace> places = RandomPlaces(random, n);
            // These places run from x = -400 to 380 in steps of 20, so the given order is already
            // the shortest and the search must not make it worse.
            if (n == 40) {
                // Already in a good order: along a line.
                for (int i = 0; i < n; ++i)
                    places[static_cast<std::size_t>(i)] = {i * 20 - 400, 7};
            }
            std::vector<int32_t> given(places.size());
            std::iota(given.begin(), given.end(), 0);
            const std::vector<int32_t> found = BestOrder(places, roundTrip, {});
            SCOPED_TRACE(testing::Message() << n << " stops, round " << roundTrip);
            ASSERT_TRUE(IsOrderFromFirst(found, places.size()));
            EXPECT_LE(OrderSeconds(places, found, roundTrip, {}), OrderSeconds(places, given, roundTrip, {}));
        }
}

TEST(RouteBestOrder, aCancelledRunGivesNoOrder)
{
    std::mt19937 random(5);
    const std::vector<RoutePlace> places = RandomPlaces(random, 300);
    BestOrderControl control;
    // Cancelled before the search begins. The empty result is the sign of that, so a caller has to
    // check for it before reordering a route.
    control.cancel = true;
    EXPECT_TRUE(BestOrder(places, false, {}, &control).empty());
}

} // namespace
