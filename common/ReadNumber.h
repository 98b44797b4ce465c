#pragma once

#include <cstdint>

// How a number too large for 32 bits is taken.
enum class NumberOverflow
{
    Wrap,     // modulo 2^32, as plain 32-bit arithmetic gives it
    Saturate, // clamped to the nearest 32-bit value
    Reject,   // not a value at all: the field that holds it is refused
};

// The white space a number may follow: space, \t, \n, \v, \f, \r.
inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// What reading a number from text found.
struct NumberScan
{
    // The value; 0 when there are no digits or the number was rejected.
    int32_t value = 0;
    // The first character not taken: past the white space, the sign and the
    // digits, whichever of them were there.
    const char* end = nullptr;
    // False when there are no digits, or when Reject refused the number.
    bool accepted = false;
};

// Reads a number the way atol reads it: leading white space skipped, one
// optional '+' or '-', then decimal digits up to the first other character.
NumberScan ScanNumber(const char* text, NumberOverflow overflow);

// The value alone: no digits gives 0, and so does a null text.
int32_t ReadNumber(const char* text, NumberOverflow overflow = NumberOverflow::Wrap);
