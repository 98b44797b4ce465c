/*
 * Builds decimal text from integers, either digit by digit into a caller's buffer or by adding
 * commas to finished text.
 */
#include "common/IntToDecimal.h"

#include <cstddef>
#include <cstring>

void IntToDecimal(int32_t value, char* buffer)
{
    std::memset(buffer, 0, kDecimalBufferSize);
    // Work on the magnitude as unsigned so that INT32_MIN has a positive form.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char digits[11];
    int n = 0;
    do {
        // The lowest digit comes first: 120 is stored as 0, 2, 1, and the last loop reverses it.
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int pos = 0;
    if (value < 0)
        buffer[pos++] = '-';
    while (n > 0)
        buffer[pos++] = digits[--n];
}

std::string DecimalText(int32_t value)
{
    char buffer[kDecimalBufferSize];
    IntToDecimal(value, buffer);
    return std::string(buffer);
}

std::string GroupedDecimal(int64_t value)
{
    std::string digits = std::to_string(value);
    const std::size_t first = value < 0 ? 1 : 0;
    // Going right to left keeps the remaining positions valid; the bound stops -123456 from
    // becoming -,123,456.
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > static_cast<std::ptrdiff_t>(first);
         i -= 3)
        digits.insert(static_cast<std::size_t>(i), 1, ',');
    return digits;
}
