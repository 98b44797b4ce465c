#pragma once

#include <cstdint>
#include <limits>

// The travel calculator's rule, apart from its window, for every part of the
// program that tells how long a journey takes.

// Hyperspeed x 40 must stay a signed 32-bit value, so faster drives are
// refused like 0.
inline constexpr int32_t kMaxHyperspeed = std::numeric_limits<int32_t>::max() / 40;

// Whether a value typed as the hyperspeed or the astronavigation is taken;
// a refused one leaves the stored value as it was.
bool AcceptsHyperspeed(int32_t value);
bool AcceptsAstronavigation(int32_t value);

// Whole seconds, truncated toward zero, from (x1, y1) to (x2, y2) at that
// hyperspeed and astronavigation.
int64_t TravelSeconds(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t hyperspeed,
                      int32_t astronavigation);
