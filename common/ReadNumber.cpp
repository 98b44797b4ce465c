#include "common/ReadNumber.h"

#include <limits>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int32_t ReadNumber(const char* text, NumberOverflow overflow)
{
    if (text == nullptr)
        return 0;
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint32_t wrapped = 0;
    // The true magnitude, capped once it is past any 32-bit value.
    uint64_t magnitude = 0;
    constexpr uint64_t kCap = uint64_t{1} << 32;
    for (; IsDigit(*p); ++p) {
        const auto digit = static_cast<uint32_t>(*p - '0');
        wrapped = wrapped * 10u + digit;
        if (magnitude < kCap)
            magnitude = magnitude * 10 + digit;
    }
    if (overflow == NumberOverflow::Saturate) {
        if (negative) {
            constexpr uint64_t kMinMagnitude = uint64_t{1} << 31;
            return magnitude >= kMinMagnitude ? std::numeric_limits<int32_t>::min()
                                              : -static_cast<int32_t>(magnitude);
        }
        return magnitude > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                   ? std::numeric_limits<int32_t>::max()
                   : static_cast<int32_t>(magnitude);
    }
    if (negative)
        wrapped = 0u - wrapped;
    return static_cast<int32_t>(wrapped);
}
