/*
 * Parses a signed decimal in one pass that keeps two running values: one wrapping at 32 bits, one
 * capped but exact enough to detect overflow. The overflow policy then picks which becomes the
 * result.
 */
#include "common/ReadNumber.h"

#include <limits>

NumberScan ScanNumber(const char* text, NumberOverflow overflow)
{
    NumberScan scan;
    if (text == nullptr)
        return scan;
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* const digits = p;
    uint32_t wrapped = 0;
    // The true magnitude, capped once it is past any 32-bit value.
    uint64_t magnitude = 0;
    constexpr uint64_t kCap = uint64_t{1} << 32;
    for (; IsDigit(*p); ++p) {
        const auto digit = static_cast<uint32_t>(*p - '0');
        wrapped = wrapped * 10u + digit;
        // Stopping at 2^32 keeps endless digits from overflowing 64 bits, while the value stays
        // out of range.
        if (magnitude < kCap)
            magnitude = magnitude * 10 + digit;
    }
    // Set before the digit and range checks, so a rejected number still reports where it stops.
    scan.end = p;
    if (p == digits)
        return scan;

    constexpr uint64_t kMaxPositive = std::numeric_limits<int32_t>::max();
    // The negative side reaches one further: -2147483648 fits, 2147483648 does not.
    const bool outOfRange = magnitude > (negative ? kMaxPositive + 1 : kMaxPositive);
    switch (overflow) {
    case NumberOverflow::Wrap:
        // For example, 4294967295 becomes -1.
        scan.value = static_cast<int32_t>(negative ? 0u - wrapped : wrapped);
        break;
    case NumberOverflow::Saturate:
        if (outOfRange)
            scan.value = negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
        else
            scan.value = static_cast<int32_t>(negative ? 0 - magnitude : magnitude);
        break;
    case NumberOverflow::Reject:
        if (outOfRange)
            return scan;
        scan.value = static_cast<int32_t>(negative ? 0 - magnitude : magnitude);
        break;
    }
    scan.accepted = true;
    return scan;
}

int32_t ReadNumber(const char* text, NumberOverflow overflow)
{
    return ScanNumber(text, overflow).value;
}
