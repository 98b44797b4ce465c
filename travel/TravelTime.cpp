#include "travel/TravelTime.h"

#include <cmath>
#include <cstdlib>

bool AcceptsHyperspeed(int32_t value)
{
    return value > 0 && value <= kMaxHyperspeed;
}

bool AcceptsAstronavigation(int32_t value)
{
    return value >= 0 && value <= 10;
}

int64_t TravelSeconds(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t hyperspeed,
                      int32_t astronavigation)
{
    // Galaxy coordinates keep these far inside 32 bits; 64 bits only keep any
    // other box content from overflowing.
    const int64_t dx = std::llabs(x1 - x2);
    const int64_t dy = std::llabs(y1 - y2);
    // Exact for galaxy coordinates; in double so that no box content overflows.
    const double s =
        static_cast<double>(dx) * static_cast<double>(dx) + static_cast<double>(dy) * static_cast<double>(dy);
    const double d = std::sqrt(s);
    const double t = ((40 - astronavigation) * d * 5184) / static_cast<double>(hyperspeed * 40);
    return static_cast<int64_t>(t);
}
