#pragma once

#include <cstdint>

// How a number too large for 32 bits is taken.
enum class NumberOverflow
{
    Wrap,     // modulo 2^32, as plain 32-bit arithmetic gives it
    Saturate, // clamped to the nearest 32-bit value
};

// Reads a number the way atol reads it: leading white space (space, \t, \n,
// \v, \f, \r) skipped, one optional '+' or '-', then decimal digits up to the
// first other character. No digits gives 0. A null text gives 0.
int32_t ReadNumber(const char* text, NumberOverflow overflow = NumberOverflow::Wrap);
